// Builds a whole table in one go (an import): rows are appended in one transaction
// to a file beside the target, which takes the table's name only when all went well.
#pragma once

#include "host/data/session.h"
#include "host/data/sql/status.h"
#include "host/data/values/field.h"
#include "host/data/values/value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::data {

class TableBuilder {
public:
    explicit TableBuilder(Session& session);
    ~TableBuilder(); // abandons an unfinished table
    TableBuilder(const TableBuilder&) = delete;
    TableBuilder& operator=(const TableBuilder&) = delete;

    /// Starts a table for `path` with `schema`. Refused when the path is refused, the schema
    /// is invalid, or (without `replace`) a file is already there.
    Status begin(std::string_view path, const TableSchema& schema, bool replace = false);
    /// Appends a row, values in field order. An autoincrement field takes a value given
    /// to it (numbering goes on above the highest) or the next number when blank. Refused
    /// (failedField() says which) when a value does not fit its field or a key repeats;
    /// the table being built keeps the rows appended before.
    Status append(const std::vector<Value>& row);
    /// The same for values that are in the form their fields store already (as
    /// toStored makes them: an import's converted values); only the widths of texts
    /// and the key are checked.
    Status appendStored(const std::vector<Value>& row);
    /// Gives field `index` a new type before finish() (its name stays). With `convert`,
    /// every value stored in it so far becomes what `convert` makes of it; refused when
    /// that is nullopt for one of them, or the new schema is invalid.
    using Conversion = std::function<std::optional<Value>(const Value& stored)>;
    Status redefine(size_t index, const FieldDef& field, const Conversion& convert = {});
    /// Commits and gives the table its name; on failure nothing is left behind.
    Status finish();
    /// Drops the table being built.
    void abandon();

    int64_t rowCount() const;
    /// The field a failed append refused (0-based), or -1.
    int failedField() const;

private:
    Status insert(const std::vector<Value>& row, bool convert);
    struct Impl;
    Session& m_session;
    std::unique_ptr<Impl> m_impl;
};

} // namespace host::data
