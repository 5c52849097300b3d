// The QBE engine's own work on a query text: reading it (parse, bind to the tables,
// plan), and a run into the answer table over small tables.
#include "host/data/sql.h"
#include "host/data/table_format.h"
#include "host/qbe/parser.h"
#include "host/qbe/query.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>

namespace {

namespace sql = host::data::sql;
using host::data::Value;

/// Tables T1 to T3 with a thousand rows each, made once.
struct Fixture {
    Fixture()
    {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "velta-qbe-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        for (const char* name : {"T1.DB", "T2.DB", "T3.DB"}) {
            std::string error;
            auto connection = sql::Connection::open(root / name, sql::OpenMode::Create, error);
            host::data::TableSchema schema;
            schema.fields = {*host::data::FieldDef::make("a", "A10"),
                *host::data::FieldDef::make("b", "A10"), *host::data::FieldDef::make("n", "N")};
            if (!connection || !host::data::format::writeSchema(*connection, "main", schema, error)
                || !connection->exec("BEGIN"))
                std::abort();
            auto insert = connection->prepare("INSERT INTO data VALUES(?, ?, ?, ?)");
            for (int i = 1; i <= 1000; ++i) {
                insert->reset();
                insert->bind(1, Value("a" + std::to_string(i % 100)));
                insert->bind(2, Value("b" + std::to_string(i)));
                insert->bind(3, Value(static_cast<double>(i)));
                insert->bind(4, Value(int64_t(i) * host::data::format::PositionStep));
                insert->step();
            }
            insert.reset();
            if (!connection->exec("COMMIT"))
                std::abort();
        }
        session = std::make_unique<host::data::Session>(host::data::Aliases {root, root, root});
    }
    ~Fixture()
    {
        session.reset();
        std::filesystem::remove_all(root);
    }
    std::filesystem::path root;
    std::unique_ptr<host::data::Session> session;
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

const std::string Text = "QUERY\r\n\r\n"
                         ":WORK:T1.DB | a | \r\n | check  _A1, a1.. | \r\n\r\n"
                         ":WORK:T1.DB | n | \r\n | check >500 or <10 | \r\n\r\n"
                         ":WORK:T2.DB | b | \r\n | check  _B2 | \r\n\r\n"
                         ":WORK:T3.DB | b | \r\n | check  _B2, not b9.. | \r\n\r\n"
                         ":WORK:T2.DB | a | \r\n | _A1 | \r\n\r\n"
                         "\r\nENDQUERY";

void parseText(benchmark::State& state)
{
    for (auto _ : state) {
        host::qbe::QueryText text;
        host::qbe::QueryError error;
        benchmark::DoNotOptimize(host::qbe::parseQueryText(Text, text, error));
    }
}
BENCHMARK(parseText);

void readText(benchmark::State& state)
{
    host::qbe::Query query(*fixture().session);
    for (auto _ : state) {
        if (!query.readFromString(Text))
            state.SkipWithError(query.errorMessage().c_str());
    }
}
BENCHMARK(readText)->Unit(benchmark::kMicrosecond);

void runText(benchmark::State& state)
{
    host::qbe::Query query(*fixture().session);
    if (!query.readFromString(Text))
        state.SkipWithError(query.errorMessage().c_str());
    for (auto _ : state) {
        if (!query.executeQBE(":PRIV:ANSWER.DB"))
            state.SkipWithError(query.errorMessage().c_str());
    }
}
BENCHMARK(runText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
