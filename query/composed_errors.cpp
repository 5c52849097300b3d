// Composed texts' refusals told by table and field: the field block that holds the
// error's line, and for a link between fields of two kinds the block where its element
// stands first. Every block of a composed text is a header line ":WORK:TABLE | FIELD | "
// and a line of its one cell.
#include "query/composed_errors.h"

#include "host/data/table.h"

#include <optional>
#include <vector>

namespace query {

namespace {

struct Block {
    std::string table, field;
};

/// The block whose header is on `line` or the one before it.
std::optional<Block> blockAt(std::string_view text, int line)
{
    std::vector<std::string_view> lines;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = text.find('\n', start);
        std::string_view one
            = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!one.empty() && one.back() == '\r')
            one.remove_suffix(1);
        lines.push_back(one);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    constexpr std::string_view Work = ":WORK:", Bar = " | ";
    for (int at = line; at >= 1 && at > line - 2; --at) {
        if (static_cast<size_t>(at) > lines.size())
            continue;
        const std::string_view header = lines[static_cast<size_t>(at - 1)];
        const size_t bar = header.find(Bar);
        const size_t next
            = bar == std::string_view::npos ? bar : header.find(Bar, bar + Bar.size());
        if (header.substr(0, Work.size()) != Work || next == std::string_view::npos)
            continue;
        return Block {std::string(header.substr(Work.size(), bar - Work.size())),
            std::string(header.substr(bar + Bar.size(), next - bar - Bar.size()))};
    }
    return std::nullopt;
}

/// "GEODETIC.DB ellipsoid_code (I)": the field with its type, where its table has it.
std::string fieldWithType(host::data::Session& session, const Block& block)
{
    std::string out = block.table + " " + block.field;
    host::data::Table table(session);
    if (!table.attach(":WORK:" + block.table))
        return out;
    for (const auto& field : table.schema().fields) {
        if (field.name == block.field)
            return out + " (" + field.typeSpec() + ")";
    }
    return out;
}

} // namespace

std::string composedError(
    host::data::Session& session, std::string_view text, const host::qbe::QueryError& error)
{
    std::string reason = error.reason(); // not const: returned by moving
    const auto here = blockAt(text, error.line);
    if (!here)
        return reason;
    if (const auto other = blockAt(text, error.otherLine);
        other && error.code == host::qbe::ErrorCode::TypeMismatch) {
        return fieldWithType(session, *other) + " is joined to " + fieldWithType(session, *here)
            + ": link fields of one kind, or re-import with --type";
    }
    if (reason.find("\"" + here->field + "\"") != std::string::npos)
        return reason;
    return here->table + " " + here->field + ": " + reason;
}

} // namespace query
