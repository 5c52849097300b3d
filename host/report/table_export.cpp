// Exports of a table as CSV or XLSX, each written whole (see OutputFile).
#include "host/report/table_export.h"

#include "host/base/text.h"
#include "host/data/file/output_file.h"
#include "host/report/csv.h"
#include "host/report/xlsx.h"

#include <fstream>

namespace host::report {

// Writes a table to a file as CSV or XLSX and builds the file names for it. exportTable() writes
// to the path that OutputFile hands out and calls commit() only after the writer succeeded, so
// each earlier return leaves the export uncommitted. The progress function is wrapped to record a
// stop, which is how a cancelled export is told from a failed one. The wrapper keeps a reference
// to `stopped`, which must outlive it.
ExportProgress noticingStop(const ExportProgress& progress, bool& stopped)
{
    if (!progress)
        return {};
    return [progress, &stopped](int64_t done) { return !(stopped = !progress(done)); };
}

data::Status exportTable(data::TCursor& cursor, ExportFormat format,
    const std::filesystem::path& path, const ExportProgress& progress, const ExportExtras& extras)
{
    auto file = data::files::OutputFile::begin(path);
    if (!file.ok())
        return file.status();
    bool stopped = false;
    const ExportProgress watched = noticingStop(progress, stopped);
    bool written = false;
    std::string error;
    if (format == ExportFormat::Xlsx) {
        written = writeXlsx(cursor, file->path(), watched, error, extras);
    } else {
        std::ofstream out(file->path(), std::ios::binary | std::ios::trunc);
        written = writeCsv(cursor, out, watched);
        // Closing flushes what is still buffered, so the stream is tested only afterwards; a full
        // disk may show up no earlier.
        out.close();
        if (!out)
            error = path.string() + " can't be written";
        else if (!written)
            error = "a row can't be read: " + cursor.status().message();
        written = written && out;
    }
    // Tested before `written`, so that a stop is reported as Cancelled and not as an Io error.
    if (stopped)
        return data::Status(data::StatusCode::Cancelled, "The export was stopped.");
    if (!written)
        return data::Status(data::StatusCode::Io, error);
    return file->commit();
}

std::string withExtension(std::string path, std::string_view extension)
{
    // The length test keeps the subtraction from wrapping below zero on a short path.
    if (path.size() >= extension.size()
        && equalsIgnoreCase(
            std::string_view(path).substr(path.size() - extension.size()), extension))
        return path;
    return path + std::string(extension);
}

std::string suggestedFileName(std::string_view tablePath, std::string_view extension)
{
    std::string_view name = tablePath;
    if (const auto cut = name.find_last_of(":/\\"); cut != std::string_view::npos)
        name.remove_prefix(cut + 1);
    // The folder is already gone, so a dot in its name can't cut the text: ":DATA:_my.table.db" is
    // "_my.table.db" here, and with ".csv" ends as "my.table.csv".
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos)
        name = name.substr(0, dot);
    while (!name.empty() && (name.front() == '_' || name.front() == ' '))
        name.remove_prefix(1);
    while (!name.empty() && (name.back() == '_' || name.back() == ' '))
        name.remove_suffix(1);
    return (name.empty() ? std::string("Answer") : std::string(name)) + std::string(extension);
}

} // namespace host::report
