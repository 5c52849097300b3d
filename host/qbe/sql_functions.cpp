// velta_fold, velta_soundex, velta_round15, velta_sum and velta_avg, and their "per
// TABLE" forms velta_sum_per, velta_avg_per and velta_count_per, registered on the
// connection that runs a query.
#include "host/qbe/sql_functions.h"

#include "host/base/text_fold.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_set>

namespace host::qbe {

using data::Value;

namespace {

/// A sum that loses nothing to the order of its terms: whole numbers add exactly while
/// they fit, decimals with Neumaier's compensation.
class CompensatedSum final : public data::sql::Aggregate {
public:
    explicit CompensatedSum(bool average)
        : m_average(average)
    {
    }

    void step(const std::vector<Value>& args) override
    {
        const Value& value = args.at(0);
        if (value.kind() == Value::Kind::Integer) {
            ++m_count;
            int64_t sum = 0;
            if (m_whole && !__builtin_add_overflow(m_integer, value.integer(), &sum)) {
                m_integer = sum;
                return;
            }
            add(static_cast<double>(value.integer()));
        } else if (value.kind() == Value::Kind::Number) {
            ++m_count;
            add(value.number());
        }
    }

    Value result() override
    {
        if (m_count == 0)
            return Value();
        if (m_whole && !m_average)
            return Value(m_integer);
        const double sum = static_cast<double>(m_integer) + m_sum + m_compensation;
        return Value(m_average ? sum / static_cast<double>(m_count) : sum);
    }

private:
    void add(double term)
    {
        if (m_whole) {
            m_whole = false;
            addDecimal(static_cast<double>(m_integer));
            m_integer = 0;
        }
        addDecimal(term);
    }

    void addDecimal(double term)
    {
        const double sum = m_sum + term;
        m_compensation
            += std::fabs(m_sum) >= std::fabs(term) ? (m_sum - sum) + term : (term - sum) + m_sum;
        m_sum = sum;
    }

    bool m_average;
    bool m_whole = true; // every term so far a whole number, summed in m_integer
    int64_t m_count = 0;
    int64_t m_integer = 0;
    double m_sum = 0;
    double m_compensation = 0;
};

/// The values of a count that counts every one.
class ValueCount final : public data::sql::Aggregate {
public:
    void step(const std::vector<Value>& args) override
    {
        if (!args.at(0).isBlank())
            ++m_count;
    }
    Value result() override { return Value(m_count); }

private:
    int64_t m_count = 0;
};

/// An aggregate over the rows of one table however often a join repeats them: the first
/// argument is the row, and each row's value goes into `inner` the first time only.
class OncePerRow final : public data::sql::Aggregate {
public:
    explicit OncePerRow(std::unique_ptr<data::sql::Aggregate> inner)
        : m_inner(std::move(inner))
    {
    }

    void step(const std::vector<Value>& args) override
    {
        const Value& row = args.at(0);
        if (!row.isBlank() && m_seen.insert(row.integer()).second)
            m_inner->step({args.at(1)});
    }
    Value result() override { return m_inner->result(); }

private:
    std::unique_ptr<data::sql::Aggregate> m_inner;
    std::unordered_set<int64_t> m_seen;
};

} // namespace

data::Status registerSqlFunctions(data::sql::FunctionHost& engine)
{
    if (data::Status fold = engine.createFunction("velta_fold", 1,
            [](const std::vector<Value>& args) {
                const Value& value = args.at(0);
                return value.kind() == Value::Kind::Text ? Value(foldCase(value.text())) : value;
            });
        !fold.ok())
        return fold;
    if (data::Status sound = engine.createFunction("velta_soundex", 1,
            [](const std::vector<Value>& args) {
                const Value& value = args.at(0);
                if (value.kind() != Value::Kind::Text)
                    return Value();
                std::string code = soundex(value.text());
                return code.empty() ? Value() : Value(std::move(code));
            });
        !sound.ok())
        return sound;
    // Sums and products of decimals typed into fields carry the binary fractions'
    // errors (190.09999999999997); 15 significant digits are what a double holds exactly.
    if (data::Status round = engine.createFunction("velta_round15", 1,
            [](const std::vector<Value>& args) {
                const Value& value = args.at(0);
                if (value.kind() != Value::Kind::Number || !std::isfinite(value.number()))
                    return value;
                char text[40];
                std::snprintf(text, sizeof text, "%.15g", value.number());
                return Value(std::strtod(text, nullptr));
            });
        !round.ok())
        return round;
    if (data::Status sum = engine.createAggregate(
            "velta_sum", 1, [] { return std::make_unique<CompensatedSum>(false); });
        !sum.ok())
        return sum;
    if (data::Status average = engine.createAggregate(
            "velta_avg", 1, [] { return std::make_unique<CompensatedSum>(true); });
        !average.ok())
        return average;
    // "calc sum per TABLE": each of that table's rows once, as an aggregate before the join.
    if (data::Status sum = engine.createAggregate("velta_sum_per", 2,
            [] { return std::make_unique<OncePerRow>(std::make_unique<CompensatedSum>(false)); });
        !sum.ok())
        return sum;
    if (data::Status average = engine.createAggregate("velta_avg_per", 2,
            [] { return std::make_unique<OncePerRow>(std::make_unique<CompensatedSum>(true)); });
        !average.ok())
        return average;
    return engine.createAggregate("velta_count_per", 2,
        [] { return std::make_unique<OncePerRow>(std::make_unique<ValueCount>()); });
}

} // namespace host::qbe
