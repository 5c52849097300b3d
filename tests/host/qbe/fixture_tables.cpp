// Fixture tables made and read through Table and TCursor.
#include "tests/host/qbe/fixture_tables.h"

#include "host/data/cursor/tcursor.h"

#include <gtest/gtest.h>

namespace velta::testing {

using host::data::Value;

// Writes a table file and reads it back as display text, so that tests can compare whole tables as
// strings. Both directions open a short-lived session on the file's own directory and address the
// table by its bare file name.
void writeTable(const std::filesystem::path& file, const FieldList& fields, const Rows& rows,
    const std::vector<std::string>& key)
{
    const auto directory = file.parent_path();
    // All three aliases point at the one directory, so the file name resolves there whichever
    // alias is used.
    host::data::Session session(host::data::Aliases {directory, directory, directory});
    testing_support::makeTable(session, file.filename().string(), fields, rows, key);
}

std::vector<std::string> TableContent::names() const
{
    std::vector<std::string> out;
    for (const auto& field : fields)
        out.push_back(field.name);
    return out;
}

TableContent readTable(const std::filesystem::path& file)
{
    TableContent content;
    const auto directory = file.parent_path();
    host::data::Session session(host::data::Aliases {directory, directory, directory});
    host::data::TCursor cursor(session);
    EXPECT_TRUE(cursor.open(file.filename().string())) << cursor.status().message();
    // EXPECT_TRUE records the failure but does not stop the function, so a cursor that did not
    // open must be turned away here; the caller then gets empty content.
    if (!cursor.isOpen())
        return content;
    content.fields = cursor.schema().fields;
    const int64_t count = cursor.nRecords();
    // Records are numbered from 1, so the last one is count itself.
    for (int64_t row = 1; row <= count; ++row) {
        EXPECT_TRUE(cursor.moveToRecord(row));
        std::vector<Value> values;
        EXPECT_TRUE(cursor.copyToArray(values));
        std::vector<std::string> shown;
        for (const auto& value : values)
            shown.push_back(value.display());
        content.rows.push_back(std::move(shown));
    }
    return content;
}

} // namespace velta::testing
