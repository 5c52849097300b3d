// Paging a report over a table of a million rows: opening the pages and reading one
// page in the middle, as the preview does when it shows it.
#include "host/data/sql.h"
#include "host/data/table_format.h"
#include "host/report/report.h"
#include "host/report/report_pages.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace sql = host::data::sql;
using host::data::Value;

constexpr int64_t Rows = 1000000;

/// A directory with ROWS.DB (a million rows) and the layout PAGES.VRL, made once.
struct Fixture {
    Fixture()
    {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "velta-report-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        std::string error;
        auto connection = sql::Connection::open(root / "ROWS.DB", sql::OpenMode::Create, error);
        host::data::TableSchema schema;
        schema.fields = {*host::data::FieldDef::make("Number", "I"),
            *host::data::FieldDef::make("Label", "A20"),
            *host::data::FieldDef::make("Amount", "N")};
        if (!connection || !host::data::format::writeSchema(*connection, "main", schema, error)
            || !connection->exec("PRAGMA synchronous = OFF; BEGIN"))
            std::abort();
        auto insert = connection->prepare("INSERT INTO data VALUES(?, ?, ?, ?)");
        for (int64_t i = 1; i <= Rows; ++i) {
            insert->reset();
            insert->bind(1, Value(i));
            insert->bind(2, Value("row " + std::to_string(i)));
            insert->bind(3, Value(static_cast<double>(i) / 4));
            insert->bind(4, Value(i * host::data::format::PositionStep));
            insert->step();
        }
        insert.reset();
        if (!connection->exec("COMMIT"))
            std::abort();
        std::ofstream(root / "PAGES.VRL") << "velta-report 1\nobject GTF tableframe\n"
                                             "    TableName \"ROWS.DB\"\nobject GTFHeader band\n"
                                             "    of GTF\n";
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

void openPages(benchmark::State& state)
{
    const std::filesystem::path root = fixture().root;
    for (auto _ : state) {
        host::data::Session session(host::data::Aliases {root, root, root});
        host::report::Report report(session, nullptr);
        if (!report.load(":VELTA:PAGES"))
            state.SkipWithError("layout");
        host::report::ReportPages pages(report);
        if (!pages.open())
            state.SkipWithError("open");
        benchmark::DoNotOptimize(pages.pageCount());
    }
}
BENCHMARK(openPages)->Unit(benchmark::kMillisecond);

void readMiddlePage(benchmark::State& state)
{
    host::report::Report report(*fixture().session, nullptr);
    if (!report.load(":VELTA:PAGES"))
        state.SkipWithError("layout");
    host::report::ReportPages pages(report);
    if (!pages.open())
        state.SkipWithError("open");
    std::vector<std::vector<Value>> rows;
    const int64_t middle = pages.pageCount() / 2;
    for (auto _ : state) {
        if (!pages.rows(middle, rows))
            state.SkipWithError("rows");
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(readMiddlePage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
