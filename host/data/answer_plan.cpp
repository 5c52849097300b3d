// What the answer's connection would do with a statement: the loops of its plan, read
// from EXPLAIN QUERY PLAN, and the span of a table's rowids.
#include "host/data/answer_sql_internal.h"
#include "host/data/file/sqlite_connection.h"

namespace host::data {

StatusOr<std::vector<PlanLoop>> planLoops(sql::SqliteConnection& connection,
    const std::string& select, const std::vector<Value>& parameters,
    const std::vector<std::string>& aliases)
{
    auto plan = connection.prepare("EXPLAIN QUERY PLAN " + select);
    if (!plan.ok())
        return plan.status();
    for (std::size_t i = 0; i < parameters.size(); ++i)
        (void)(*plan)->bind(static_cast<int>(i + 1), parameters[i]);
    std::vector<PlanLoop> loops;
    for (;;) {
        const sql::Statement::Step step = (*plan)->step();
        if (step == sql::Statement::Step::Error)
            return (*plan)->status();
        if (step == sql::Statement::Step::Done)
            return loops;
        // "SCAN t1", "SCAN t1 USING ...", "SEARCH t2 USING INTEGER PRIMARY KEY (rowid=?)"
        const Value detail = (*plan)->column(3);
        const std::string& text = detail.text();
        const bool scan = text.rfind("SCAN ", 0) == 0;
        if (!scan && text.rfind("SEARCH ", 0) != 0)
            continue;
        const std::string name = text.substr(
            text.find(' ') + 1, text.find(' ', text.find(' ') + 1) - text.find(' ') - 1);
        for (std::size_t table = 0; table < aliases.size(); ++table) {
            if (aliases[table] == name)
                loops.push_back({table, scan});
        }
    }
}

StatusOr<std::optional<std::pair<int64_t, int64_t>>> rowidBounds(
    sql::SqliteConnection& connection, const std::string& table)
{
    // Each bound a look at one end of the table: min() and max() together would read it all.
    auto bounds = connection.prepare("SELECT (SELECT min(_rowid_) FROM " + table
        + "), (SELECT max(_rowid_) FROM " + table + ")");
    if (!bounds.ok())
        return bounds.status();
    if ((*bounds)->step() != sql::Statement::Step::Row)
        return (*bounds)->status().ok()
            ? StatusOr<std::optional<std::pair<int64_t, int64_t>>>(std::nullopt)
            : (*bounds)->status();
    const Value low = (*bounds)->column(0), high = (*bounds)->column(1);
    if (low.kind() != Value::Kind::Integer || high.kind() != Value::Kind::Integer)
        return std::optional<std::pair<int64_t, int64_t>>();
    return std::optional(std::pair(low.integer(), high.integer()));
}

} // namespace host::data
