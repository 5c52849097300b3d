// Reading an import file's text in blocks, converted to UTF-8.
#include "host/data/import/text_input.h"

#include "host/base/text.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::data {

namespace {

// One request's worth of raw bytes, 1 MiB. A pipe may hand over less at a time, and converted text
// can come out longer than the bytes read.
constexpr std::size_t BlockSize = 1 << 20;

// Windows-1252 in 0x80-0x9F; 0 where the code page has no character.
constexpr std::array<uint16_t, 32> Cp1252High = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020,
    0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D,
    0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Shows the low eight bits alone, always as two digits: 0x81 gives '8' from the upper four bits
// and '1' from the lower.
std::string hexByte(unsigned value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    return {'0', 'x', digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

} // namespace

std::optional<TextEncoding> encodingNamed(std::string_view name)
{
    const std::string lower = toLower(name);
    if (lower == "utf-8" || lower == "utf8")
        return TextEncoding::Utf8;
    if (lower == "latin1" || lower == "latin-1" || lower == "iso-8859-1" || lower == "iso8859-1")
        return TextEncoding::Latin1;
    if (lower == "cp1252" || lower == "windows-1252")
        return TextEncoding::Cp1252;
    if (lower == "utf-16" || lower == "utf16")
        return TextEncoding::Utf16;
    return std::nullopt;
}

std::string_view encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Detect:
    case TextEncoding::Utf8:
        return "utf-8";
    case TextEncoding::Latin1:
        return "latin1";
    case TextEncoding::Cp1252:
        return "cp1252";
    case TextEncoding::Utf16:
        return "utf-16";
    }
    return "utf-8";
}

// Standard input stays open, as m_ownsFd is set only for a descriptor opened here. The spool file
// has lost its name by now, so closing it also frees its disk space.
TextInput::~TextInput()
{
    if (m_ownsFd && m_fd >= 0)
        ::close(m_fd);
    if (m_spool >= 0)
        ::close(m_spool);
}

bool TextInput::open(const std::filesystem::path& file, TextEncoding encoding, std::string& error)
{
    m_requested = encoding;
    if (file == "-") {
        m_fd = STDIN_FILENO;
    } else {
        m_fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        m_ownsFd = m_fd >= 0;
        if (m_fd < 0) {
            error = std::strerror(errno);
            return false;
        }
    }
    struct stat info { };
    // Asks about the open descriptor, not the path, so one check serves named files and standard
    // input alike. Standard input redirected from a regular file therefore needs no spool.
    if (::fstat(m_fd, &info) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // Opening a directory for reading succeeds; without this test the failure would only show at
    // the first read.
    if (S_ISDIR(info.st_mode)) {
        error = "a directory, not a file";
        return false;
    }
    // A pipe, a terminal or a FIFO can't be read twice: keep what comes in a spool file.
    if (!S_ISREG(info.st_mode)) {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "velta-input-XXXXXX").string();
        // mkstemp writes the name it chose into `pattern`, which the unlink below needs. With the
        // name gone at once, the file lasts just as long as m_spool is open.
        m_spool = ::mkstemp(pattern.data());
        if (m_spool < 0) {
            error = "can't keep a copy of the input: " + std::string(std::strerror(errno));
            return false;
        }
        ::unlink(pattern.c_str());
    }
    reset();
    return true;
}

// Starts a new pass over the text, leaving descriptors, spool counts and the requested encoding
// alone. Setting m_atStart makes the next read() look for a mark again; bytes left in m_pending
// would otherwise be put before the first character.
void TextInput::reset()
{
    m_atStart = true;
    m_ended = false;
    m_pending.clear();
    m_lines = 1;
    m_errorLine = 0;
    m_error.clear();
}

