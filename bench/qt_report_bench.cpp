// The report window on an answer of a million rows: the time from running the report
// to its first painted page (with the table opened afresh, as after a query, and with
// it open already), and to the page painted after a jump to the middle. The peer is the
// sqlite3 shell printing the first page's rows of the same file in table order. Runs on
// the offscreen platform unless another is chosen.
#include "bench/bench_desktop.h"
#include "bench/bench_tables.h"
#include "bench/peer.h"
#include "host/data/cursor/tcursor.h"
#include "host/qt/main_window.h"
#include "host/qt/qt_driver.h"
#include "host/qt/report_window.h"
#include "host/report/report.h"
#include "host/ui/runtime.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>

namespace {

using host::data::Value;

constexpr int64_t Rows = 1000000;

/// A directory with ANSWER.DB of a million rows and the query report, made once.
struct Fixture {
    Fixture()
    {
        tables.build(
            "ANSWER.DB", {{"Title", "A40"}, {"Name", "A30"}, {"Id", "I"}}, Rows, [](int64_t i) {
                return std::vector<Value> {Value("Album number " + std::to_string(i)),
                    Value("Artist " + std::to_string(i % 977)), Value(i)};
            });
        std::filesystem::copy_file(
            std::filesystem::path(VELTA_MODULE_DIR) / "VELTARP.VRL", tables.root() / "VELTARP.VRL");
        desktop = std::make_unique<bench::BenchDesktop>(session);
    }
    bench::BenchTables tables;
    host::data::Session& session = tables.session();
    std::unique_ptr<bench::BenchDesktop> desktop;
    host::qt::QtDriver* driver() const { return desktop->driver.get(); }
    host::ui::Runtime* runtime() const { return desktop->runtime.get(); }
};

// Made on first use, and gone before the application: its windows need it.
std::unique_ptr<Fixture> made;

Fixture& fixture()
{
    if (!made)
        made = std::make_unique<Fixture>();
    return *made;
}

bench::Comparison coldFirstPage("first page of a million rows, cold, against the sqlite3 shell");

/// Runs the report and waits for `page` to be painted; returns the seconds it took.
/// `cold`: the table is opened afresh, as after a query wrote a new answer.
double timeToPaint(int page, bool cold)
{
    Fixture& f = fixture();
    if (cold)
        f.session.forget(host::data::TableRef::file(f.tables.root() / "ANSWER.DB"));
    host::report::Report report(f.session, &f.runtime()->reportViewer());
    if (!report.load(":VELTA:VELTARP") || !report.object("GTF")->setTableName(":WORK:ANSWER.DB"))
        std::abort();
    QElapsedTimer clock;
    clock.start();
    if (!report.run())
        std::abort();
    auto* frame = f.driver()->mainWindow().area().activeSubWindow();
    auto* window = frame ? dynamic_cast<host::qt::ReportWindow*>(frame->widget()) : nullptr;
    if (!window)
        std::abort();
    bool painted = false;
    window->page().onPainted = [&] { painted = true; };
    if (page > 0) {
        QApplication::processEvents();
        painted = false;
        clock.restart();
        window->showPage(page);
    }
    while (!painted)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (window->pages().rowCount() != Rows)
        std::abort();
    window->page().onPainted = nullptr;
    delete frame;
    QApplication::processEvents();
    return seconds;
}

void firstPaint(benchmark::State& state)
{
    fixture();
    for (auto _ : state) {
        const double seconds = timeToPaint(0, true);
        coldFirstPage.ours(seconds);
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(firstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

void sqliteShellFirstPage(benchmark::State& state)
{
    const std::string command = "sqlite3 -readonly '"
        + (fixture().tables.root() / "ANSWER.DB").string()
        + "' 'SELECT Title, Name, Id FROM data ORDER BY _rowid_ LIMIT 48'";
    for (auto _ : state) {
        const double seconds = bench::timeCommand(command);
        coldFirstPage.peer(seconds);
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(sqliteShellFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond);

void firstPaintTableOpenAlready(benchmark::State& state)
{
    // Another cursor holds the table, its rows' order read: the window shares it.
    host::data::TCursor hold(fixture().session);
    if (!hold.open(":WORK:ANSWER.DB") || hold.nRecords() != Rows)
        std::abort();
    for (auto _ : state)
        state.SetIterationTime(timeToPaint(0, false));
}
BENCHMARK(firstPaintTableOpenAlready)->UseManualTime()->Unit(benchmark::kMillisecond);

void middlePagePaint(benchmark::State& state)
{
    fixture();
    for (auto _ : state)
        state.SetIterationTime(timeToPaint(static_cast<int>(Rows / 2 / 48), false));
}
BENCHMARK(middlePagePaint)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    coldFirstPage.print();
    made.reset();
    return 0;
}
