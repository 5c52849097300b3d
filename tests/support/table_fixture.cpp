// table_fixture WORK [PRIV [VELTA]]: makes the tables a scripted case starts from, from
// commands on standard input, one a line, words quoted as in scripts (PRIV and VELTA
// default to WORK):
//   table PATH FIELD:TYPE... [key FIELD...]  a new table, replacing any file of that name
//   key FIELD...                             the key of the table just named (before rows)
//   into PATH                                later rows go to this existing table
//   row VALUE...                             a row: a value for each field that is not
//                                            autoincrement, in field order ("" is blank)
//   file NAME TEXT                           a file in WORK that is no table
// A PATH is a bare name or ":WORK:NAME" (in WORK), ":PRIV:NAME" or ":VELTA:NAME".
#include "host/data/cursor/tcursor.h"
#include "host/data/session.h"
#include "host/data/table.h"
#include "host/ui/script.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using host::data::FieldDef;
using host::data::FieldType;
using host::data::Value;
using Words = std::vector<std::string>;

class Fixture {
public:
    explicit Fixture(const host::data::Aliases& aliases)
        : m_session(aliases)
    {
    }

    /// Runs one command; false (with the reason in `error`) when it fails.
    bool run(const Words& words, std::string& error)
    {
        const std::string& command = words[0];
        if (command == "table" && words.size() >= 3)
            return finish(error) && define(words, error);
        if (command == "key") {
            if (!m_pending) {
                error = "key belongs right after its table, before the rows";
                return false;
            }
            m_pending->key.assign(words.begin() + 1, words.end());
            return true;
        }
        if (!finish(error))
            return false;
        if (command == "into" && words.size() == 2)
            return useTable(words[1], error);
        if (command == "row")
            return appendRow(words, error);
        if (command == "file" && words.size() == 3) {
            std::ofstream out(m_session.aliases().work / words[1], std::ios::binary);
            if (!(out << words[2]).flush())
                error = "cannot write " + words[1];
            return error.empty();
        }
        error = "unknown or incomplete command " + command;
        return false;
    }

    /// Makes the table last defined, if it is not made yet.
    bool finish(std::string& error)
    {
        if (!m_pending)
            return true;
        const Pending table = std::move(*m_pending);
        m_pending.reset();
        m_cursor.reset();
        host::data::Table handle(m_session);
        if (!handle.attach(table.path)) {
            error = handle.status().message();
            return false;
        }
        if (handle.resolved().exists) {
            std::error_code ignored; // a file that stays makes create fail, saying so
            std::filesystem::remove(handle.resolved().full(), ignored);
            m_session.forget(handle.resolved().table());
        }
        if (!handle.create(table.fields, table.key)) {
            error = "cannot create " + table.path + ": " + handle.status().message();
            return false;
        }
        return useTable(table.path, error);
    }

private:
    struct Pending {
        std::string path;
        std::vector<FieldDef> fields;
        Words key;
    };

    /// Takes in a table's definition; the table is made by the next command but `key`.
    bool define(const Words& words, std::string& error)
    {
        Pending table {words[1], {}, {}};
        bool inKey = false;
        for (std::size_t i = 2; i < words.size(); ++i) {
            const std::string& word = words[i];
            if (word == "key") {
                inKey = true;
                continue;
            }
            if (inKey) {
                table.key.push_back(word);
                continue;
            }
            const auto colon = word.rfind(':');
            auto field = colon == std::string::npos
                ? std::nullopt
                : FieldDef::make(word.substr(0, colon), word.substr(colon + 1));
            if (!field) {
                error = "a field needs NAME:TYPE: " + word;
                return false;
            }
            table.fields.push_back(*field);
        }
        m_pending = std::move(table);
        return true;
    }

    bool useTable(const std::string& path, std::string& error)
    {
        m_cursor = std::make_unique<host::data::TCursor>(m_session);
        if (!m_cursor->open(path)) {
            error = "cannot open " + path + ": " + m_cursor->status().message();
            m_cursor.reset();
            return false;
        }
        return true;
    }

    bool appendRow(const Words& words, std::string& error)
    {
        if (!m_cursor) {
            error = "row before any table";
            return false;
        }
        host::data::TCursor& cursor = *m_cursor;
        const auto& fields = cursor.schema().fields;
        std::vector<std::size_t> given; // the fields that take a value, in field order
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].type != FieldType::AutoIncrement)
                given.push_back(i);
        }
        if (words.size() - 1 != given.size()) {
            error = std::to_string(words.size() - 1) + " values for " + std::to_string(given.size())
                + " fields";
            return false;
        }
        if (!cursor.edit()) {
            error = "cannot edit: " + cursor.status().message();
            return false;
        }
        const bool keyed = !cursor.schema().key.empty();
        bool written = keyed || cursor.nRecords() == 0 ? cursor.insertRecord()
                                                       : cursor.end() && cursor.insertAfterRecord();
        for (std::size_t i = 0; written && i < given.size(); ++i) {
            const FieldDef& field = fields[given[i]];
            const auto value = valueFor(field.type, words[i + 1]);
            if (!value) {
                error = "not a number for " + field.name + ": " + words[i + 1];
                cursor.cancelEdit();
                return false;
            }
            written = cursor.setValue(static_cast<int>(given[i] + 1), *value);
        }
        if (!written || !cursor.postRecord()) {
            error = "cannot write the row: " + cursor.status().message();
            cursor.cancelEdit();
            return false;
        }
        return cursor.endEdit();
    }

    /// The value `text` gives a field of `type`; nullopt when a number does not read.
    static std::optional<Value> valueFor(FieldType type, const std::string& text)
    {
        if (text.empty())
            return Value();
        const char* const end = text.data() + text.size();
        switch (type) {
        case FieldType::Short:
        case FieldType::Long: {
            int64_t number = 0;
            const auto [stop, failure] = std::from_chars(text.data(), end, number);
            if (failure != std::errc() || stop != end)
                return std::nullopt;
            return Value(number);
        }
        case FieldType::Number:
        case FieldType::Money: {
            char* stop = nullptr;
            const double number = std::strtod(text.c_str(), &stop);
            if (stop != end)
                return std::nullopt;
            return Value(number);
        }
        default:
            return Value(text);
        }
    }

    host::data::Session m_session;
    std::optional<Pending> m_pending;
    std::unique_ptr<host::data::TCursor> m_cursor;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::cerr << "usage: table_fixture WORK [PRIV [VELTA]] < COMMANDS\n";
        return 2;
    }
    Fixture fixture(
        host::data::Aliases {argv[1], argc > 2 ? argv[2] : argv[1], argc > 3 ? argv[3] : argv[1]});
    std::string text;
    for (int number = 1; std::getline(std::cin, text); ++number) {
        std::string error;
        auto words = host::ui::splitScriptLine(text, error);
        if (words && words->empty())
            continue;
        if (!words || !fixture.run(*words, error)) {
            std::cerr << "table_fixture: line " << number << ": " << error << '\n';
            return 1;
        }
    }
    std::string error;
    if (!fixture.finish(error)) {
        std::cerr << "table_fixture: " << error << '\n';
        return 1;
    }
    return 0;
}
