// The records of a JSON file: an array of objects, or one object a line (JSON Lines).
// The keys, in the order they first appear, are the fields; a value is its text (a
// string as it is, a number or logical as JSON writes it, an array or object as its
// JSON text), and null or a missing key is blank. The file is read whole.
#include "host/base/field_names.h"
#include "host/data/import/csv_reader.h"
#include "host/data/import/record_source.h"
#include "host/data/values/field.h"

#include <map>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace host::data {

namespace {

using Json = nlohmann::ordered_json;

std::string textOf(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return {};
    case Json::value_t::string:
        return value.get<std::string>();
    case Json::value_t::boolean:
        return value.get<bool>() ? "true" : "false";
    default:
        return value.dump();
    }
}

/// The deepest nesting of arrays and objects that a value may have. A value is kept as its
/// JSON text, which is written by recursion: far deeper ones would overflow the stack.
constexpr std::size_t MaxDepth = 512;

/// Where the text goes past a bound, found in one pass before it is parsed: nesting deeper
/// than MaxDepth, or an object with more keys than a table has fields (an object's keys
/// are also kept in order, which costs time in the square of their count).
struct BoundFault {
    int64_t line = 0; // 1-based; 0 when the text is within the bounds
    std::string reason;
};

BoundFault boundFault(std::string_view text)
{
    std::vector<std::size_t> keys; // for each open object its keys, for an array npos
    int64_t line = 1;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n')
            ++line;
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '{':
        case '[':
            keys.push_back(c == '{' ? 0 : std::string_view::npos);
            if (keys.size() > MaxDepth)
                return {line,
                    "arrays and objects nested more than " + std::to_string(MaxDepth)
                        + " deep; a value may nest " + std::to_string(MaxDepth) + " deep"};
            break;
        case '}':
        case ']':
            if (!keys.empty())
                keys.pop_back();
            break;
        case ':':
            if (!keys.empty() && keys.back() != std::string_view::npos
                && ++keys.back() > MaxTableFields)
                return {line,
                    "an object with more than " + std::to_string(MaxTableFields)
                        + " keys: a table has at most " + std::to_string(MaxTableFields)
                        + " fields"};
            break;
        default:
            break;
        }
    }
    return {};
}

/// The parser's message without its "[json.exception...] " tag.
std::string parseMessage(const std::exception& failure)
{
    std::string message = failure.what();
    if (const size_t tag = message.find("] ");
        message.rfind('[', 0) == 0 && tag != std::string::npos)
        message.erase(0, tag + 2);
    return message;
}

class JsonSource : public RecordSource {
public:
    explicit JsonSource(std::filesystem::path file)
        : m_file(std::move(file))
    {
    }

    bool open(TextInput& input, std::string& error)
    {
        std::string text;
        while (input.read(text)) { }
        if (input.failed()) {
            error = at(input.errorLine()) + input.error();
            return false;
        }
        if (!isValidUtf8(text)) {
            error = at(0)
                + "the text is not valid UTF-8; --encoding names the file's encoding "
                  "(latin1, cp1252, utf-16)";
            return false;
        }
        const size_t first = text.find_first_not_of(" \t\r\n");
        if (first == std::string::npos) {
            error = at(0) + "the file holds no records";
            return false;
        }
        if (const BoundFault fault = boundFault(text); fault.line > 0) {
            error = at(fault.line) + fault.reason;
            return false;
        }
        if (text[first] == '[') {
            if (!readArray(text, error))
                return false;
        } else if (!readLines(text, error)) {
            return false;
        }
        if (m_header.empty()) {
            error = at(0) + "the file holds no fields";
            return false;
        }
        for (size_t i = 0; i < m_header.size(); ++i) {
            const std::string& name = m_header[i].name;
            std::string fault = name.empty() ? "a key has no name" : queryFieldNameFault(name);
            if (!fault.empty()) {
                error = at(0) + "key \"" + name + "\": " + fault + "; rename the key in the file";
                return false;
            }
        }
        return true;
    }

    const std::vector<CsvHeaderCell>& header() const override { return m_header; }

    Result next(std::vector<std::string_view>& fields) override
    {
        fields.clear();
        if (m_next >= m_records.size())
            return Result::End;
        m_current = m_next++;
        fields.resize(m_header.size());
        for (const auto& [column, value] : m_records[m_current])
            fields[column] = value;
        return Result::Record;
    }

    bool recordIsAscii() const override { return m_ascii[m_current] != 0; }

