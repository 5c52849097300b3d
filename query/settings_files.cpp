// Settings files are "key = value" lines; blank lines and lines starting with '#' are
// kept as they are when a key is rewritten.
#include "query/settings_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace query {

namespace {

// The carriage return counts as space, so lines that end in CR LF read like others. Text of
// nothing but spaces gives an empty string.
std::string trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

/// The key of a "key = value" line, or empty for blank lines and comments.
std::string keyOf(const std::string& line, std::string* value = nullptr)
{
    const std::string trimmed = trim(line);
    if (trimmed.empty() || trimmed.front() == '#')
        return {};
    // Only the first '=' divides the line, so a value may hold more of them: "a = b=c" gives the
    // key "a" and the value "b=c". A '#' after the value is part of it. `value` is left alone when
    // the line has no key.
    const auto equals = trimmed.find('=');
    if (equals == std::string::npos)
        return {};
    if (value)
        *value = trim(std::string_view(trimmed).substr(equals + 1));
    return trim(std::string_view(trimmed).substr(0, equals));
}

// A file that is missing or can't be opened gives no lines, so findSetting goes on to the next
// file and writeSetting begins with an empty one.
std::vector<std::string> readLines(const std::filesystem::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Reads errno, so it has to be called right after the call that failed, before a close or unlink
// can change it.
std::string reason(const std::filesystem::path& file)
{
    return "cannot write " + file.string() + ": " + std::strerror(errno);
}

/// Makes `directory` (and its parents) when missing; the last one gets `mode`.
bool makeDirectory(const std::filesystem::path& directory, mode_t mode, std::string& error)
{
    std::error_code ec;
    if (std::filesystem::is_directory(directory, ec))
        return true;
    // The parents get the default mode, and only the last directory gets `mode`, which the umask
    // may still narrow. A directory that was already there keeps its own.
    std::filesystem::create_directories(directory.parent_path(), ec);
    if (ec) {
        error = "cannot make " + directory.parent_path().string() + ": " + ec.message();
        return false;
    }
    // EEXIST is accepted because another process may have made the directory since the test above.
    if (mkdir(directory.c_str(), mode) != 0 && errno != EEXIST) {
        error = "cannot make " + directory.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

/// Writes `content` to a new file `temporary` with exactly `mode`, through to the disk;
/// a failure names `file`, which the new file is to replace.
bool writeNewFile(const std::filesystem::path& temporary, const std::filesystem::path& file,
    const std::string& content, mode_t mode, std::string& error)
{
    // O_EXCL makes the open fail when the name is taken, so nothing that exists is written into.
    // replaceFile therefore unlinks a leftover first.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        error = reason(file);
        return false;
    }
    // The mode given to open is cut by the umask: 0644 under a umask of 077 would come out as
    // 0600. fchmod sets it exactly.
    bool written = fchmod(fd, mode) == 0;
    for (std::size_t done = 0; written && done < content.size();) {
        // One write may take only part of the content, so the next goes on from `done`. An
        // interrupted call is tried again, and a result of 0 counts as a failure, so the loop
        // can't run forever.
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        if (written)
            done += static_cast<std::size_t>(n);
    }
    // The content has to be on the disk before replaceFile renames the file; otherwise a crash
    // could leave the final name on an incomplete file.
    written = written && fsync(fd) == 0;
    if (!written)
        error = reason(file);
    // A close can report a failed write too. Its error is taken only when nothing failed earlier,
    // so the first reason is kept.
    if (close(fd) != 0 && written) {
        error = reason(file);
        written = false;
    }
    if (!written)
        unlink(temporary.c_str());
    return written;
}

} // namespace

std::filesystem::path userSettingsFile()
{
    std::filesystem::path config;
    // A variable that is set but empty counts as not set. With neither usable the path is empty,
    // and the look-ups leave the user's file out.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        config = std::filesystem::path(home) / ".config";
    else
        return {};
    return config / "velta" / SettingsFileName;
}

std::filesystem::path systemSettingsFile()
{
    if (const char* file = std::getenv("VELTA_SYSTEM_SETTINGS"); file && *file)
        return file;
    return std::filesystem::path("/etc/velta") / SettingsFileName;
}

std::vector<std::filesystem::path> settingsLookup(const std::filesystem::path& moduleDirectory)
{
    std::vector<std::filesystem::path> files {moduleDirectory / SettingsFileName};
    if (auto user = userSettingsFile(); !user.empty())
        files.push_back(std::move(user));
    files.push_back(systemSettingsFile());
    return files;
}

std::vector<std::filesystem::path> cataloguePasswordLookup(
    const std::filesystem::path& moduleDirectory)
{
    std::vector<std::filesystem::path> files {
        moduleDirectory / SettingsFileName, systemSettingsFile()};
    if (auto user = userSettingsFile(); !user.empty())
        files.push_back(std::move(user));
    return files;
}

std::optional<FoundSetting> findSetting(
    const std::vector<std::filesystem::path>& files, std::string_view key)
{
    for (const auto& file : files) {
        for (const auto& line : readLines(file)) {
            std::string value;
            // An empty value does not end the search: after "key =" the later lines and files are
            // still tried. Within one file the first line with a value wins.
            if (keyOf(line, &value) == key && !value.empty())
                return FoundSetting {file, value};
        }
    }
    return std::nullopt;
}

bool writeSetting(const std::filesystem::path& file, std::string_view key, std::string_view value,
    mode_t newFileMode, std::string& error)
{
    std::string content;
    bool replaced = false;
    // The first line with the key is rewritten where it stands and later ones are dropped. Setting
    // a to 5 in "a = 1", "b = 2", "a = 3" gives "a = 5", "b = 2". A key that is not there yet is
    // added at the end.
    for (const auto& line : readLines(file)) {
        if (keyOf(line) != key) {
            content += line + '\n';
        } else if (!replaced) {
            content += std::string(key) + " = " + std::string(value) + '\n';
            replaced = true;
        }
    }
    if (!replaced)
        content += std::string(key) + " = " + std::string(value) + '\n';
    return replaceFile(file, content, newFileMode, error);
}

bool replaceFile(const std::filesystem::path& file, const std::string& content, mode_t newFileMode,
    std::string& error)
{
    mode_t mode = newFileMode;
    // The mask keeps the permission bits and drops the file type. For a new file's directory, each
    // read bit of the mode also sets the search bit of the same class: 0600 gives 0700, and 0644
    // gives 0755.
    if (struct stat existing {}; stat(file.c_str(), &existing) == 0)
        mode = existing.st_mode & 07777;
    else if (!makeDirectory(file.parent_path(), newFileMode | ((newFileMode & 0444) >> 2), error))
        return false;

    // The temporary file lies in the same directory because rename can't cross file systems. The
    // process id in its name keeps two processes that write the same file apart.
    const std::filesystem::path temporary
        = file.parent_path() / (file.filename().string() + ".new-" + std::to_string(getpid()));
    unlink(temporary.c_str()); // left by a killed run of this process id
    if (!writeNewFile(temporary, file, content, mode, error))
        return false;
    // The rename swaps the new content in as one step, so a reader finds either the old file or
    // the new one, never a part. On failure the reason is taken before unlink can change errno.
    if (rename(temporary.c_str(), file.c_str()) != 0) {
        error = reason(file);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace query
