// Reading the report layout text: the version line, sections and their properties.
#include "host/report/report_layout.h"

#include "host/base/text.h"

#include <charconv>

namespace host::report {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

// Takes off a carriage return too, so a file with CRLF line ends reads like one with plain
// newlines. The view returned points into `text`.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && (isSpace(text.front()) || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (isSpace(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

bool isName(std::string_view text)
{
    if (text.empty() || (text[0] >= '0' && text[0] <= '9'))
        return false;
    for (char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '_'))
            return false;
    }
    return true;
}

// Reads one layout text line by line. readSection opens a section, and readProperty files the
// lines under it through m_inReport and m_object. The first failure ends the reading, with its
// reason in the error text. Line count, open section and layout would carry over to a second read,
// so each text gets a reader of its own, as in parseLayout.
class LayoutReader {
public:
    explicit LayoutReader(std::string& error)
        : m_error(error)
    {
    }

    std::optional<Layout> read(std::string_view text)
    {
        bool versionSeen = false;
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            const std::string_view raw = text.substr(start, end - start);
            ++m_line;
            start = end + 1;
            const std::string_view line = trim(raw);
            if (line.empty() || line[0] == '#')
                continue;
            if (!versionSeen) {
                if (!readVersion(line))
                    return std::nullopt;
                versionSeen = true;
                continue;
            }
            // The indent is judged on the raw line, as trimming takes it away; raw has a first
            // character because the trimmed line is not empty.
            const bool indented = isSpace(raw[0]);
            if (!(indented ? readProperty(line) : readSection(line)))
                return std::nullopt;
        }
        if (!versionSeen) {
            fail("expected \"velta-report " + std::to_string(LayoutVersion) + "\"");
            return std::nullopt;
        }
        // Bands are checked once all objects are read, so a band may stand above the frame it
        // names.
        if (!checkBands())
            return std::nullopt;
        return m_layout;
    }

