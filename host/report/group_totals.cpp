// Ordering rows into their groups and adding up each group.
#include "host/report/group_totals.h"

#include "host/base/text.h"
#include "host/report/table_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <optional>

namespace host::report {

namespace {

using data::FieldType;
using data::Value;

/// Number and money fields; integers are mostly keys and counts, whose sum says nothing.
bool isSummable(FieldType type)
{
    return type == FieldType::Number || type == FieldType::Money;
}

/// A text that two values share exactly when they are equal.
std::string keyOf(const Value& value)
{
    // A blank becomes a single NUL, which no other key can match because those begin with the
    // number of the kind. All blanks of a field therefore fall into one group.
    if (value.isBlank())
        return std::string(1, '\0');
    // The kind goes in front so that values of different kinds that display alike, such as a text
    // 12 and a number 12, stay in separate groups.
    return std::to_string(static_cast<int>(value.kind())) + ':' + value.display();
}

/// Sums of the summed fields over rows, the rest blank.
struct Totals {
    std::vector<long double> sums; // wider than the values, so that rounding errors don't pile up
    int64_t rows = 0;

    void add(const std::vector<Value>& row, const std::vector<bool>& summed)
    {
        // Sizes the sums on the first row after a start or a reset; on later rows of the same
        // width it changes nothing.
        sums.resize(row.size(), 0);
        for (std::size_t c = 0; c < row.size(); ++c) {
            // A blank adds nothing to its sum, yet its row still counts: 10, blank and 5 give a
            // sum of 15 over 3 rows.
            if (summed[c] && !row[c].isBlank())
                sums[c] += row[c].number();
        }
        ++rows;
    }
};

} // namespace

double roundedSum(long double sum)
{
    char text[48];
    // Printing to 15 digits and reading the text back drops the noise of binary fractions:
    // 0.30000000000000004 comes back as 0.3. Sign, digits, point and exponent fit well within the
    // buffer.
    std::snprintf(text, sizeof text, "%.15Lg", sum);
    return std::strtod(text, nullptr);
}

// Works in three passes over rows held in memory: rank and sort them, walk them in that order
// writing the lines, then fill in the row counts of the headers. The old lines go first, so a
// failed build leaves none behind.
bool GroupedRows::build(
    data::TCursor& cursor, const std::vector<std::string>& groupBy, std::string& error)
{
    m_fields = cursor.schema().fields;
    m_groups.clear();
    m_lines.clear();
    for (const auto& name : groupBy) {
        const auto found = std::find_if(m_fields.begin(), m_fields.end(),
            [&](const data::FieldDef& field) { return host::equalsIgnoreCase(field.name, name); });
        if (found == m_fields.end()) {
            error = "the answer has no field " + name + " to group by";
            return false;
        }
        m_groups.push_back(static_cast<std::size_t>(found - m_fields.begin()));
    }
    m_summed.assign(m_fields.size(), false);
    for (std::size_t c = 0; c < m_fields.size(); ++c) {
        // A group field is kept out of the sums even when it is a number, because its column in a
        // subtotal line already holds the group's value, which a sum would overwrite.
        m_summed[c] = isSummable(m_fields[c].type)
            && std::find(m_groups.begin(), m_groups.end(), c) == m_groups.end();
    }

    // Each row's rank at each level: where the first row of its group (its values down
    // to that level) came. Ordering by the ranks keeps groups in the order they came.
    std::vector<std::vector<Value>> rows;
    std::vector<std::vector<std::size_t>> ranks;
    std::map<std::string, std::size_t> firstRow;
    const bool read = forEachRow(cursor, [&](const std::vector<Value>& row) {
        std::vector<std::size_t> rank;
        std::string prefix;
        for (const std::size_t g : m_groups) {
            // The key grows level by level, so a city of the same name in two countries makes two
            // groups. The separator marks where one value ends and the next begins.
            prefix += keyOf(row[g]) + '\x1f';
            // emplace keeps the entry of a key seen before, so a group's rank stays the index of
            // its first row; the row must be stored only after this. USA/Seattle,
            // Canada/Vancouver, USA/Portland, USA/Seattle get the ranks {0,0}, {1,1}, {0,2}, {0,0}
            // and sort as rows 0, 3, 2, 1.
            rank.push_back(firstRow.emplace(prefix, rows.size()).first->second);
        }
        rows.push_back(row);
        ranks.push_back(std::move(rank));
        return true;
    });
    if (!read) {
        error = cursor.status().message();
        return false;
    }
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t {0});
    // Ranks compare from the outermost level inwards. The sort has to be stable: rows of one
    // innermost group have equal ranks and keep the order they were read in. Without group fields
    // nothing moves.
    std::stable_sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return ranks[a] < ranks[b]; });

    const int depth = levels();
    // Running totals of the group now open at each level, with the outermost at index 0.
    std::vector<Totals> open(static_cast<std::size_t>(depth));
    Totals grand;
    const auto groupValues = [&](const std::vector<Value>& row, int level) {
        std::vector<Value> values(m_fields.size());
        for (int d = 0; d < level; ++d)
            values[m_groups[static_cast<std::size_t>(d)]]
                = row[m_groups[static_cast<std::size_t>(d)]];
        return values;
    };
    const auto closeGroup = [&](const std::vector<Value>& last, int level) {
        // A group is closed only after at least one row was added to it, so its sums have an entry
        // for each field here.
        Totals& totals = open[static_cast<std::size_t>(level - 1)];
        GroupLine line {GroupLine::Kind::Subtotal, level, groupValues(last, level), totals.rows};
        for (std::size_t c = 0; c < m_fields.size(); ++c) {
            if (m_summed[c])
                line.values[c] = Value(roundedSum(totals.sums[c]));
        }
        m_lines.push_back(std::move(line));
        // Starts the next group of this level from zero.
        totals = {};
    };
    std::optional<std::size_t> previous;
    for (const std::size_t index : order) {
        const auto& row = rows[index];
        // The outermost level whose group changes here (0-based; depth: none).
        int changed = previous ? depth : 0;
        // The first level that differs decides, since a change there also ends every group inside
        // it: the inner ranks were made from keys that contain the outer values.
        for (int d = 0; previous && d < depth; ++d) {
            if (ranks[index][static_cast<std::size_t>(d)]
                != ranks[*previous][static_cast<std::size_t>(d)]) {
                changed = d;
                break;
            }
        }
        // Groups close from the innermost outwards and open from the outermost inwards, so that
        // they nest. With country and city, a new country closes levels 2 and 1 and opens 1 and 2,
        // while a new city alone closes and opens level 2.
        for (int d = depth; previous && d > changed; --d)
            closeGroup(rows[*previous], d);
        for (int d = changed; d < depth; ++d)
            m_lines.push_back({GroupLine::Kind::Header, d + 1, groupValues(row, d + 1), 0});
        m_lines.push_back({GroupLine::Kind::Detail, depth + 1, row, 1});
        // Each row goes into the totals of all levels directly, so an outer sum is never built
        // from inner sums that were already rounded.
        for (auto& totals : open)
            totals.add(row, m_summed);
        grand.add(row, m_summed);
        previous = index;
    }
    // No following row closes the last groups, so they are closed here. An empty table has no
    // previous row and skips this.
    for (int d = depth; previous && d > 0; --d)
        closeGroup(rows[*previous], d);
    // A header says how many rows its group holds, which its subtotal knows.
    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == GroupLine::Kind::Header) {
            // Headers and subtotals pair up like brackets, so the header on top of the stack is
            // the one the next subtotal belongs to.
            pending.push_back(i);
        } else if (m_lines[i].kind == GroupLine::Kind::Subtotal) {
            m_lines[pending.back()].rows = m_lines[i].rows;
            pending.pop_back();
        }
    }
    GroupLine total {
        GroupLine::Kind::GrandTotal, 0, std::vector<Value>(m_fields.size()), grand.rows};
    // Without rows the sums are still empty; this gives each summed field a zero to show.
    grand.sums.resize(m_fields.size(), 0);
    for (std::size_t c = 0; c < m_fields.size(); ++c) {
        if (m_summed[c])
            total.values[c] = Value(roundedSum(grand.sums[c]));
    }
    m_lines.push_back(std::move(total));
    return true;
}

std::string GroupedRows::groupName(const GroupLine& line) const
{
    std::string name;
    // The second bound matters for a detail line, whose level is one more than the number of group
    // fields.
    for (int d = 0; d < line.level && d < levels(); ++d) {
        const Value& value = line.values[m_groups[static_cast<std::size_t>(d)]];
        name += (d == 0 ? "" : ", ") + (value.isBlank() ? std::string("(blank)") : value.display());
    }
    return name;
}

std::string GroupedRows::totalLabel(const GroupLine& line) const
{
    const std::string rows = std::to_string(line.rows) + (line.rows == 1 ? " row" : " rows");
    if (line.kind == GroupLine::Kind::GrandTotal)
        return "Grand total: " + rows;
    return "Total " + groupName(line) + ": " + rows;
}

} // namespace host::report
