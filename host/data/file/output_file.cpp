// OutputFile: the target found through symbolic links, the part file beside it or staged in
// the temporary directory, and the rename or the copy that puts it in place.
#include "host/data/file/output_file.h"

#include "host/data/file/table_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace host::data::files {

namespace {

constexpr std::string_view PartMark = ".part-";
/// More links than this on the way to a file is a loop, as the kernel counts them.
constexpr int MostLinks = 40;

/// Makes the new file `path`, with the rights a plain new file gets from the user's umask,
/// or only the owner's when `owner` is set; the errno value when it can't, else 0.
int createEmpty(const std::filesystem::path& path, bool owner)
{
    const int fd
        = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, owner ? 0600 : 0666);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

/// Copies the bytes of `from` into `to`, which is there (a FIFO, a device) and is opened as
/// it is, without truncating or making anything.
Status copyInto(const std::filesystem::path& from, const std::filesystem::path& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return systemError(errno, from.string() + " can't be read");
    const int out = ::open(to.c_str(), O_WRONLY | O_CLOEXEC);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return systemError(error, to.string() + " can't be written");
    }
    Status status;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got < 0)
                status = systemError(errno, from.string() + " can't be read");
            break;
        }
        for (ssize_t done = 0; done < got && status.ok();) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                status = systemError(errno, to.string() + " can't be written");
            else
                done += put;
        }
        if (!status.ok())
            break;
    }
    ::close(in);
    if (::close(out) != 0 && status.ok())
        status = systemError(errno, to.string() + " can't be written");
    return status;
}

} // namespace

StatusOr<OutputTarget> outputTarget(const std::filesystem::path& given)
{
    std::filesystem::path path = given;
    for (int links = 0;; ++links) {
        struct stat st { };
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT)
                return OutputTarget {path, false};
            return systemError(errno, path.string());
        }
        if (S_ISREG(st.st_mode))
            return OutputTarget {path, false};
        if (S_ISDIR(st.st_mode))
            return Status(StatusCode::Invalid, path.string() + " is a directory");
        if (!S_ISLNK(st.st_mode))
            return OutputTarget {path, true};
        if (links == MostLinks)
            return systemError(ELOOP, given.string());
        std::error_code ec;
        const std::filesystem::path link = std::filesystem::read_symlink(path, ec);
        if (ec)
            return systemError(ec.value(), path.string());
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
}

StatusOr<OutputFile> OutputFile::begin(const std::filesystem::path& given)
{
    auto target = outputTarget(given);
    if (!target.ok())
        return target.status();
    OutputFile file;
    file.m_target = std::move(*target);
    if (file.m_target.inPlace) {
        auto staged = stagingFile();
        if (!staged.ok())
            return staged.status();
        file.m_part = std::move(*staged);
        return file;
    }
    const std::filesystem::path directory = file.m_target.path.parent_path();
    removeAbandoned(directory.empty() ? "." : directory, PartMark);
    file.m_part = markedBeside(file.m_target.path, PartMark);
    if (const int error = createEmpty(file.m_part, false); error != 0) {
        file.m_part.clear();
        return systemError(error, file.m_target.path.string() + " can't be written");
    }
    return file;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : m_target(std::move(other.m_target))
    , m_part(std::exchange(other.m_part, {}))
{
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept
{
    if (this != &other) {
        abandon();
        m_target = std::move(other.m_target);
        m_part = std::exchange(other.m_part, {});
    }
    return *this;
}

OutputFile::~OutputFile()
{
    abandon();
}

void OutputFile::abandon()
{
    if (!m_part.empty())
        ::unlink(m_part.c_str());
    m_part.clear();
}

Status OutputFile::commit()
{
    if (m_target.inPlace) {
        Status copied = copyInto(m_part, m_target.path);
        abandon();
        return copied;
    }
    if (::rename(m_part.c_str(), m_target.path.c_str()) != 0) {
        const int error = errno;
        abandon();
        return systemError(error, m_target.path.string() + " can't be written");
    }
    m_part.clear();
    return {};
}

StatusOr<std::filesystem::path> stagingFile()
{
    std::error_code ec;
    const std::filesystem::path directory = std::filesystem::temp_directory_path(ec);
    if (ec)
        return systemError(ec.value(), "the temporary directory");
    removeAbandoned(directory, PartMark);
    std::filesystem::path staged = markedBeside(directory / "velta-output", PartMark);
    if (const int error = createEmpty(staged, true); error != 0)
        return systemError(error, staged.string() + " can't be written");
    return staged;
}

} // namespace host::data::files
