// Group totals of a report: the rows ordered by one or more group fields, a header line
// where a group starts, its detail rows, a subtotal line where it ends (the count of its
// rows and the sum of each number and money field) and a grand total at the end. The
// printed report, its PDF and the XLSX export lay these lines out each in its own way.
#pragma once

#include "host/data/cursor/tcursor.h"
#include "host/data/values/field.h"
#include "host/data/values/value.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host::report {

struct GroupLine {
    enum class Kind { Header, Detail, Subtotal, GrandTotal };
    Kind kind = Kind::Detail;
    /// Header and Subtotal: the group's depth (1 for the outermost); Detail: one more than
    /// the deepest group; GrandTotal: 0.
    int level = 0;
    /// In field order. Detail: the row. Header and Subtotal: the values of the group
    /// fields down to this level, the rest blank, and on a Subtotal (and the GrandTotal)
    /// the sums of the summed fields.
    std::vector<data::Value> values;
    int64_t rows = 0; // Header, Subtotal, GrandTotal: the rows of the group
};

class GroupedRows {
public:
    /// Reads every row of the cursor's table and groups them by `groupBy` (field names,
    /// outermost first; matched without case). Groups come in the order their first row
    /// comes. False, with the reason, when a field is missing or a row can't be read.
    [[nodiscard]] bool build(
        data::TCursor& cursor, const std::vector<std::string>& groupBy, std::string& error);

    const std::vector<data::FieldDef>& fields() const { return m_fields; }
    /// The group fields' indexes, outermost first.
    const std::vector<std::size_t>& groupFields() const { return m_groups; }
    /// True for the fields a subtotal sums: number and money fields that group nothing.
    bool isSummed(std::size_t field) const { return m_summed[field]; }
    const std::vector<GroupLine>& lines() const { return m_lines; }
    int levels() const { return static_cast<int>(m_groups.size()); }

    /// "USA", or "USA, Seattle" for the values down to `line.level`.
    std::string groupName(const GroupLine& line) const;
    /// "Total USA: 13 rows", "Grand total: 412 rows".
    std::string totalLabel(const GroupLine& line) const;

private:
    std::vector<data::FieldDef> m_fields;
    std::vector<std::size_t> m_groups;
    std::vector<bool> m_summed;
    std::vector<GroupLine> m_lines;
};

/// A sum as the report shows it: 15 significant digits, as calculated numbers keep.
double roundedSum(long double sum);

} // namespace host::report
