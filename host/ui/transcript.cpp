// The transcript lines of a scripted session.
#include "host/ui/transcript.h"

#include "host/base/text.h"
#include "host/data/cursor/tcursor.h"
#include "host/ui/assistant.h"
#include "host/ui/runtime.h"
#include "host/ui/script.h"

#include <ostream>

namespace host::ui {

// Session events and answers to script commands are turned into lines of text on one output
// stream. A line starts with a fixed word, and free text after it goes through quote(). Tables,
// reports and frames are first gathered into a header and rows of strings and then printed by
// rows(), so they share one layout. The menu bar and the window menu likewise share printMenus().
// Nothing is remembered between calls; the stream is held by reference and must outlive the
// transcript.
void Transcript::stopBox(std::string_view title, std::string_view text)
{
    m_out << "stop " << quote(title) << ' ' << quote(text) << '\n';
}

void Transcript::infoBox(std::string_view title, std::string_view text)
{
    m_out << "info " << quote(title) << ' ' << quote(text) << '\n';
}

void Transcript::prompt(std::string_view title, bool masked)
{
    m_out << "prompt " << (masked ? "masked " : "") << quote(title) << '\n';
}

void Transcript::choices(const std::vector<std::string>& items)
{
    for (const auto& item : items)
        m_out << "choice " << quote(item) << '\n';
}

void Transcript::status(std::string_view text)
{
    m_out << "status " << quote(text) << '\n';
}

void Transcript::statusLine(std::string_view text)
{
    m_out << "statusline " << quote(text) << '\n';
}

void Transcript::formOpened(std::string_view moduleName)
{
    m_out << "open " << toUpper(moduleName) << '\n';
}

void Transcript::formClosed(std::string_view moduleName)
{
    m_out << "close " << toUpper(moduleName) << '\n';
}

void Transcript::menuOpened(std::string_view label)
{
    m_out << "menu " << quote(label) << '\n';
}

void Transcript::report(Runtime& runtime, const std::string& path)
{
    // Printed before the table is opened, so a report on a table that does not open still leaves
    // its line and an empty header; table() opens first and prints nothing on failure.
    m_out << "report " << quote(path) << '\n';
    host::data::TCursor cursor(runtime.session());
    if (!cursor.open(path)) {
        // The report shows no rows; what the report window says of it is its own.
        m_out << "header\n";
        return;
    }
    tableRows(cursor);
}

bool Transcript::table(Runtime& runtime, const std::string& path, std::string& error)
{
    host::data::TCursor cursor(runtime.session());
    if (!cursor.open(path)) {
        // The cursor's own status message supplies the reason, so it is read while the cursor
        // still exists.
        error = "cannot show " + path + ": " + cursor.status().message();
        return false;
    }
    m_out << "table " << quote(path) << '\n';
    tableRows(cursor);
    return true;
}

void Transcript::rows(
    const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows)
{
    m_out << "header";
    for (const auto& name : header)
        m_out << ' ' << quote(name);
    m_out << '\n';
    for (const auto& row : rows) {
        m_out << "row";
        for (const auto& value : row)
            m_out << ' ' << quote(value);
        m_out << '\n';
    }
}

void Transcript::tableRows(host::data::TCursor& cursor)
{
    std::vector<std::string> header;
    cursor.enumFieldNames(header);
    std::vector<std::vector<std::string>> lines;
    // The record count guards the first read, so an empty table prints just its header. Reading
    // starts where the cursor stands; nothing here moves it to the first record.
    for (bool more = cursor.nRecords() > 0; more; more = cursor.nextRecord()) {
        std::vector<host::data::Value> values;
        cursor.copyToArray(values);
        std::vector<std::string> line;
        for (const auto& value : values)
            line.push_back(value.display());
        lines.push_back(std::move(line));
    }
    rows(header, lines);
}

void Transcript::state(Control& object)
{
    // The first kind that matches prints and returns, so the order of these tests decides what an
    // object shows; the colour is left for objects that match none.
    if (auto* frame = dynamic_cast<TableFrame*>(&object)) {
        std::vector<std::string> header;
        auto columns = frame->columns();
        for (Field* column : columns)
            header.push_back(column->header());
        Binding* binding = frame->ownBinding();
        auto names = binding->fieldNames();
        std::vector<std::vector<std::string>> lines;
        // Rows are asked for from 1 to the row count, so the whole table is printed and not just
        // the rows in view.
        for (const auto& values : binding->rows(1, binding->rowCount())) {
            std::vector<std::string> line;
            for (Field* column : columns) {
                std::string text;
                // Values come in the order of the binding's fields, while columns may stand in
                // another order or repeat a field, so each column looks its value up by name,
                // ignoring case. An unbound column, or one whose field is not found, gives an
                // empty text and the row keeps its width.
                for (std::size_t i = 0; i < names.size() && column->isBound(); ++i) {
                    if (equalsIgnoreCase(names[i], column->column()) && i < values.size())
                        text = values[i].display();
                }
                line.push_back(text);
            }
            lines.push_back(std::move(line));
        }
        rows(header, lines);
        m_out << "frame current " << frame->currentRow() << '\n';
        return;
    }
    if (auto* list = dynamic_cast<List*>(&object)) {
        m_out << "list";
        for (const auto& item : list->items())
            m_out << ' ' << quote(item);
        // A selection past the last item (where the next value appends) shows nothing.
        const int shown = list->selection() <= list->count() ? list->selection() : 0;
        m_out << " selection " << shown << '\n';
        return;
    }
    if (auto* field = dynamic_cast<Field*>(&object)) {
        m_out << "value " << quote(field->text()) << '\n';
        return;
    }
    // These two are told apart by their class value instead of a cast, and print the same line as
    // a field.
    if (object.objectClass() == ObjectClass::Text || object.objectClass() == ObjectClass::Button) {
        m_out << "value " << quote(object.text()) << '\n';
        return;
    }
    // An object without a colour prints an empty name.
    m_out << "color " << quote(object.color() ? object.color()->name() : "") << '\n';
}

void Transcript::frameTop(TableFrame& frame)
{
    // Asking for the top row can also change it: topRow() first scrolls the frame to hold the
    // current row.
    m_out << "frame top " << frame.topRow() << '\n';
}

void Transcript::caret(const Field& field)
{
    const TextCaret caret = field.caret();
    m_out << "caret " << caret.position << " anchor " << caret.anchor << '\n';
}

void Transcript::clipboard(std::string_view text)
{
    m_out << "clipboard " << quote(text) << '\n';
}

void Transcript::menuBar(const Runtime& runtime)
{
    printMenus(runtime.menuBar());
}

void Transcript::windowMenu(const Runtime& runtime)
{
    // The single menu is wrapped in a temporary bar so that it prints in the same form as the real
    // one. Without a window menu a null pointer is passed on, which prints a lone "bar".
    const WindowMenu* menu = runtime.windowMenu();
    Menu shown;
    if (menu)
        shown.addPopUp(menu->label, menu->items());
    printMenus(menu ? &shown : nullptr);
}

void Transcript::printMenus(const Menu* bar)
{
    m_out << "bar";
    if (!bar) {
        m_out << '\n';
        return;
    }
    // The labels go on the "bar" line first; a second pass prints the items, each repeating its
    // menu's label so that a line can be read by itself.
    for (const auto& entry : bar->popUps())
        m_out << ' ' << quote(entry.first);
    m_out << '\n';
    for (const auto& [label, popUp] : bar->popUps()) {
        for (const auto& item : popUp.items()) {
            // A separator prints its menu's label alone, without state or id.
            if (item.separator) {
                m_out << "separator " << quote(label) << '\n';
                continue;
            }
            // Enabled is tested as an exact value, the other two as flags that can combine: both
            // set give "grayed+disabled", disabled alone gives "disabled". A state with neither
            // flag that is not MenuEnabled prints as empty.
            std::string state = item.state == MenuEnabled ? "enabled" : "";
            if (item.state & MenuGrayed)
                state = "grayed";
            if (item.state & MenuDisabled)
                state += state.empty() ? "disabled" : "+disabled";
            m_out << "item " << quote(label) << ' ' << quote(item.label) << ' ' << state << ' '
                  << item.id << '\n';
        }
    }
}

void Transcript::active(const Control* object)
{
    m_out << "active " << quote(object ? object->name() : std::string()) << '\n';
}

void Transcript::assist(const Assistant& assistant)
{
    for (const auto& line : assistant.lines())
        m_out << "assist " << quote(line) << '\n';
    // Without a suggestion field the assistant's own lines are all that is printed.
    if (!assistant.suggestionField())
        return;
    std::string values;
    const auto& suggestions = assistant.suggestions();
    for (std::size_t i = 0; i < suggestions.size(); ++i) {
        // The highlighted index counts from 1: for A, B, C and a highlight of 2 the text is "A |
        // [B] | C". A highlight of 0 matches no item, so no brackets appear.
        const bool moved = static_cast<int>(i + 1) == assistant.highlighted();
        values += (i > 0 ? " | " : "") + std::string(moved ? "[" : "") + suggestions[i]
            + (moved ? "]" : "");
    }
    m_out << "assist " << quote("suggested: " + values) << '\n';
}

void Transcript::flush()
{
    m_out.flush();
}

} // namespace host::ui
