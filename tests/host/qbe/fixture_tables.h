// Fixture tables for the QBE tests: real table files written and read back in table
// order through Table and TCursor, each on a session of its own.
#pragma once

#include "host/data/values/field.h"
#include "host/data/values/value.h"
#include "tests/support/tables.h"

#include <filesystem>
#include <string>
#include <vector>

namespace velta::testing {

using testing_support::FieldList;
using testing_support::Rows;

/// Makes a table file with these fields and rows (autoincrement values are given out),
/// through a session on the file's directory.
void writeTable(const std::filesystem::path& file, const FieldList& fields, const Rows& rows,
    const std::vector<std::string>& key = {});

struct TableContent {
    std::vector<host::data::FieldDef> fields;
    std::vector<std::vector<std::string>> rows; // values as the user reads them
    std::vector<std::string> names() const;
};

/// The fields and rows of a table file, in table order.
TableContent readTable(const std::filesystem::path& file);

} // namespace velta::testing
