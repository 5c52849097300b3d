// Values converted between Value and SQLite's own.
#include "host/data/file/sqlite_values.h"

#include <string>

namespace host::data::sql {

// Translates values across the SQLite boundary by switching on the kind: SQLite's storage class on
// the way in, the Value kind on the way out. NULL becomes a default Value, and blank text goes out
// as NULL.
Value valueOf(sqlite3_value* value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return Value(static_cast<int64_t>(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
        return Value(sqlite3_value_double(value));
    case SQLITE_TEXT: {
        // The text call comes before the byte count, so that the count is of the UTF-8 form just
        // fetched.
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return Value(
            std::string(text ? text : "", static_cast<size_t>(sqlite3_value_bytes(value))));
    }
    case SQLITE_BLOB: {
        // SQLite gives a null pointer for an empty blob, which std::string can't be built from.
        const auto* data = static_cast<const char*>(sqlite3_value_blob(value));
        return Value::bytes(
            std::string(data ? data : "", static_cast<size_t>(sqlite3_value_bytes(value))));
    }
    default:
        return {};
    }
}

void setResult(sqlite3_context* context, const Value& value)
{
    switch (value.kind()) {
    case Value::Kind::Blank:
        sqlite3_result_null(context);
        return;
    case Value::Kind::Text:
        if (value.isBlank())
            sqlite3_result_null(context);
        else
            sqlite3_result_text(context, value.text().data(), static_cast<int>(value.text().size()),
                SQLITE_TRANSIENT);
        return;
    case Value::Kind::Bytes:
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so `value` may die first.
        sqlite3_result_blob(
            context, value.text().data(), static_cast<int>(value.text().size()), SQLITE_TRANSIENT);
        return;
    case Value::Kind::Integer:
    case Value::Kind::Logical:
        sqlite3_result_int64(context, value.integer());
        return;
    case Value::Kind::Number:
        sqlite3_result_double(context, value.number());
        return;
    }
}

} // namespace host::data::sql