// While replaying, bytes come from the spool, then from the source in the same call once the spool
// is used up. With 3,000,000 bytes spooled and 2,097,152 replayed, a request for 1,048,576 gets
// the remaining 902,848.
long TextInput::readRaw(char* buffer, std::size_t size)
{
    if (m_replaying) {
        if (m_replayed < m_spooled) {
            const ssize_t got = ::pread(m_spool, buffer,
                std::min<uint64_t>(size, m_spooled - m_replayed), static_cast<off_t>(m_replayed));
            if (got < 0)
                return -1;
            m_replayed += static_cast<uint64_t>(got);
            return got;
        }
        m_replaying = false; // on with what has not come in yet
    }
    ssize_t got = 0;
    do {
        got = ::read(m_fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    // New bytes are copied before the caller gets them, so a replay can repeat them. Explicit
    // offsets keep this appending apart from the replay's reading. A short write counts as a
    // failure, since the copy would have a gap.
    if (got > 0 && m_spool >= 0) {
        if (::pwrite(m_spool, buffer, static_cast<std::size_t>(got), static_cast<off_t>(m_spooled))
            != got)
            return -1;
        m_spooled += static_cast<uint64_t>(got);
    }
    return got;
}

// A spooled source is not moved: the replay flag sends readRaw() to the copy first. Pass state is
// reset only once going back has worked.
bool TextInput::rewind(std::string& error)
{
    if (m_spool >= 0) {
        m_replaying = true;
        m_replayed = 0;
    } else if (::lseek(m_fd, 0, SEEK_SET) != 0) {
        error = std::strerror(errno);
        return false;
    }
    reset();
    return true;
}

// Reads whatever block comes next, so it belongs right after open() or rewind(). The encoding and
// mark found here stay known afterwards, because reset() keeps them.
std::string TextInput::peek()
{
    std::string start, error;
    if (!read(start) || !rewind(error))
        return {};
    return start;
}

bool TextInput::read(std::string& out)
{
    if (m_ended || failed())
        return false;
    if (m_encoding == TextEncoding::Utf8 && !m_atStart) {
        // UTF-8 goes straight into the caller's text.
        const std::size_t old = out.size();
        // Grows the text by a full block, then trims it to what arrived; a result of -1 counts as
        // 0 and leaves the caller's text as it was.
        out.resize(old + BlockSize);
        const long got = readRaw(out.data() + old, BlockSize);
        out.resize(old + static_cast<std::size_t>(std::max(got, 0L)));
        if (got < 0)
            m_error = std::strerror(errno);
        m_ended = got == 0;
        return got > 0;
    }
    m_raw.resize(BlockSize);
    const long got = readRaw(m_raw.data(), m_raw.size());
    if (got < 0) {
        m_error = std::strerror(errno);
        return false;
    }
    std::string_view bytes(m_raw.data(), static_cast<std::size_t>(got));
    if (m_atStart) {
        m_atStart = false;
        // A block always holds the whole mark, except in a file shorter than one.
        const auto starts
            = [&bytes](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
        m_encoding = m_requested == TextEncoding::Detect ? TextEncoding::Utf8 : m_requested;
        m_hadBom = false;
        // With latin1 or cp1252 requested, the bytes FF FE are ordinary characters, not a mark. A
        // UTF-8 mark, in contrast, overrides those two.
        const bool utf16Allowed
            = m_requested == TextEncoding::Detect || m_requested == TextEncoding::Utf16;
        if (starts("\xEF\xBB\xBF") && m_requested != TextEncoding::Utf16) {
            m_hadBom = true;
            m_encoding = TextEncoding::Utf8;
            bytes.remove_prefix(3);
        } else if (utf16Allowed && (starts("\xFF\xFE") || starts("\xFE\xFF"))) {
            m_hadBom = true;
            m_encoding = TextEncoding::Utf16;
            m_bigEndian = bytes[0] == '\xFE';
            bytes.remove_prefix(2);
        } else if (m_requested == TextEncoding::Utf16) {
            // Without a mark, a text that starts with an ASCII character shows its order.
            m_bigEndian = bytes.size() >= 2 && bytes[0] == '\0' && bytes[1] != '\0';
        }
    }
    if (got == 0)
        m_ended = true;
    // Runs even when no bytes came, so that a character still waiting in m_pending at the end is
    // reported.
    decode(bytes, out, got == 0);
    if (failed())
        return false;
    // A block can add no text, such as a file holding only a mark, and still give true; callers
    // should go by the result, not by the text's growth.
    return got > 0 || !out.empty();
}

// For conversion failures only: read errors set m_error directly, which leaves the line at 0.
void TextInput::fail(std::string message)
{
    m_errorLine = m_lines;
    m_error = std::move(message)
        + "; --encoding names the file's encoding (utf-8, latin1, "
          "cp1252, utf-16)";
}

void TextInput::decode(std::string_view bytes, std::string& out, bool last)
{
    if (m_encoding == TextEncoding::Utf8) {
        out.append(bytes);
        return;
    }
    std::string_view input = bytes;
    std::string joined;
    // `input` is a view of `joined`, which must therefore live until the end of the call.
    if (!m_pending.empty()) {
        joined = m_pending + std::string(bytes);
        input = joined;
        m_pending.clear();
    }
    out.reserve(out.size() + input.size() * 2);
    auto lineBreak = [this](uint32_t point) {
        if (point == '\n')
            ++m_lines;
    };
    if (m_encoding == TextEncoding::Latin1 || m_encoding == TextEncoding::Cp1252) {
        for (char c : input) {
            // Without the cast, a signed char such as 0xE9 would turn into a huge code point.
            const auto byte = static_cast<unsigned char>(c);
            uint32_t point = byte;
            if (m_encoding == TextEncoding::Cp1252 && byte >= 0x80 && byte < 0xA0) {
                // 0x80 takes entry 0, U+20AC; 0x81 finds 0 and is refused.
                point = Cp1252High[byte - 0x80];
                if (point == 0) {
                    fail("the byte " + hexByte(byte) + " is no character in cp1252");
                    return;
                }
            }
            lineBreak(point);
            appendUtf8(out, point);
        }
        return;
    }
    // UTF-16.
    std::size_t i = 0;
    // Needs at + 1 inside the input, which the loop's bounds ensure. The bytes 41 00 give 0x0041
    // in little-endian order.
    auto unit = [&](std::size_t at) {
        const auto a = static_cast<unsigned char>(input[at]);
        const auto b = static_cast<unsigned char>(input[at + 1]);
        return static_cast<uint32_t>(m_bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    for (; i + 1 < input.size(); i += 2) {
        uint32_t point = unit(i);
        if (point >= 0xD800 && point <= 0xDBFF) {
            if (i + 3 >= input.size())
                break; // the pair's second half is in the next block
            const uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) {
                fail("a UTF-16 surrogate without its pair");
                return;
            }
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step below, with the
            // loop's own, passes all four bytes.
            point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (point >= 0xDC00 && point <= 0xDFFF) {
            fail("a UTF-16 surrogate without its pair");
            return;
        }
        lineBreak(point);
        appendUtf8(out, point);
    }
    if (i < input.size()) {
        if (last) {
            fail("the text ends inside a UTF-16 character");
            return;
        }
        // One to three bytes: half a unit, or a high surrogate with at most one byte of its
        // partner. The next call puts them before its block.
        m_pending = std::string(input.substr(i));
    }
}

} // namespace host::data