private:
    // Returns false so that a reader can end with `return fail(...)`. The line is the one read
    // last, counted from 1 with blank lines and comments included.
    bool fail(const std::string& reason)
    {
        m_error = "line " + std::to_string(m_line) + ": " + reason;
        return false;
    }

    bool readVersion(std::string_view line)
    {
        constexpr std::string_view magic = "velta-report ";
        if (line.substr(0, magic.size()) != magic)
            return fail("expected \"velta-report " + std::to_string(LayoutVersion) + "\"");
        int version = 0;
        if (!readInteger(trim(line.substr(magic.size())), version))
            return fail("the version is no number");
        if (version != LayoutVersion)
            return fail("layout version " + std::to_string(version) + " is not supported");
        return true;
    }

    // Opens the section that the following property lines belong to. A new object gets the
    // defaults of its kind first, so a layout may leave out the height: 400 for a label, 300 for a
    // table frame's row, 360 for a band, which also starts out gray.
    bool readSection(std::string_view line)
    {
        if (line == "report") {
            m_object = nullptr;
            m_inReport = true;
            return true;
        }
        constexpr std::string_view keyword = "object ";
        if (line.substr(0, keyword.size()) != keyword)
            return fail("expected \"report\" or \"object NAME KIND\"");
        std::string_view rest = trim(line.substr(keyword.size()));
        const std::size_t space = rest.find_first_of(" \t");
        if (space == std::string_view::npos)
            return fail("expected \"object NAME KIND\"");
        const std::string_view name = rest.substr(0, space);
        const std::string_view kind = trim(rest.substr(space));
        if (!isName(name))
            return fail("\"" + std::string(name) + "\" is no object name");
        // Names must differ by more than case, because Report::object finds them without regard to
        // it.
        for (const auto& object : m_layout.objects) {
            if (equalsIgnoreCase(object.name, name))
                return fail("the object " + std::string(name) + " is named twice");
        }
        ObjectLayout object;
        object.name = std::string(name);
        if (kind == "label") {
            object.kind = ObjectKind::Label;
            object.height = 400;
        } else if (kind == "tableframe") {
            object.kind = ObjectKind::TableFrame;
            object.height = 300;
        } else if (kind == "band") {
            object.kind = ObjectKind::Band;
            object.color = colors::Gray;
            object.height = 360;
        } else {
            return fail(
                "\"" + std::string(kind) + "\" is no object kind (label, tableframe, band)");
        }
        m_layout.objects.push_back(std::move(object));
        // Taken anew after each push_back, which may move the objects and leave an older pointer
        // dangling. Properties are written through it straight into the layout.
        m_object = &m_layout.objects.back();
        m_inReport = false;
        return true;
    }

    // A key counts only for the kinds that have it: `height` on a table frame is refused, as its
    // rows are set by `rowHeight`, though both end up in ObjectLayout::height. A key without a
    // value passes on an empty one, which the value readers and isName refuse.
    bool readProperty(std::string_view line)
    {
        const std::size_t space = line.find_first_of(" \t");
        const std::string_view key = line.substr(0, space);
        const std::string_view value
            = space == std::string_view::npos ? std::string_view() : trim(line.substr(space));
        if (m_inReport)
            return readReportProperty(key, value);
        if (!m_object)
            return fail("a property needs a \"report\" or \"object\" line above it");
        ObjectLayout& object = *m_object;
        if (key == "color")
            return readColor(value, object.color);
        if (key == "height" && object.kind != ObjectKind::TableFrame)
            return readTwips(value, object.height);
        if (key == "rowHeight" && object.kind == ObjectKind::TableFrame)
            return readTwips(value, object.height);
        if (key == "text" && object.kind == ObjectKind::Label)
            return readString(value, object.text);
        if (key == "TableName" && object.kind == ObjectKind::TableFrame)
            return readString(value, object.tableName);
        if (key == "of" && object.kind == ObjectKind::Band) {
            if (!isName(value))
                return fail("\"" + std::string(value) + "\" is no object name");
            object.frame = std::string(value);
            return true;
        }
        return fail("\"" + std::string(key) + "\" is no property of " + object.name);
    }

    bool readReportProperty(std::string_view key, std::string_view value)
    {
        PageSetup& page = m_layout.page;
        if (key == "title")
            return readString(value, page.title);
        if (key == "pageWidth")
            return readTwips(value, page.width);
        if (key == "pageHeight")
            return readTwips(value, page.height);
        if (key == "margin")
            return readTwips(value, page.margin, true);
        return fail("\"" + std::string(key) + "\" is no property of the report");
    }

    // The whole text has to be a number that fits an int: from_chars takes no leading blank or
    // plus sign, and `12x` fails because the end is not reached.
    static bool readInteger(std::string_view text, int& value)
    {
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        return ec == std::errc() && end == text.data() + text.size();
    }

    // Takes 1 to 1000000, or from 0 where `zeroAllowed` is set, as for the margin. `value` stays
    // as it was when the text is refused.
    bool readTwips(std::string_view text, int& value, bool zeroAllowed = false)
    {
        int read = 0;
        if (!readInteger(text, read) || read < (zeroAllowed ? 0 : 1) || read > 1000000)
            return fail("\"" + std::string(text) + "\" is no length in twips");
        value = read;
        return true;
    }

    // Two hex digits make one channel, the high one first: each pair in #C0C0C0 is 12 * 16 + 0 =
    // 192. A wrong length keeps the loop from starting, so text[i + 1] stays in range, and the
    // first bad digit ends it.
    bool readColor(std::string_view text, Rgb& color)
    {
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return -1;
        };
        bool valid = text.size() == 7 && text[0] == '#';
        int digits[6] = {};
        for (std::size_t i = 0; valid && i < 6; ++i) {
            digits[i] = hex(text[i + 1]);
            valid = digits[i] >= 0;
        }
        if (!valid)
            return fail("\"" + std::string(text) + "\" is no colour #RRGGBB");
        color = Rgb {static_cast<uint8_t>(digits[0] * 16 + digits[1]),
            static_cast<uint8_t>(digits[2] * 16 + digits[3]),
            static_cast<uint8_t>(digits[4] * 16 + digits[5])};
        return true;
    }

    bool readString(std::string_view text, std::string& value)
    {
        if (text.size() < 2 || text.front() != '"' || text.back() != '"')
            return fail("expected a text in double quotes");
        std::string out;
        for (std::size_t i = 1; i + 1 < text.size(); ++i) {
            // A backslash takes the next character as it stands, so `\"` gives a quote, `\\` one
            // backslash and `\n` just an n. The bound keeps the closing quote from being taken as
            // escaped: a lone backslash right before it stands for itself.
            if (text[i] == '\\' && i + 2 < text.size()) {
                out += text[++i];
            } else if (text[i] == '"') {
                return fail("a double quote inside a text needs a backslash before it");
            } else {
                out += text[i];
            }
        }
        value = std::move(out);
        return true;
    }

    // Each band must name a table frame of this layout; a label or another band of that name won't
    // do. The error is set without fail, since the line read last says nothing about where the
    // band stands.
    bool checkBands()
    {
        for (const auto& object : m_layout.objects) {
            if (object.kind != ObjectKind::Band)
                continue;
            bool found = false;
            for (const auto& frame : m_layout.objects)
                found
                    = found || (frame.kind == ObjectKind::TableFrame && frame.name == object.frame);
            if (!found) {
                m_error = "the band " + object.name + " heads no table frame (\"of\" names one)";
                return false;
            }
        }
        return true;
    }

    std::string& m_error;
    Layout m_layout;
    ObjectLayout* m_object = nullptr;
    bool m_inReport = false;
    int m_line = 0;
};

} // namespace

std::optional<Layout> parseLayout(std::string_view text, std::string& error)
{
    return LayoutReader(error).read(text);
}

} // namespace host::report
