// Tables for tests: make one with its rows through Table and TCursor, and read a column
// or the rows back in table order.
#pragma once

#include "host/data/cursor/tcursor.h"
#include "host/data/session.h"
#include "host/data/table.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

using FieldList = std::vector<std::pair<std::string, std::string>>; // name, type spec
using Row = std::vector<host::data::Value>;
using Rows = std::vector<Row>;
using Names = std::vector<std::string>;

/// Creates the table at `path` and appends `rows` in order. A row holds values by field
/// position; autoincrement fields are given out by the table, whatever a row holds there,
/// and a row may stop short of the last fields, which stay blank.
inline void makeTable(host::data::Session& session, const std::string& path,
    const FieldList& fields, const Rows& rows, const Names& key = {})
{
    host::data::Table table(session);
    ASSERT_TRUE(table.attach(path)) << table.status().message();
    ASSERT_TRUE(table.create(fields, key)) << table.status().message();
    host::data::TCursor cursor(session);
    ASSERT_TRUE(cursor.open(path)) << cursor.status().message();
    ASSERT_TRUE(cursor.edit()) << cursor.status().message();
    for (const auto& row : rows) {
        ASSERT_TRUE(cursor.end()) << cursor.status().message();
        ASSERT_TRUE(cursor.insertAfterRecord()) << cursor.status().message();
        ASSERT_TRUE(cursor.copyFromArray(row)) << cursor.status().message();
        ASSERT_TRUE(cursor.postRecord()) << cursor.status().message();
    }
    ASSERT_TRUE(cursor.endEdit()) << cursor.status().message();
}

/// One text per row, made by `text` from a cursor standing on it, in table order, read
/// by a fresh cursor.
template <typename RowText>
Names eachRow(host::data::Session& session, const std::string& path, RowText text)
{
    Names out;
    host::data::TCursor cursor(session);
    if (!cursor.open(path)) {
        ADD_FAILURE() << "can't open " << path << ": " << cursor.status().message();
        return out;
    }
    if (cursor.nRecords() == 0)
        return out;
    do {
        out.push_back(text(cursor));
    } while (cursor.nextRecord());
    return out;
}

/// The display text of `field` in every row, in table order, read by a fresh cursor.
inline Names column(
    host::data::Session& session, const std::string& path, const host::data::FieldRef& field = 1)
{
    return eachRow(session, path,
        [&field](host::data::TCursor& cursor) { return cursor.value(field).display(); });
}

/// Every row, its fields' display texts joined with '|', in table order.
inline Names rowsOf(host::data::Session& session, const std::string& path)
{
    return eachRow(session, path, [](host::data::TCursor& cursor) {
        std::vector<host::data::Value> values;
        EXPECT_TRUE(cursor.copyToArray(values));
        std::string line;
        for (size_t i = 0; i < values.size(); ++i)
            line += (i ? "|" : "") + values[i].display();
        return line;
    });
}

/// Each field as "Name TYPE" ("Id I", "Name A12").
inline Names typeSpecs(const host::data::TableSchema& schema)
{
    Names out;
    for (const auto& field : schema.fields)
        out.push_back(field.name + " " + field.typeSpec());
    return out;
}

} // namespace testing_support
