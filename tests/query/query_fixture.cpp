// query_fixture DIR...: makes the tables a scripted case starts from, described on
// standard input. Words split as script lines do (double quotes around blanks):
//   table PATH NAME:TYPE...   a new table (":WORK:", ":PRIV:" or ":VELTA:" as given by
//                             the directories: query_fixture WORK PRIV VELTA)
//   key NAME...               the key of the table just made (before its rows)
//   row VALUE...              a row, values in field order ("+" fields are skipped)
//   file NAME TEXT            a file of :WORK: that is no table
#include "host/data/table.h"
#include "host/data/tcursor.h"
#include "host/ui/script.h"

#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using host::data::FieldDef;
using host::data::FieldType;
using host::data::Value;

// Reads a description line by line and builds the tables it names, one at a time. Fields, key and
// rows gather in one pending record, and the table is made from it when the next table line or the
// end of input comes. Making it creates the table, then posts the rows through a cursor in edit
// mode. A line that can't be read, or a table that can't be made, ends the run with status 1,
// leaving earlier tables in place.
struct Pending {
    std::string path;
    std::vector<FieldDef> fields;
    std::vector<std::string> key;
    std::vector<std::vector<std::string>> rows;
};

Value valueFor(const FieldDef& field, const std::string& text)
{
    // An empty word, written as "" in the description, gives a blank value whatever the field's
    // type.
    if (text.empty())
        return {};
    switch (field.type) {
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoIncrement:
        // Reads the leading number, so "12abc" gives 12; text with no number at the start makes
        // stoll throw, as stod does below.
        return Value(static_cast<int64_t>(std::stoll(text)));
    case FieldType::Number:
    case FieldType::Money:
        return Value(std::stod(text));
    default:
        return Value(text);
    }
}

bool make(host::data::Session& session, const Pending& table)
{
    host::data::Table handle(session);
    // The handle has to be attached to the path before create can make the table there.
    if (!handle.attach(table.path) || !handle.create(table.fields, table.key)) {
        std::cerr << "query_fixture: cannot make " << table.path << ": " << handle.lastError()
                  << '\n';
        return false;
    }
    host::data::TCursor cursor(session);
    if (!cursor.open(table.path) || !cursor.edit())
        return false;
    for (const auto& row : table.rows) {
        // The first row goes into an empty table. Later ones are added after the last record,
        // which keeps the order of the description.
        const bool placed = cursor.nRecords() == 0 ? cursor.insertRecord()
                                                   : cursor.end() && cursor.insertAfterRecord();
        if (!placed)
            return false;
        // Stops at the shorter of the two: missing values leave their fields unset and surplus
        // values are ignored.
        for (std::size_t i = 0; i < row.size() && i < table.fields.size(); ++i) {
            // The skipped field still uses up a word, because one index serves both lists. A "+"
            // field at the end can simply be left out of the row, but one in front needs a
            // placeholder.
            if (table.fields[i].type == FieldType::AutoIncrement)
                continue;
            // Cursor fields count from 1, the vectors from 0.
            if (!cursor.setValue(static_cast<int>(i + 1), valueFor(table.fields[i], row[i])))
                return false;
        }
        if (!cursor.postRecord()) {
            std::cerr << "query_fixture: " << table.path << ": " << cursor.lastError() << '\n';
            return false;
        }
    }
    return cursor.endEdit();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: query_fixture WORK [PRIV [VELTA]] < description\n";
        return 2;
    }
    // A directory not given falls back to the first one, so a single argument serves all three
    // aliases.
    host::data::Aliases aliases {
        argv[1], argc > 2 ? argv[2] : argv[1], argc > 3 ? argv[3] : argv[1]};
    host::data::Session session(aliases);
    std::optional<Pending> pending;
    int number = 0;
    for (std::string line; std::getline(std::cin, line);) {
        // Blank lines are counted too, so the number in a message matches the input.
        ++number;
        std::string error;
        auto words = host::ui::splitScriptLine(line, error);
        if (!words) {
            std::cerr << "query_fixture: line " << number << ": " << error << '\n';
            return 1;
        }
        if (words->empty())
            continue;
        const std::string& command = words->front();
        if (command == "table" && words->size() >= 3) {
            // The previous table is made before its record is overwritten.
            if (pending && !make(session, *pending))
                return 1;
            pending = Pending {(*words)[1], {}, {}, {}};
            for (std::size_t i = 2; i < words->size(); ++i) {
                const std::string& definition = (*words)[i];
                // Splitting at the last colon lets a field name contain one: "a:b:A10" is the
                // field "a:b" of type A10.
                const auto colon = definition.rfind(':');
                auto field = colon == std::string::npos
                    ? std::nullopt
                    : FieldDef::make(definition.substr(0, colon), definition.substr(colon + 1));
                if (!field) {
                    std::cerr << "query_fixture: line " << number << ": bad field " << definition
                              << '\n';
                    return 1;
                }
                pending->fields.push_back(*field);
            }
        } else if (command == "key" && pending) {
            // Assigns rather than appends, so a second key line replaces the first.
            pending->key.assign(words->begin() + 1, words->end());
        } else if (command == "row" && pending) {
            pending->rows.emplace_back(words->begin() + 1, words->end());
        } else if (command == "file" && words->size() == 3) {
            // Written at once, even while a table is still pending.
            std::ofstream(std::string(argv[1]) + "/" + (*words)[1]) << (*words)[2];
        } else {
            // A key or row line before any table line also ends here, since nothing is pending to
            // receive it.
            std::cerr << "query_fixture: line " << number << ": cannot read " << line << '\n';
            return 1;
        }
    }
    // The last table has no table line after it, so it is made here. Input without tables
    // succeeds.
    return pending && !make(session, *pending) ? 1 : 0;
}
