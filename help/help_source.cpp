// Parsing the help sources into rows, checking the rows, and writing the help table.
#include "help/help_source.h"

#include "help/names.h"
#include "host/base/text.h"
#include "host/data/cursor/tcursor.h"
#include "host/data/session.h"
#include "host/data/table.h"

#include <map>
#include <random>
#include <system_error>
#include <utility>

namespace help {

namespace {

// Turns Markdown text into help rows, checks the rows and writes them out as a table.
// parseHelpSource goes through a text line by line, isMarker tells it where a row opens, and
// joinLines makes the row's text of the lines between. checkHelpRows takes rows already gathered,
// so it finds pairs repeated across sources. writeHelpTable doesn't repeat those checks; its
// caller runs both steps first and stops on errors.
constexpr std::string_view MarkerOpen = "<!--";
constexpr std::string_view MarkerClose = "-->";
constexpr std::string_view MarkerWord = "help";
// Both widths also size the table's fields in writeHelpTable, and checkHelpRows spells out 12 and
// 30 in its messages, so change them together.
constexpr std::size_t FormNameWidth = 12;
constexpr std::size_t ObjectNameWidth = 30;

// The result is a view into `text`; "\r" counts as blank so that a marker on a CR LF line still
// ends in "-->".
std::string_view trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::vector<std::string_view> words(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (true) {
        at = text.find_first_not_of(" \t", at);
        if (at == std::string_view::npos)
            return out;
        const auto end = text.find_first_of(" \t", at);
        out.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos)
            return out;
        at = end;
    }
}

/// True when the line is a marker ("<!-- help ..."); `keys` then holds the words after
/// "help", or is left empty when the marker is not closed on its line.
bool isMarker(std::string_view line, std::vector<std::string_view>& keys)
{
    line = trim(line);
    if (line.substr(0, MarkerOpen.size()) != MarkerOpen)
        return false;
    // The first word must be exactly "help", so a note starting "<!-- helpful" stays ordinary
    // text.
    auto inner = words(line.substr(MarkerOpen.size()));
    if (inner.empty() || inner.front() != MarkerWord)
        return false;
    keys.clear();
    // An unclosed marker still counts as a marker, with no keys, so that the parser reports it
    // instead of storing it as help text.
    if (line.size() < MarkerOpen.size() + MarkerClose.size()
        || line.substr(line.size() - MarkerClose.size()) != MarkerClose)
        return true;
    std::string_view body
        = line.substr(MarkerOpen.size(), line.size() - MarkerOpen.size() - MarkerClose.size());
    keys = words(body);
    keys.erase(keys.begin()); // "help"
    if (keys.empty())
        keys.push_back({}); // closed, but names nothing: reported as the wrong count
    return true;
}

// Drops blank lines at both ends, keeps those inside and stores bare LF ends: "", "A\r", "", "B",
// "" becomes "A\n\nB". Nothing but blank lines gives an empty text, which checkHelpRows reports.
std::string joinLines(const std::vector<std::string_view>& lines)
{
    std::size_t first = 0;
    std::size_t last = lines.size();
    while (first < last && trim(lines[first]).empty())
        ++first;
    while (last > first && trim(lines[last - 1]).empty())
        --last;
    std::string text;
    for (std::size_t i = first; i < last; ++i) {
        std::string_view line = lines[i];
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        text.append(line);
        if (i + 1 < last)
            text.push_back('\n');
    }
    return text;
}

// Looks at ASCII letters alone; the bytes of an accented letter never match.
bool hasLowerCase(std::string_view text)
{
    for (char c : text) {
        if (c >= 'a' && c <= 'z')
            return true;
    }
    return false;
}

} // namespace

bool parseHelpSource(std::string_view text, std::string_view sourceName, std::vector<HelpRow>& rows,
    std::vector<std::string>& errors)
{
    // `errors` may hold faults of earlier sources, so success means that the list hasn't grown,
    // not that it is empty.
    const std::size_t errorsBefore = errors.size();
    const std::string source(sourceName);
    bool inRow = false;
    HelpRow row;
    std::vector<std::string_view> body;
    // Stores the open row, if there is one, and starts afresh. It has to run before the next row's
    // keys are set, and resetting `row` matters because it has just been moved from.
    auto finish = [&] {
        if (inRow) {
            row.text = joinLines(body);
            rows.push_back(std::move(row));
        }
        row = HelpRow {};
        body.clear();
    };

    int number = 0;
    std::size_t at = 0;
    // With "<=", a text ending in "\n" gives one more, empty line, which joinLines drops; setting
    // `at` to size + 1 ends the loop.
    while (at <= text.size()) {
        const auto end = text.find('\n', at);
        const std::string_view line
            = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? text.size() + 1 : end + 1;
        ++number;
        std::vector<std::string_view> keys;
        if (!isMarker(line, keys)) {
            if (inRow)
                body.push_back(line);
            continue;
        }
        finish();
        const std::string where = source + ":" + std::to_string(number);
        if (keys.size() != 2 || keys[0].empty()) {
            errors.push_back(where + ": a row marker is <!-- help FORMKEY OBJECTNAME -->");
            // The lines after a bad marker are dropped up to the next good one, rather than joined
            // to the row before it.
            inRow = false;
            continue;
        }
        inRow = true;
        row.formName = std::string(keys[0]);
        row.objectName = std::string(keys[1]);
        row.origin = where;
    }
    // No marker follows the last row, so it is stored here.
    finish();
    return errors.size() == errorsBefore;
}