    bool rewind() override
    {
        m_next = 0;
        return true;
    }

    std::string where(int index) const override
    {
        if (index == -2)
            return at(0);
        std::string place = m_lines[m_current] > 0
            ? at(m_lines[m_current])
            : at(0) + "record " + std::to_string(m_current + 1) + ": ";
        if (index >= 0 && static_cast<size_t>(index) < m_header.size())
            place += "field " + m_header[static_cast<size_t>(index)].name + ": ";
        return place;
    }

    const std::string& error() const override { return m_error; }

private:
    std::string at(int64_t line) const
    {
        return m_file.string() + (line > 0 ? ":" + std::to_string(line) : "") + ": ";
    }

    /// An array of objects, each taken as a record as soon as it is parsed, so that a
    /// record that breaks a bound stops the parse there.
    bool readArray(const std::string& text, std::string& error)
    {
        struct Stop { };
        int64_t index = 0;
        const auto element = [&](int depth, Json::parse_event_t event, Json& parsed) {
            using Event = Json::parse_event_t;
            if (depth != 1
                || (event != Event::object_end && event != Event::array_end
                    && event != Event::value))
                return true;
            ++index;
            if (!parsed.is_object()) {
                error = at(0) + "record " + std::to_string(index)
                    + " is not an object ({\"Field\": value, ...})";
                throw Stop {};
            }
            if (!add(parsed, 0, error))
                throw Stop {};
            return false; // kept as a record; the array is not kept
        };
        try {
            const Json rest = Json::parse(text, element);
        } catch (const Stop&) {
            return false;
        } catch (const std::exception& failure) {
            error = at(0) + parseMessage(failure);
            return false;
        }
        return true;
    }

    /// One object, or one object a line.
    bool readLines(const std::string& text, std::string& error)
    {
        try {
            const Json whole = Json::parse(text);
            if (whole.is_object())
                return add(whole, 0, error);
        } catch (const std::exception&) {
            // more than one value: JSON Lines
        }
        int64_t line = 0;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            ++line;
            const std::string_view content(text.data() + start, end - start);
            start = end + 1;
            if (content.find_first_not_of(" \t\r") == std::string_view::npos)
                continue;
            Json value;
            try {
                value = Json::parse(content);
            } catch (const std::exception& failure) {
                error = at(line) + parseMessage(failure);
                return false;
            }
            if (!value.is_object()) {
                error = at(line) + "the line holds no object ({\"Field\": value, ...})";
                return false;
            }
            if (!add(value, line, error))
                return false;
        }
        return true;
    }

    /// Adds a record; false, with the reason, when its keys make more fields than a table
    /// has. A record keeps only the fields it has: records with keys of their own each
    /// would otherwise cost the square of their count.
    bool add(const Json& object, int64_t line, std::string& error)
    {
        Record record;
        bool ascii = true;
        for (const auto& [key, value] : object.items()) {
            auto [at, added] = m_columns.try_emplace(key, m_header.size());
            if (added) {
                if (m_header.size() == MaxTableFields) {
                    error = this->at(line)
                        + (line > 0 ? "" : "record " + std::to_string(m_records.size() + 1) + ": ")
                        + "the records' keys make more than " + std::to_string(MaxTableFields)
                        + " fields: a table has at most " + std::to_string(MaxTableFields);
                    return false;
                }
                m_header.push_back({key, std::nullopt, false});
            }
            record.emplace_back(at->second, textOf(value));
            ascii = ascii && isAscii(record.back().second);
        }
        m_records.push_back(std::move(record));
        m_ascii.push_back(ascii ? 1 : 0);
        m_lines.push_back(line);
        return true;
    }

    using Record = std::vector<std::pair<std::size_t, std::string>>; // (field, value)

    std::filesystem::path m_file;
    std::vector<CsvHeaderCell> m_header;
    std::map<std::string, size_t> m_columns;
    std::vector<Record> m_records;
    std::vector<char> m_ascii;
    std::vector<int64_t> m_lines; // of JSON Lines; 0 in an array
    size_t m_next = 0, m_current = 0;
    std::string m_error;
};

} // namespace

std::unique_ptr<RecordSource> openJsonSource(
    const std::filesystem::path& file, std::unique_ptr<TextInput> input, std::string& error)
{
    auto source = std::make_unique<JsonSource>(file);
    if (!source->open(*input, error))
        return nullptr;
    return source;
}

} // namespace host::data
