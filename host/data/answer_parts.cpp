// An answer found in parts side by side: where the table read first is large enough, its
// rows are split into ranges of rowids, each range's rows found and sorted on a worker
// connection of its own, and the sorted runs merged in answer order into the answer.
#include "host/data/answer_sql_internal.h"
#include "host/data/file/answer_runs.h"
#include "host/data/file/directory_lock.h"
#include "host/data/file/sqlite_connection.h"
#include "host/data/file/table_format.h"
#include "host/data/query_storage.h"
#include "host/data/storage.h"

#include <algorithm>
#include <optional>

namespace host::data {

namespace {

Status notInParts(std::string why)
{
    return Status(StatusCode::NotHere, std::move(why));
}

/// The sample that tells what share of the rows of a query of one table its answer keeps:
/// this many runs of this many rowids, spread evenly over the table.
constexpr uint64_t SampleRuns = 16, SampleRun = 512;

/// The schema of a table's rows as the planner's targets name them ("s1"."data").
std::string schemaOf(const std::string& table)
{
    return table.substr(0, table.find('.'));
}

/// True when the order takes in every column of the answer once, so that rows equal in
/// it are equal in every column.
bool ordersEveryColumn(const AnswerWriter::Answer& answer)
{
    std::vector<bool> taken(answer.rows.columns.size(), false);
    for (const AnswerWriter::SortColumn& sort : answer.order) {
        if (sort.column >= taken.size() || taken[sort.column])
            return false;
        taken[sort.column] = true;
    }
    return std::all_of(taken.begin(), taken.end(), [](bool column) { return column; });
}

/// `target` narrowed to the rows of table `table` whose rowids are `low + from` to
/// `low + to`, the found rows counted by `counter`.
PlanTarget rowidRange(const PlanTarget& target, std::string_view counter, std::size_t table,
    int64_t low, uint64_t from, uint64_t to)
{
    return {target.dialect, target.tables, counter,
        PlanTarget::RowidRange {
            table, low + static_cast<int64_t>(from), low + static_cast<int64_t>(to)},
        target.keySets};
}

/// True when the rows the answer finds in the sample of SampleRuns runs of rowids spread
/// over `low` to `low + span` of table `table` are more than one in `share`.
StatusOr<bool> keepsMoreThan(sql::SqliteConnection& connection,
    const AnswerWriter::AnswerPlanner& plan, const PlanTarget& target, std::size_t table,
    int64_t low, uint64_t span, uint64_t share)
{
    uint64_t sampled = 0, found = 0;
    for (uint64_t run = 0; run < SampleRuns; ++run) {
        const uint64_t from = span / SampleRuns * run;
        const uint64_t to = std::min(span, from + SampleRun - 1);
        // Without the counter of found rows: the sample's rows are no answer's.
        auto planned = plan(rowidRange(target, {}, table, low, from, to));
        if (!planned.ok())
            return planned.status();
        auto counted = connection.prepare("SELECT count(*) FROM (" + planned->rows.select + ")");
        if (!counted.ok())
            return counted.status();
        for (std::size_t i = 0; i < planned->rows.parameters.size(); ++i) {
            if (Status bound
                = (*counted)->bind(static_cast<int>(i + 1), planned->rows.parameters[i]);
                !bound.ok())
                return bound;
        }
        if ((*counted)->step() != sql::Statement::Step::Row)
            return (*counted)->status();
        found += static_cast<uint64_t>((*counted)->column(0).integer());
        sampled += to - from + 1;
    }
    return found * share > sampled;
}

} // namespace

Status AnswerWriter::planParts(const AnswerPlanner& plan, const PlanTarget& target,
    const Answer& answer, std::vector<Answer>& parts)
{
    const QueryWorkers& workers = m_session.queryWorkers();
    if (workers.most < 2)
        return notInParts("one worker");
    auto orderBy = answerOrderBy(answer);
    if (!orderBy.ok())
        return orderBy.status();
    auto loops = planLoops(
        *m_connection, answer.rows.select + *orderBy, answer.rows.parameters, answer.aliases);
    if (!loops.ok())
        return loops.status();
    if (loops->empty() || !loops->front().whole)
        return notInParts("no table read whole");
    const std::size_t table = loops->front().table;
    m_seldomLookedUp.clear();
    for (const PlanTarget::KeySet& known : target.keySets)
        m_seldomLookedUp.insert(schemaOf(target.tables.at(known.table)));
    m_seldomLookedUp.insert(schemaOf(target.tables.at(table)));
    auto bounds = rowidBounds(*m_connection, target.tables.at(table));
    if (!bounds.ok())
        return bounds.status();
    if (!*bounds)
        return notInParts("no rows");
    const auto [low, high] = **bounds;
    // Rowids run from low to high with few gaps: the span stands for the rows.
    const auto span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
    const auto rowsEach = static_cast<uint64_t>(std::max<int64_t>(workers.rowsEach, 1));
    const uint64_t count = std::min<uint64_t>(workers.most, span / rowsEach + 1);
    if (count < 2)
        return notInParts("too few rows");
    if (loops->size() == 1 && workers.wholeShare > 0) {
        auto large
            = keepsMoreThan(*m_connection, plan, target, table, low, span, workers.wholeShare);
        if (!large.ok())
            return large.status();
        if (*large)
            return notInParts("a large share of the table");
    }
    const uint64_t width = span / count + 1;
    for (uint64_t part = 0; part < count; ++part) {
        const uint64_t from = part * width;
        const uint64_t to = std::min(span, from + width - 1);
        auto planned = plan(rowidRange(target, target.foundRowCounter, table, low, from, to));
        if (!planned.ok())
            return planned.status();
        parts.push_back(std::move(*planned));
    }
    return {};
}

Status AnswerWriter::setUpWorker(sql::SqliteConnection& connection, bool mapLookedUp) const
{
    for (const FunctionMaker& make : m_functions) {
        if (Status made = make(connection); !made.ok())
            return made;
    }
    if (WorkProgress* counted = m_progress) {
        if (Status made = connection.createCounter(
                std::string(FoundRowCounter), [counted] { counted->addFoundRow(); });
            !made.ok())
            return made;
    }
    // A worker's sort spills to a file past a few megabytes rather than grow. The tables a
    // join looks rows up in are mapped, which spares a read of a page for every look; the
    // table read first is read once, in order, and those whose values are known are
    // looked in seldom: neither gains from it.
    std::string pragmas = "PRAGMA temp_store = FILE; PRAGMA cache_size = -8192;";
    if (mapLookedUp && m_sources.size() > 1) {
        for (const file::AttachedFile& attached : m_attached) {
            if (attached.schema == Copies || !m_seldomLookedUp.contains(attached.schema))
                pragmas += "PRAGMA " + attached.schema + ".mmap_size = 1073741824;";
        }
    }
    return connection.exec(pragmas);
}

Status AnswerWriter::insertInParts(
    const AnswerPlanner& plan, const PlanTarget& target, const Answer& answer)
{
    if (!answer.inParts || !ordersEveryColumn(answer))
        return notInParts("not in parts");
    std::vector<Answer> planned;
    if (Status split = planParts(plan, target, answer, planned); !split.ok())
        return split;
    std::vector<file::PartRows> parts;
    for (const Answer& part : planned) {
        auto orderBy = answerOrderBy(part);
        if (!orderBy.ok())
            return orderBy.status();
        parts.push_back({part.rows.select + *orderBy, part.rows.parameters});
    }
    // The read locks held here from before the first worker starts to the end keep every
    // writer out: the parts read the tables as they are at one moment.
    sql::Transaction transaction(*m_connection, sql::Transaction::Kind::Deferred);
    if (!transaction.active())
        return transaction.status();
    for (const file::AttachedFile& attached : m_attached) {
        if (Status held = m_connection->exec("SELECT 1 FROM " + attached.schema + ".sqlite_master");
            !held.ok())
            return held;
    }
    auto runs = file::startRuns(
        m_attached, parts, [this](sql::SqliteConnection& c) { return setUpWorker(c, true); },
        m_session.busyTimeoutMs() * 2, *m_inWork);
    m_moves.clear();
    if (!runs.ok())
        return runs.status();
    const auto leave = [&] {
        for (file::SortedRun& run : *runs)
            m_inWork->remove(*run.connection);
        runs->clear();
    };
    if (auto orderBy = answerOrderBy(answer); orderBy.ok() && m_statement.empty())
        m_statement = answerInsert(answer) + " " + answer.rows.select + *orderBy;
    if (Status made = startAnswer(answer.schema); !made.ok()) {
        leave();
        return made;
    }
    auto insert = BatchedInsert::prepare(*m_connection, answer);
    if (!insert.ok()) {
        leave();
        return insert.status();
    }
    std::vector<file::RunMerge::Column> order;
    for (const SortColumn& sort : answer.order)
        order.push_back({static_cast<int>(sort.column), sort.descending});
    file::RunMerge merge(*runs, std::move(order), answer.distinct);
    Status inserted;
    while (const sql::Statement* row = merge.next()) {
        inserted = m_rows ? passRow(answer.schema.fields, *row) : Status();
        if (inserted.ok())
            inserted = insert->add(*row, m_progress);
        if (!inserted.ok())
            break;
    }
    if (inserted.ok() && merge.status().ok())
        inserted = insert->finish(m_progress);
    leave();
    if (!inserted.ok())
        return inserted;
    if (!merge.status().ok())
        return merge.status();
    const TableSchema schema {answer.schema.fields, {}};
    if (Status counted = format::writeStatistics(
            *m_connection, "main", format::newLayout(schema), schema, insert->written());
        !counted.ok())
        return counted;
    return transaction.commit();
}

} // namespace host::data