bool checkHelpRows(const std::vector<HelpRow>& rows, std::vector<std::string>& errors)
{
    const std::size_t errorsBefore = errors.size();
    std::map<std::pair<std::string, std::string>, std::string> seen;
    for (const auto& row : rows) {
        const std::string& where = row.origin;
        if (hasLowerCase(row.formName) || hasLowerCase(row.objectName))
            errors.push_back(where + ": keys must be upper case (lookups compare exactly): "
                + row.formName + " " + row.objectName);
        // Counts characters, not bytes: twelve letters with one "É" among them take 13 bytes and
        // still pass.
        if (host::utf8Length(row.formName) > FormNameWidth)
            errors.push_back(where + ": form key longer than 12 characters: " + row.formName);
        if (host::utf8Length(row.objectName) > ObjectNameWidth)
            errors.push_back(where + ": control name longer than 30 characters: " + row.objectName);
        if (row.text.empty())
            errors.push_back(where + ": no help text for " + row.formName + " " + row.objectName);
        // emplace leaves an existing entry alone, so a third row with the same keys is also
        // reported against the first one's origin.
        auto [it, fresh] = seen.emplace(std::pair(row.formName, row.objectName), where);
        if (!fresh)
            errors.push_back(where + ": " + row.formName + " " + row.objectName
                + " has a row already at " + it->second);
    }
    return errors.size() == errorsBefore;
}

bool writeHelpTable(
    const std::filesystem::path& file, const std::vector<HelpRow>& rows, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // A bare file name has an empty parent path, which stands for the current directory.
    const fs::path directory = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::random_device random;
    // The scratch directory lies beside the target so that the final rename needn't cross file
    // systems.
    const fs::path scratch
        = directory / (".help-table-" + std::to_string(random()) + std::to_string(random()));
    if (!fs::is_directory(directory, ec)) {
        error = "no directory " + directory.string();
        return false;
    }
    // create_directory also returns false when the name exists, so a directory that was already
    // there is neither used nor removed.
    if (!fs::create_directory(scratch, ec)) {
        error = "cannot make " + scratch.string() + ": " + ec.message();
        return false;
    }
    // Clears the scratch directory on every return from here on. Declared before the session's
    // block, it runs after the table objects are gone; it takes an error code because a destructor
    // must not throw.
    struct RemoveScratch {
        const fs::path& path;
        ~RemoveScratch()
        {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } removeScratch {scratch};

    const std::string name = file.filename().string();
    {
        host::data::Session session(host::data::Aliases {scratch, scratch, scratch});
        host::data::Table table(session);
        if (!table.attach(name)
            || !table.create({{std::string(FmName), "A" + std::to_string(FormNameWidth)},
                {std::string(ObjName), "A" + std::to_string(ObjectNameWidth)},
                {std::string(HelpText), "F"}})) {
            error = "cannot create the help table: " + table.status().message();
            return false;
        }
        host::data::TCursor cursor(session);
        if (!cursor.open(name) || !cursor.edit()) {
            error = "cannot open the new help table: " + cursor.status().message();
            return false;
        }
        for (const auto& row : rows) {
            // An empty table has no last record to move to, so the first row is inserted directly;
            // later ones go after the end, which keeps the order of `rows`.
            const bool placed = cursor.nRecords() == 0 ? cursor.insertRecord()
                                                       : cursor.end() && cursor.insertAfterRecord();
            if (!placed || !cursor.copyFromArray({row.formName, row.objectName, row.text})
                || !cursor.postRecord()) {
                error = row.origin + ": cannot write the row: " + cursor.status().message();
                return false;
            }
        }
        if (!cursor.endEdit() || !cursor.close()) {
            error = "cannot finish the help table: " + cursor.status().message();
            return false;
        }
    }
    // Up to this step any table at `file` is untouched, so a failure while writing leaves the old
    // one in place; rename then replaces it in one go.
    fs::rename(scratch / name, file, ec);
    if (ec) {
        error = "cannot put the help table at " + file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace help
