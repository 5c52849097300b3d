// Builds the tables a scripted session starts from. Reads commands from standard input,
// one a line, with words quoted as in scripts:
//   table NAME FIELD:TYPE... [key FIELD...]  makes a table (replacing any file of that name)
//   into NAME                                later rows go to this existing table
//   row VALUE...                             appends a row: a value for each field that is
//                                            not autoincrement, in field order ("" is blank)
//   file NAME TEXT                           writes a file that is no table
// Usage: catalogue_fixture DIRECTORY < COMMANDS
#include "host/data/session.h"
#include "host/data/table.h"
#include "host/data/tcursor.h"
#include "host/ui/script.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using host::data::FieldType;
using host::data::Value;

// Turns command lines into table files in one directory. main splits each line into words and
// hands them to run, which picks the action by the first word. The commands table and into leave a
// cursor open on their table, and row appends through that cursor, so one of them has to come
// before the first row. The first command that fails ends the program with its line number and
// reason.
class Fixture {
public:
    explicit Fixture(const std::filesystem::path& directory)
        : m_directory(directory)
        , m_session(host::data::Aliases {directory, directory, directory})
    {
    }

    /// Runs one command; false (with the reason in `error`) when it fails.
    bool run(const std::vector<std::string>& words, std::string& error)
    {
        // At least one word is required; main skips lines that have none.
        const std::string& command = words[0];
        if (command == "table" && words.size() >= 3)
            return makeTable(words, error);
        if (command == "into" && words.size() == 2)
            return useTable(words[1], error);
        if (command == "row")
            return appendRow(words, error);
        if (command == "file" && words.size() == 3) {
            // The text is written as it stands, with no line end added.
            std::ofstream(m_directory / words[1], std::ios::binary) << words[2];
            return true;
        }
        error = "unknown or incomplete command " + command;
        return false;
    }

private:
    bool makeTable(const std::vector<std::string>& words, std::string& error)
    {
        std::vector<std::pair<std::string, std::string>> fields;
        std::vector<std::string> key;
        bool inKey = false;
        for (std::size_t i = 2; i < words.size(); ++i) {
            // The word key ends the fields, and the words after it name key fields. A field always
            // has a colon, so a bare key cannot be mistaken for one.
            if (words[i] == "key") {
                inKey = true;
            } else if (inKey) {
                key.push_back(words[i]);
            } else {
                // The last colon divides name from type, so a field name may itself contain
                // colons: "A:B:I" is the field A:B of type I.
                const auto colon = words[i].rfind(':');
                if (colon == std::string::npos) {
                    error = "a field needs NAME:TYPE: " + words[i];
                    return false;
                }
                fields.emplace_back(words[i].substr(0, colon), words[i].substr(colon + 1));
            }
        }
        // Clears the way for create. A file that is not there is no error.
        std::filesystem::remove(m_directory / words[1]);
        host::data::Table table(m_session);
        if (!table.attach(words[1]) || !table.create(fields, key)) {
            error = "cannot create " + words[1] + ": " + table.lastError();
            return false;
        }
        return useTable(words[1], error);
    }

    bool useTable(const std::string& name, std::string& error)
    {
        m_cursor = std::make_unique<host::data::TCursor>(m_session);
        // After a failed open the cursor is dropped, so m_cursor is either null or open on a
        // table.
        if (!m_cursor->open(name)) {
            error = "cannot open " + name + ": " + m_cursor->lastError();
            m_cursor.reset();
            return false;
        }
        return true;
    }

    bool appendRow(const std::vector<std::string>& words, std::string& error)
    {
        if (!m_cursor) {
            error = "row before any table";
            return false;
        }
        host::data::TCursor& cursor = *m_cursor;
        const auto& schema = cursor.schema();
        const bool keyed = !schema.key.empty();
        if (!cursor.edit()) {
            error = "cannot edit: " + cursor.lastError();
            return false;
        }
        // A keyed table places the row by its key, and an empty one has no record to insert after.
        // Otherwise the cursor goes to the last record and inserts behind it, so that rows keep
        // the order of the commands.
        bool placed = keyed || cursor.nRecords() == 0 ? cursor.insertRecord()
                                                      : cursor.end() && cursor.insertAfterRecord();
        // Word 0 is the command itself, so the values start at 1.
        std::size_t next = 1;
        for (const auto& field : schema.fields) {
            // No value is taken for such a field: with TblName1, TblName2 and an autoincrement
            // Seq, "row A.DB B.DB" is complete.
            if (field.type == FieldType::AutoIncrement)
                continue;
            if (next >= words.size()) {
                error = "too few values for the table's fields";
                cursor.cancelEdit();
                return false;
            }
            // Once a step has failed, no more values are set, and the test below reports the
            // failure.
            placed = placed && cursor.setValue(field.name, valueFor(field.type, words[next++]));
        }
        // Extra values are caught before posting: three values for two fields leave next at 3 with
        // four words. Cancelling then drops the unfinished row.
        if (!placed || next != words.size() || !cursor.postRecord()) {
            error = "cannot write the row: " + cursor.lastError();
            cursor.cancelEdit();
            return false;
        }
        return cursor.endEdit();
    }

    static Value valueFor(FieldType type, const std::string& text)
    {
        // Tested before the type, so that an empty word gives a blank number and not 0.
        if (text.empty())
            return Value();
        switch (type) {
        case FieldType::Short:
        case FieldType::Long:
            return Value(static_cast<int64_t>(std::strtoll(text.c_str(), nullptr, 10)));
        case FieldType::Number:
        case FieldType::Money:
            return Value(std::strtod(text.c_str(), nullptr));
        default:
            // Other types keep their text, and setValue decides whether it suits the field.
            return Value(text);
        }
    }

    std::filesystem::path m_directory;
    host::data::Session m_session;
    // Declared after the session it uses, so it is destroyed first.
    std::unique_ptr<host::data::TCursor> m_cursor;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: catalogue_fixture DIRECTORY < COMMANDS\n";
        return 2;
    }
    Fixture fixture(argv[1]);
    std::string text;
    // Blank lines are counted too, so the number in an error message matches the input.
    for (int number = 1; std::getline(std::cin, text); ++number) {
        std::string error;
        auto words = host::ui::splitScriptLine(text, error);
        if (words && words->empty())
            continue;
        // A line that could not be split has its reason in error already, and run is then not
        // called.
        if (!words || !fixture.run(*words, error)) {
            std::cerr << "catalogue_fixture: line " << number << ": " << error << '\n';
            return 1;
        }
    }
    return 0;
}
