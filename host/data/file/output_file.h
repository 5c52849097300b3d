// Files written whole (exports, pictures, tables that replace others): what is written
// appears under the file's name only when it is complete, and what stands at that name is
// replaced only when it is a regular file.
#pragma once

#include "host/data/sql/status.h"

#include <filesystem>

namespace host::data::files {

/// Where a file written whole lands: the path given, or the file that its symbolic links
/// lead to (the links stay). `inPlace` when that is no regular file (a FIFO, a device),
/// which is written into, never renamed over.
struct OutputTarget {
    std::filesystem::path path;
    bool inPlace = false;
};
/// The target of `given`; Invalid when it is a directory, Io when its links loop.
StatusOr<OutputTarget> outputTarget(const std::filesystem::path& given);

/// One file being written whole. The writer writes path(), a fresh file beside the target
/// (".NAME.part-PID-N"), which commit() renames over it; for a target written in place,
/// a fresh private file in the system's temporary directory, which commit() copies into
/// it. Unless committed, path() is removed; what killed runs left is removed by the next.
class OutputFile {
public:
    static StatusOr<OutputFile> begin(const std::filesystem::path& given);
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    /// Where the writer writes.
    const std::filesystem::path& path() const { return m_part; }
    const OutputTarget& target() const { return m_target; }
    /// Puts what path() holds under the target's name.
    Status commit();

private:
    OutputFile() = default;
    void abandon();

    OutputTarget m_target;
    std::filesystem::path m_part;
};

/// A fresh private file in the system's temporary directory for output that is staged
/// before it is copied elsewhere (standard output), named so that the next run removes it
/// when the process that made it is gone.
StatusOr<std::filesystem::path> stagingFile();

} // namespace host::data::files
