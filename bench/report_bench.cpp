// The report model on a table of a million rows: opening its pages (the table opened,
// a sample of rows read, the columns laid out) in a fresh session, the column layout
// alone on that sample, and what a page in the middle shows. The peer is the sqlite3
// shell reading as many rows of the same file in table order as the sample holds.
#include "bench/bench_tables.h"
#include "bench/peer.h"
#include "host/report/column_layout.h"
#include "host/report/report.h"
#include "host/report/report_pages.h"
#include "host/report/row_sample.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using host::data::Value;

constexpr int64_t Rows = 1000000;

/// A directory with ROWS.DB (a million rows) and the layout PAGES.VRL, made once.
struct Fixture {
    Fixture()
    {
        tables.build("ROWS.DB", {{"Number", "I"}, {"Label", "A20"}, {"Amount", "N"}, {"Day", "D"}},
            Rows, [](int64_t i) {
                // Row 3 becomes 3, "row 3", 0.75 and the fixed day. The labels grow with the row
                // number, so rows further down are wider than those at the top.
                return std::vector<Value> {Value(i), Value("row " + std::to_string(i)),
                    Value(static_cast<double>(i) / 4), Value("2024-01-01")};
            });
        // The stream is a temporary, closed at the end of this statement, so the layout is fully
        // on disk before a report loads it.
        std::ofstream(root / "PAGES.VRL") << "velta-report 1\nobject GTF tableframe\n"
                                             "    TableName \"ROWS.DB\"\nobject GTFHeader band\n"
                                             "    of GTF\n";
    }
    bench::BenchTables tables;
    // This reference and the next one point into `tables`, which must stay declared before them.
    const std::filesystem::path& root = tables.root();
    host::data::Session& session = tables.session();
    const host::report::FixedWidthMeasure measure;
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

// Collects times from openPages and sqliteShellSample. When a filter leaves either of them out, no
// ratio is printed.
bench::Comparison opening("report pages opened on a million rows, against the sqlite3 shell");

void openPages(benchmark::State& state)
{
    // Fetching the path also builds the fixture on first use, which keeps that work out of the
    // first measured iteration.
    const std::filesystem::path root = fixture().root;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // A new session each time, so nothing opened by an earlier iteration can be reused. All
        // its aliases name the fixture's directory, where both the table and PAGES.VRL lie.
        host::data::Session session(host::data::Aliases {root, root, root});
        host::report::Report report(session, nullptr);
        if (!report.load(":VELTA:PAGES"))
            state.SkipWithError("layout");
        host::report::ReportPages pages(report, fixture().measure);
        if (!pages.open())
            state.SkipWithError("open");
        // Asking for the page count is part of the measured work.
        benchmark::DoNotOptimize(pages.pageCount());
        // The time is taken before the pages, report and session are destroyed. The benchmark's
        // own figure includes that teardown, so it can be higher than the one in the comparison.
        opening.ours(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(openPages)->Unit(benchmark::kMillisecond);

void sqliteShellSample(benchmark::State& state)
{
    host::data::TCursor cursor(fixture().session);
    std::vector<std::vector<std::string>> sample;
    // Samples once, before timing, to learn how many rows our side reads. That count becomes the
    // peer's LIMIT, so a change in the sampling carries over to the comparison.
    if (!cursor.open("ROWS.DB") || !host::report::sampleRows(cursor, sample))
        std::abort();
    const std::string command = "sqlite3 -readonly '" + (fixture().root / "ROWS.DB").string()
        + "' 'SELECT Number, Label, Amount, Day FROM data ORDER BY _rowid_ LIMIT "
        + std::to_string(sample.size()) + "'";
    for (auto _ : state) {
        const double seconds = bench::timeCommand(command);
        opening.peer(seconds);
        // Reports the time of the shell command as measured, which includes starting the shell and
        // sqlite3.
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(sqliteShellSample)->UseManualTime()->Unit(benchmark::kMillisecond);

void layOutColumnsOnTheSample(benchmark::State& state)
{
    host::data::TCursor cursor(fixture().session);
    std::vector<std::vector<std::string>> sample;
    // The sample is read ahead of the loop, so only the layout of the columns is timed.
    if (!cursor.open("ROWS.DB") || !host::report::sampleRows(cursor, sample))
        std::abort();
    for (auto _ : state) {
        benchmark::DoNotOptimize(host::report::layoutColumns(
            cursor.schema().fields, sample, fixture().measure, {10466, 15398}, 0));
    }
    // Shows the sample size beside the result, since the layout time depends on how many rows were
    // measured.
    state.counters["rows"] = static_cast<double>(sample.size());
}
BENCHMARK(layOutColumnsOnTheSample)->Unit(benchmark::kMicrosecond);

void middlePageContent(benchmark::State& state)
{
    host::report::Report report(fixture().session, nullptr);
    if (!report.load(":VELTA:PAGES"))
        state.SkipWithError("layout");
    host::report::ReportPages pages(report, fixture().measure);
    if (!pages.open())
        state.SkipWithError("open");
    // Reused by every iteration, so storage it already holds may be used again.
    host::report::PageContent page;
    // Halfway through the document, so the cost includes reaching rows far from the start. Report
    // and pages are opened once, outside the timing.
    const int64_t middle = pages.pageCount() / 2;
    for (auto _ : state) {
        if (!pages.content(middle, page))
            state.SkipWithError("content");
        benchmark::DoNotOptimize(page.texts.data());
    }
}
BENCHMARK(middlePageContent)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Comes after the run because the benchmarks fill `opening` as they go.
    opening.print();
    return 0;
}
