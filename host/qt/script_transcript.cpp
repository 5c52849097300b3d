/*
 * Writes tables, controls and the menu bar to a stream as text lines, each a keyword followed by
 * its values. A table read through a cursor and a table frame read through its binding are both
 * turned into a header and rows of display texts, which meet in printRows and so come out in one
 * format. Nothing is kept between calls.
 */
#include "script_transcript.h"

#include "host/base/text.h"
#include "host/data/tcursor.h"
#include "host/ui/runtime.h"
#include "host/ui/script.h"

#include <ostream>
#include <vector>

namespace host::qt {

using namespace host::ui;
using host::ui::quote;

namespace {

void printRows(std::ostream& out, const std::vector<std::string>& header,
    const std::vector<std::vector<std::string>>& rows)
{
    out << "header";
    for (const auto& name : header)
        out << ' ' << quote(name);
    out << '\n';
    for (const auto& row : rows) {
        out << "row";
        for (const auto& value : row)
            out << ' ' << quote(value);
        out << '\n';
    }
}

} // namespace

void printTable(std::ostream& out, Runtime& runtime, const std::string& path)
{
    out << "table " << quote(path) << '\n';
    printTableRows(out, runtime, path);
}

void printTableRows(std::ostream& out, Runtime& runtime, const std::string& path)
{
    host::data::TCursor cursor(runtime.session());
    // A table that does not open still answers with a bare header line, and no error reaches the
    // caller.
    if (!cursor.open(path)) {
        out << "header\n";
        return;
    }
    std::vector<std::string> header;
    cursor.enumFieldNames(header);
    std::vector<std::vector<std::string>> rows;
    // The body reads a record before moving on, so the count is checked first: an empty table
    // prints its header and no rows.
    for (bool more = cursor.nRecords() > 0; more; more = cursor.nextRecord()) {
        std::vector<host::data::Value> values;
        cursor.copyToArray(values);
        std::vector<std::string> row;
        for (const auto& value : values)
            row.push_back(value.display());
        rows.push_back(std::move(row));
    }
    printRows(out, header, rows);
}

// The kinds are tried in order and each branch returns, so an object gets the answer of the first
// kind it matches.
void printState(std::ostream& out, Control& object)
{
    if (auto* frame = dynamic_cast<TableFrame*>(&object)) {
        std::vector<std::string> header;
        auto columns = frame->columns();
        for (Field* column : columns)
            header.push_back(column->header());
        Binding* binding = frame->ownBinding();
        auto names = binding->fieldNames();
        std::vector<std::vector<std::string>> rows;
        for (const auto& values : binding->rows(1, binding->rowCount())) {
            std::vector<std::string> row;
            for (Field* column : columns) {
                std::string text;
                // Values are matched to columns by field name, ignoring case, because the frame's
                // columns need not follow the binding's field order. An unbound column skips the
                // search and keeps an empty text, which is still added so that the row stays
                // aligned with the header.
                for (std::size_t i = 0; i < names.size() && column->isBound(); ++i) {
                    if (equalsIgnoreCase(names[i], column->column()) && i < values.size())
                        text = values[i].display();
                }
                row.push_back(text);
            }
            rows.push_back(std::move(row));
        }
        printRows(out, header, rows);
        out << "frame current " << frame->currentRow() << '\n';
        return;
    }
    if (auto* list = dynamic_cast<List*>(&object)) {
        out << "list";
        for (const auto& item : list->items())
            out << ' ' << quote(item);
        out << " selection " << list->selection() << '\n';
        return;
    }
    if (auto* field = dynamic_cast<Field*>(&object)) {
        out << "value " << quote(field->text()) << '\n';
        return;
    }
    if (object.objectClass() == ObjectClass::Text || object.objectClass() == ObjectClass::Button) {
        out << "value " << quote(object.text()) << '\n';
        return;
    }
    out << "color " << quote(object.color() ? object.color()->name() : "") << '\n';
}

void printMenuBar(std::ostream& out, const Runtime& runtime)
{
    const Menu* bar = runtime.menuBar();
    out << "bar";
    // Without a menu bar the answer is the word alone, the same as for a bar with no pop-ups.
    if (!bar) {
        out << '\n';
        return;
    }
    for (const auto& entry : bar->popUps())
        out << ' ' << quote(entry.first);
    out << '\n';
    for (const auto& [label, popUp] : bar->popUps()) {
        for (const auto& item : popUp.items()) {
            if (item.separator) {
                out << "separator " << quote(label) << '\n';
                continue;
            }
            // Both flags together give "grayed+disabled". A state that is not MenuEnabled and has
            // neither flag leaves the text empty, so two spaces stand before the id.
            std::string state = item.state == MenuEnabled ? "enabled" : "";
            if (item.state & MenuGrayed)
                state = "grayed";
            if (item.state & MenuDisabled)
                state += state.empty() ? "disabled" : "+disabled";
            out << "item " << quote(label) << ' ' << quote(item.label) << ' ' << state << ' '
                << item.id << '\n';
        }
    }
}

} // namespace host::qt
