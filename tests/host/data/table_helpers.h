// Helpers for table tests: make a table with rows, read a column in table order.
#pragma once

#include "host/data/table.h"
#include "host/data/tcursor.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velta::testing {

using FieldList = std::vector<std::pair<std::string, std::string>>;
using Row = std::vector<host::data::Value>;

/// Creates the table at `path` and appends `rows` in order.
inline void makeTable(host::data::Session& session, const std::string& path,
    const FieldList& fields, const std::vector<std::string>& key = {},
    const std::vector<Row>& rows = {})
{
    host::data::Table table(session);
    ASSERT_TRUE(table.attach(path));
    ASSERT_TRUE(table.create(fields, key)) << table.lastError();
    host::data::TCursor cursor(session);
    ASSERT_TRUE(cursor.open(path)) << cursor.lastError();
    ASSERT_TRUE(cursor.edit());
    for (const auto& row : rows) {
        ASSERT_TRUE(cursor.end());
        ASSERT_TRUE(cursor.insertAfterRecord());
        ASSERT_TRUE(cursor.copyFromArray(row)) << cursor.lastError();
        ASSERT_TRUE(cursor.postRecord()) << cursor.lastError();
    }
    ASSERT_TRUE(cursor.endEdit());
}

/// The display text of `field` in every row, in table order, read by a fresh cursor.
inline std::vector<std::string> column(
    host::data::Session& session, const std::string& path, const host::data::FieldRef& field = 1)
{
    std::vector<std::string> out;
    host::data::TCursor cursor(session);
    if (!cursor.open(path)) {
        ADD_FAILURE() << "can't open " << path << ": " << cursor.lastError();
        return out;
    }
    if (cursor.nRecords() == 0)
        return out;
    do {
        out.push_back(cursor.value(field).display());
    } while (cursor.nextRecord());
    return out;
}

using Names = std::vector<std::string>;

} // namespace velta::testing
