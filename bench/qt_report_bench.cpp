// The report window on an answer of a million rows: the time from opening the window
// to its first painted page (with the table opened afresh, as after a query, and with
// it open already), and to the page painted after a jump to the middle. Runs on the
// offscreen platform unless another is chosen.
#include "bench_tables.h"
#include "host/data/tcursor.h"
#include "host/qt/main_window.h"
#include "host/qt/qt_driver.h"
#include "host/qt/report_window.h"
#include "host/ui/runtime.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiSubWindow>

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>

namespace {

using host::data::Value;

constexpr int64_t Rows = 1000000;

/// A directory with ANSWER.DB of a million rows, made once.
struct Fixture {
    Fixture()
    {
        tables.build(
            "ANSWER.DB", {{"Title", "A40"}, {"Name", "A30"}, {"Id", "I"}}, Rows, [](int64_t i) {
                return std::vector<Value> {Value("Album number " + std::to_string(i)),
                    Value("Artist " + std::to_string(i % 977)), Value(i)};
            });
        driver = std::make_unique<host::qt::QtDriver>();
        runtime = std::make_unique<host::ui::Runtime>(session, *driver);
        driver->attach(*runtime);
        driver->mainWindow().resize(1200, 900);
        driver->mainWindow().show();
    }
    ~Fixture()
    {
        runtime.reset();
        driver.reset();
    }
    bench::BenchTables tables;
    host::data::Session& session = tables.session();
    std::unique_ptr<host::qt::QtDriver> driver;
    std::unique_ptr<host::ui::Runtime> runtime;
};

// Made on first use, and gone before the application: its windows need it.
std::unique_ptr<Fixture> made;

Fixture& fixture()
{
    if (!made)
        made = std::make_unique<Fixture>();
    return *made;
}

/// Opens the window and waits for `page` to be painted; returns the seconds it took.
/// `cold`: the table is opened afresh, as after a query wrote a new answer.
double timeToPaint(int page, bool cold)
{
    Fixture& f = fixture();
    if (cold)
        f.session.forget(f.tables.root() / "ANSWER.DB");
    QElapsedTimer clock;
    clock.start();
    auto* window = host::qt::ReportWindow::open(*f.driver, ":WORK:ANSWER.DB",
        host::qt::ReportSpec::standard("Answer", QColor(192, 192, 192), Qt::white));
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
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (window->rows().rowCount() != Rows)
        std::abort();
    window->page().onPainted = nullptr;
    delete window->parentWidget(); // its subwindow
    QApplication::processEvents();
    return seconds;
}

void firstPaint(benchmark::State& state)
{
    fixture();
    for (auto _ : state)
        state.SetIterationTime(timeToPaint(0, true));
}
BENCHMARK(firstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    made.reset();
    return 0;
}
