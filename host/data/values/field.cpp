// Field types read from and written as their type strings, and table schemas.
#include "host/data/values/field.h"

#include "host/base/text.h"

#include <charconv>

namespace host::data {

// Turns a type string such as "A12" or "+" into a field definition, turns a definition back into
// that string, and finds a field's position in a table by name. make and typeSpec mirror each
// other: a definition that make returned gives a string that make reads back to the same type and
// width, so a new type needs a case in both. Unusable input comes back as nullopt.
std::optional<FieldDef> FieldDef::make(std::string name, std::string_view typeSpec)
{
    if (name.empty() || typeSpec.empty())
        return std::nullopt;
    FieldDef def;
    def.name = std::move(name);
    const char letter = toUpper(typeSpec.substr(0, 1))[0];
    const std::string_view rest = typeSpec.substr(1);
    if (letter == 'A') {
        int width = 0;
        auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), width);
        // The whole rest must be the width: "A" alone has no digits, "A12x" stops before the x,
        // and "A0" and "A256" fall outside 1 to 255.
        if (ec != std::errc() || end != rest.data() + rest.size() || width < 1 || width > 255)
            return std::nullopt;
        def.type = FieldType::Alpha;
        def.width = width;
        return def;
    }
    // Only A carries a width, so "N5" is refused here.
    if (!rest.empty())
        return std::nullopt;
    switch (letter) {
    case 'N':
        def.type = FieldType::Number;
        break;
    case '$':
        def.type = FieldType::Money;
        break;
    case 'S':
        def.type = FieldType::Short;
        break;
    case 'I':
        def.type = FieldType::Long;
        break;
    case '+':
        def.type = FieldType::AutoIncrement;
        break;
    case 'D':
        def.type = FieldType::Date;
        break;
    case 'T':
        def.type = FieldType::Time;
        break;
    case '@':
        def.type = FieldType::Timestamp;
        break;
    case 'L':
        def.type = FieldType::Logical;
        break;
    case 'M':
        def.type = FieldType::Memo;
        break;
    case 'F':
        def.type = FieldType::FormattedMemo;
        break;
    case 'B':
        def.type = FieldType::Binary;
        break;
    default:
        return std::nullopt;
    }
    return def;
}

std::string FieldDef::typeSpec() const
{
    switch (type) {
    case FieldType::Alpha:
        return "A" + std::to_string(width);
    case FieldType::Number:
        return "N";
    case FieldType::Money:
        return "$";
    case FieldType::Short:
        return "S";
    case FieldType::Long:
        return "I";
    case FieldType::AutoIncrement:
        return "+";
    case FieldType::Date:
        return "D";
    case FieldType::Time:
        return "T";
    case FieldType::Timestamp:
        return "@";
    case FieldType::Logical:
        return "L";
    case FieldType::Memo:
        return "M";
    case FieldType::FormattedMemo:
        return "F";
    case FieldType::Binary:
        return "B";
    }
    return "?";
}

std::optional<std::size_t> TableSchema::indexOf(std::string_view name) const
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name == name)
            return i;
    }
    // The second pass runs only when no name matches exactly: with fields "ID" and "id", looking
    // up "id" gives 1, while "Id" gives 0, the first match.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (equalsIgnoreCase(fields[i].name, name))
            return i;
    }
    return std::nullopt;
}

} // namespace host::data
