// The rule for join field pairs: names the query text carries, and the same kind of value.
#include "links/join_fields.h"

#include "host/base/field_names.h"
#include "host/data/query_storage.h"

#include <optional>

namespace links {

namespace {

using host::data::FieldType;

/// The kind of value a field holds, as far as matching goes: values of two kinds never
/// compare equal in a query.
std::string kindOf(FieldType type)
{
    // Types that differ only in size or format share a kind, so a Short can join a Long and an
    // Alpha a Memo. Date, Time and Timestamp are three separate kinds.
    switch (type) {
    case FieldType::Alpha:
    case FieldType::Memo:
    case FieldType::FormattedMemo:
        return "text";
    case FieldType::Number:
    case FieldType::Money:
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoIncrement:
        return "number";
    case FieldType::Date:
        return "date";
    case FieldType::Time:
        return "time";
    case FieldType::Timestamp:
        return "timestamp";
    case FieldType::Logical:
        return "logical";
    case FieldType::Binary:
        return "binary";
    }
    return "text";
}

// An unresolved or absent table, an unreadable schema and an unknown field all end in the same
// empty result, so the caller can't tell them apart.
std::optional<host::data::FieldDef> fieldOf(
    host::data::Session& session, const std::string& table, const std::string& field)
{
    const auto resolved = session.resolve(table);
    if (!resolved || !resolved->exists)
        return std::nullopt;
    auto schema = host::data::readTableSchema(session, resolved->table());
    if (!schema.ok())
        return std::nullopt;
    const auto index = schema->indexOf(field);
    if (!index)
        return std::nullopt;
    // Returned as a copy, since the schema is local to this function.
    return schema->fields[*index];
}

} // namespace

std::string joinFieldsFault(host::data::Session& session, const std::string& table1,
    const std::string& field1, const std::string& table2, const std::string& field2)
{
    const auto one = fieldOf(session, table1, field1);
    const auto other = fieldOf(session, table2, field2);
    if (!one || !other)
        return {};
    const std::string what = "Unable to join " + one->name + " of " + table1 + " ("
        + one->typeSpec() + ") to " + other->name + " of " + table2 + " (" + other->typeSpec()
        + "): ";
    // Names are checked before kinds, and the first field before the second, so a pair with
    // several faults reports just the first one found.
    for (const auto& name : {one->name, other->name}) {
        if (const std::string fault = host::queryFieldNameFault(name); !fault.empty())
            return what + fault + ", which the query text can't carry.";
    }
    // An Alpha field against a Long one ends the message with "a text field never matches a number
    // field."
    if (kindOf(one->type) != kindOf(other->type))
        return what + "a " + kindOf(one->type) + " field never matches a " + kindOf(other->type)
            + " field.";
    return {};
}

} // namespace links
