// Exports written to a fresh file beside the target and renamed over it when complete.
#include "host/report/table_export.h"

#include "host/base/text.h"
#include "host/report/csv.h"
#include "host/report/xlsx.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace host::report {

namespace {

/// A new empty file beside `path` that no one else uses, made with the mode a plain new
/// file gets; empty when none can be made.
std::filesystem::path freshFileBeside(const std::filesystem::path& path, std::string& error)
{
    static std::atomic<int> made {0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = path;
        candidate += ".part-" + std::to_string(getpid()) + "-" + std::to_string(made++);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            break;
    }
    error = path.string() + " can't be written: " + std::strerror(errno);
    return {};
}

} // namespace

ExportProgress noticingStop(const ExportProgress& progress, bool& stopped)
{
    if (!progress)
        return {};
    return [progress, &stopped](int64_t done) { return !(stopped = !progress(done)); };
}

bool exportTable(data::TCursor& cursor, ExportFormat format, const std::filesystem::path& path,
    const ExportProgress& progress, std::string& error, const ExportExtras& extras)
{
    const std::filesystem::path partial = freshFileBeside(path, error);
    if (partial.empty())
        return false;
    bool stopped = false;
    const ExportProgress watched = noticingStop(progress, stopped);
    bool written = false;
    if (format == ExportFormat::Xlsx) {
        written = writeXlsx(cursor, partial, watched, error, extras);
    } else {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        written = writeCsv(cursor, out, watched);
        out.close();
        if (!out)
            error = path.string() + " can't be written";
        else if (!written)
            error = "a row can't be read: " + cursor.status().message();
        written = written && out;
    }
    if (stopped)
        error = "The export was stopped.";
    std::error_code ec;
    if (written) {
        std::filesystem::rename(partial, path, ec);
        if (!ec)
            return true;
        error = path.string() + " can't be written: " + ec.message();
    }
    std::filesystem::remove(partial, ec);
    return false;
}

std::string withExtension(std::string path, std::string_view extension)
{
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
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos)
        name = name.substr(0, dot);
    while (!name.empty() && (name.front() == '_' || name.front() == ' '))
        name.remove_prefix(1);
    while (!name.empty() && (name.back() == '_' || name.back() == ' '))
        name.remove_suffix(1);
    return (name.empty() ? std::string("Answer") : std::string(name)) + std::string(extension);
}

} // namespace host::report
