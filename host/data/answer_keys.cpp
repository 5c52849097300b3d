// Joins that spare their look-ups: where the plan looks rows up in a table by a field that
// joins it, and the table's own conditions keep few of its rows, the values those rows
// hold in the field are learnt first (side by side, as the parts of an answer are found),
// and the answer is planned again with a test of them on the rows joined to it, so that
// a row with none of them is dropped before the look-up.
#include "host/data/answer_sql_internal.h"
#include "host/data/file/answer_runs.h"
#include "host/data/file/sqlite_connection.h"
#include "host/data/query_storage.h"

#include <algorithm>

namespace host::data {

namespace {

/// The values a field holds, as one bit each over their span.
class KnownValues {
public:
    /// Nullopt where the span is too wide for the bits to pay.
    static std::optional<KnownValues> of(const std::vector<int64_t>& values)
    {
        constexpr uint64_t WidestSpan = uint64_t {1} << 28; // 32 MB of bits
        KnownValues known;
        if (values.empty())
            return known;
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        const uint64_t span = static_cast<uint64_t>(*high) - static_cast<uint64_t>(*low);
        if (span >= WidestSpan)
            return std::nullopt;
        known.m_low = *low;
        known.m_bits.assign(span / 64 + 1, 0);
        for (int64_t value : values) {
            const uint64_t at = static_cast<uint64_t>(value) - static_cast<uint64_t>(*low);
            known.m_bits[at / 64] |= uint64_t {1} << (at % 64);
        }
        return known;
    }

    bool has(int64_t value) const
    {
        const uint64_t at = static_cast<uint64_t>(value) - static_cast<uint64_t>(m_low);
        return at / 64 < m_bits.size() && (m_bits[at / 64] >> (at % 64) & 1) != 0;
    }

private:
    int64_t m_low = 0;
    std::vector<uint64_t> m_bits;
};

} // namespace

Status AnswerWriter::knowKeys(const AnswerPlanner& plan, PlanTarget& target, Answer& answer)
{
    const QueryWorkers& workers = m_session.queryWorkers();
    if (answer.keyValues.empty())
        return {};
    auto orderBy = answerOrderBy(answer);
    if (!orderBy.ok())
        return orderBy.status();
    auto loops = planLoops(
        *m_connection, answer.rows.select + *orderBy, answer.rows.parameters, answer.aliases);
    if (!loops.ok())
        return loops.status();
    if (loops->size() < 2)
        return {};
    const auto rowsOf = [this, &target](std::size_t table) -> StatusOr<uint64_t> {
        auto bounds = rowidBounds(*m_connection, target.tables.at(table));
        if (!bounds.ok())
            return bounds.status();
        return *bounds ? static_cast<uint64_t>((*bounds)->second - (*bounds)->first) + 1 : 0;
    };
    auto outer = rowsOf(loops->front().table);
    if (!outer.ok())
        return outer.status();
    const auto rowsEach = static_cast<uint64_t>(std::max<int64_t>(workers.rowsEach, 1));
    auto sets = std::make_shared<std::vector<KnownValues>>();
    std::vector<PlanTarget::KeySet> keySets;
    for (const Answer::KeyValues& key : answer.keyValues) {
        // Worth it where the table looked in is large, and the rows that look in it are
        // at least a good part as many: learning its values reads it once.
        const auto position = [&](std::size_t table) {
            return std::find_if(loops->begin(), loops->end(), [table](const PlanLoop& loop) {
                return loop.table == table;
            }) - loops->begin();
        };
        const bool lookedUp = std::any_of(key.joined.begin(), key.joined.end(),
            [&](std::size_t other) { return position(other) < position(key.table); });
        if (!lookedUp)
            continue;
        auto rows = rowsOf(key.table);
        if (!rows.ok())
            return rows.status();
        if (*rows < rowsEach || *outer * 4 < *rows)
            continue;
        auto bounds = rowidBounds(*m_connection, target.tables.at(key.table));
        if (!bounds.ok())
            return bounds.status();
        const auto [low, high] = **bounds;
        const uint64_t span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
        const uint64_t count = std::clamp<uint64_t>(span / rowsEach + 1, 1, workers.most);
        const uint64_t width = span / count + 1;
        std::vector<file::PartRows> parts;
        for (uint64_t part = 0; part < count; ++part) {
            file::PartRows rowsOfPart {key.rows.select, key.rows.parameters};
            // The last two parameters are the range of rowids.
            const std::size_t last = rowsOfPart.parameters.size() - 1;
            rowsOfPart.parameters[last - 1] = Value(low + static_cast<int64_t>(part * width));
            rowsOfPart.parameters[last]
                = Value(low + static_cast<int64_t>(std::min(span, part * width + width - 1)));
            parts.push_back(std::move(rowsOfPart));
        }
        auto values = file::collectWholeNumbers(
            m_attached, parts, [this](sql::SqliteConnection& c) { return setUpWorker(c, false); },
            m_session.busyTimeoutMs() * 2, *m_inWork);
        if (!values.ok())
            return values.status();
        // A test that keeps most rows costs more than the look-ups it spares.
        if (values->size() * 2 > *rows)
            continue;
        auto known = KnownValues::of(*values);
        if (!known)
            continue;
        keySets.push_back({key.table, key.field, static_cast<int>(sets->size())});
        sets->push_back(std::move(*known));
    }
    if (keySets.empty())
        return {};
    // KeyTest(set, value): 0 when `value` is surely none of the values of set `set`; a
    // value that is no whole number is left to the join's own comparison. Every engine
    // here is SQLite.
    FunctionMaker make = [sets](sql::FunctionHost& host) {
        return dynamic_cast<sql::SqliteConnection&>(host).createWholeNumberTest(
            std::string(KeyTest), [sets](int64_t set, int64_t value) {
                return set < 0 || static_cast<std::size_t>(set) >= sets->size()
                    || (*sets)[static_cast<std::size_t>(set)].has(value);
            });
    };
    if (Status made = addFunctions(std::move(make)); !made.ok())
        return made;
    target.keySets = std::move(keySets);
    auto planned = plan(target);
    if (!planned.ok())
        return planned.status();
    answer = std::move(*planned);
    return {};
}

} // namespace host::data
