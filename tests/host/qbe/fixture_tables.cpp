#include "fixture_tables.h"

#include "host/data/sql.h"
#include "host/data/table_format.h"

#include <gtest/gtest.h>

namespace velta::testing {

namespace sql = host::data::sql;
namespace format = host::data::format;
using host::data::Value;

void writeTable(const std::filesystem::path& file, const FieldList& fields, const Rows& rows,
    const std::vector<std::string>& key)
{
    std::string error;
    auto connection = sql::Connection::open(file, sql::OpenMode::Create, error);
    ASSERT_TRUE(connection) << error;
    host::data::TableSchema schema;
    for (const auto& [name, type] : fields) {
        auto def = host::data::FieldDef::make(name, type);
        ASSERT_TRUE(def) << name << " " << type;
        schema.fields.push_back(*def);
    }
    schema.key = key;
    ASSERT_TRUE(format::writeSchema(*connection, "main", schema, error)) << error;
    std::string insert = "INSERT INTO data(";
    std::string marks;
    for (const auto& field : schema.fields) {
        insert += sql::quoteIdentifier(field.name) + ", ";
        marks += "?, ";
    }
    insert += "_velta_pos) VALUES(" + marks + "?)";
    ASSERT_TRUE(connection->exec("BEGIN"));
    auto statement = connection->prepare(insert);
    ASSERT_TRUE(statement) << connection->lastError();
    int64_t position = 0;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), schema.fields.size());
        ASSERT_TRUE(statement->reset());
        for (std::size_t i = 0; i < row.size(); ++i)
            ASSERT_TRUE(statement->bind(static_cast<int>(i + 1), row[i]));
        position += format::PositionStep;
        ASSERT_TRUE(statement->bind(static_cast<int>(row.size() + 1), Value(position)));
        ASSERT_EQ(statement->step(), sql::Statement::Step::Done) << connection->lastError();
    }
    statement.reset();
    ASSERT_TRUE(connection->exec("COMMIT"));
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
    std::string error;
    auto connection = sql::Connection::open(file, sql::OpenMode::ReadOnly, error);
    EXPECT_TRUE(connection) << error;
    if (!connection)
        return content;
    auto schema = format::readSchema(*connection, "main", error);
    EXPECT_TRUE(schema) << error;
    if (!schema)
        return content;
    content.fields = schema->fields;
    std::string select = "SELECT ";
    for (std::size_t i = 0; i < schema->fields.size(); ++i)
        select += (i ? ", " : "") + sql::quoteIdentifier(schema->fields[i].name);
    select += " FROM data ORDER BY _velta_pos";
    auto statement = connection->prepare(select);
    EXPECT_TRUE(statement) << connection->lastError();
    if (!statement)
        return content;
    while (statement->step() == sql::Statement::Step::Row) {
        std::vector<std::string> row;
        for (int i = 0; i < statement->columnCount(); ++i) {
            const Value value = statement->column(i);
            const bool logical = schema->fields[static_cast<std::size_t>(i)].type
                == host::data::FieldType::Logical;
            row.push_back(logical && !value.isBlank() ? Value::logical(value.integer()).display()
                                                      : value.display());
        }
        content.rows.push_back(std::move(row));
    }
    return content;
}

} // namespace velta::testing
