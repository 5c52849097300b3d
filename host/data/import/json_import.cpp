// The records of a JSON file: an array of objects, or one object a line (JSON Lines).
// The keys, in the order they first appear, are the fields; a value is its text (a
// string as it is, a number or logical as JSON writes it, an array or object as its
// JSON text), and null or a missing key is blank. The file is read whole.
#include "host/base/field_names.h"
#include "host/data/import/csv_reader.h"
#include "host/data/import/record_source.h"

#include <map>
#include <nlohmann/json.hpp>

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
        if (text[first] == '[') {
            Json document;
            try {
                document = Json::parse(text);
            } catch (const std::exception& failure) {
                error = at(0) + parseMessage(failure);
                return false;
            }
            int64_t index = 0;
            for (const auto& element : document) {
                ++index;
                if (!element.is_object()) {
                    error = at(0) + "record " + std::to_string(index)
                        + " is not an object ({\"Field\": value, ...})";
                    return false;
                }
                add(element, 0);
            }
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
        for (auto& record : m_records)
            record.resize(m_header.size());
        return true;
    }

    const std::vector<CsvHeaderCell>& header() const override { return m_header; }

    Result next(std::vector<std::string_view>& fields) override
    {
        fields.clear();
        if (m_next >= m_records.size())
            return Result::End;
        m_current = m_next++;
        for (const auto& value : m_records[m_current])
            fields.emplace_back(value);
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

    /// One object, or one object a line.
    bool readLines(const std::string& text, std::string& error)
    {
        try {
            const Json whole = Json::parse(text);
            if (whole.is_object()) {
                add(whole, 0);
                return true;
            }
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
            add(value, line);
        }
        return true;
    }

    void add(const Json& object, int64_t line)
    {
        std::vector<std::string> record(m_header.size());
        bool ascii = true;
        for (const auto& [key, value] : object.items()) {
            auto [at, added] = m_columns.try_emplace(key, m_header.size());
            if (added) {
                m_header.push_back({key, std::nullopt, false});
                record.emplace_back();
            }
            record[at->second] = textOf(value);
            ascii = ascii && isAscii(record[at->second]);
        }
        m_records.push_back(std::move(record));
        m_ascii.push_back(ascii ? 1 : 0);
        m_lines.push_back(line);
    }

    std::filesystem::path m_file;
    std::vector<CsvHeaderCell> m_header;
    std::map<std::string, size_t> m_columns;
    std::vector<std::vector<std::string>> m_records;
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
