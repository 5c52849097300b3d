// The text of an import file as UTF-8, read in large blocks from a file or from standard
// input: a byte order mark is detected and dropped, and Latin-1, Windows-1252 and UTF-16
// are converted. The text can be read again from its start; standard input is kept in a
// spool file as it is read, so that it can be.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace host::data {

enum class TextEncoding {
    Detect, // UTF-8, or UTF-16 when the text starts with its byte order mark
    Utf8,
    Latin1, // ISO 8859-1
    Cp1252, // Windows-1252 (Latin-1 with letters and signs in 0x80-0x9F)
    Utf16, // little-endian unless a byte order mark says otherwise
};

/// "utf-8", "latin1", "cp1252", "utf-16" (and a few spellings of each), without case.
std::optional<TextEncoding> encodingNamed(std::string_view name);
/// The name as encodingNamed takes it.
std::string_view encodingName(TextEncoding encoding);

class TextInput {
public:
    TextInput() = default;
    ~TextInput();
    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;

    /// Opens `file`; "-" is standard input. False, with the reason, when it can't be read.
    bool open(const std::filesystem::path& file, TextEncoding encoding, std::string& error);
    /// Appends the next block of text to `out`; false at the end or on a failure (see
    /// failed() and error()). Text in UTF-8 is passed on as it is, valid or not.
    bool read(std::string& out);
    /// Back to the start of the text.
    bool rewind(std::string& error);
    /// The first block of the text; the next read() starts at the start again. Empty
    /// when nothing could be read.
    std::string peek();

    /// The encoding in use: after open(), Detect has become Utf8 or Utf16.
    TextEncoding encoding() const { return m_encoding; }
    /// True when a byte order mark started the file.
    bool hadByteOrderMark() const { return m_hadBom; }
    bool failed() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }
    /// The line of the text where a character could not be converted; 0 for a failure
    /// to read.
    int64_t errorLine() const { return m_errorLine; }

private:
    /// Raw bytes into `buffer`; 0 at the end, -1 on a failure.
    long readRaw(char* buffer, std::size_t size);
    void reset();
    void fail(std::string message);
    void decode(std::string_view bytes, std::string& out, bool last);

    int m_fd = -1;
    bool m_ownsFd = false;
    int m_spool = -1; // the copy of standard input
    uint64_t m_spooled = 0, m_replayed = 0;
    bool m_replaying = false;
    TextEncoding m_requested = TextEncoding::Detect;
    TextEncoding m_encoding = TextEncoding::Utf8;
    bool m_bigEndian = false;
    bool m_hadBom = false;
    bool m_atStart = true;
    bool m_ended = false;
    std::string m_raw; // a block as read, before it is converted
    std::string m_pending; // bytes of a character that a block split
    int64_t m_lines = 1; // line of the converted text reached
    int64_t m_errorLine = 0;
    std::string m_error;
};

} // namespace host::data
