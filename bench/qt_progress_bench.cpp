// The main form's Query on a table of a million rows, on the desktop: the time from
// pressing Query to the first paint of the progress box (which is due half a second
// into the work; the goal is under a tenth of a second past that), and how soon the
// form's window repaints while the query runs. The peer is the same query run to its
// end by the sqlite3 shell, beside ours run to its end by the QBE engine, in the same
// run. Runs on the offscreen platform unless another is chosen.
#include "bench/bench_desktop.h"
#include "bench/bench_tables.h"
#include "bench/peer.h"
#include "host/qbe/query.h"
#include "host/qt/form_view.h"
#include "host/qt/form_window.h"
#include "host/qt/long_work.h"
#include "host/qt/main_window.h"
#include "host/qt/qt_driver.h"
#include "host/ui/runtime.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

using host::data::Value;

constexpr int64_t Rows = 1000000;

const char* const QueryText = "Query\nANSWER: :PRIV:__VELTA.DB\n\n"
                              "BIG.DB | Id | Name | City |\n"
                              "       | check | check | check |\n\nEndQuery\n";

/// A directory with BIG.DB of a million rows catalogued, and the main form on the desktop
/// with its three fields included; made once.
struct Fixture {
    Fixture()
    {
        tables.build(
            "BIG.DB", {{"Id", "I"}, {"Name", "A40"}, {"City", "A20"}}, Rows, [](int64_t i) {
                return std::vector<Value> {Value(i),
                    Value("Name " + std::to_string((i * 7919) % 9999991)),
                    Value("City" + std::to_string(i % 50))};
            });
        tables.build("VLTTBLS.DB", {{"TblName", "A12"}, {"TblDesc", "A20"}}, 1, [](int64_t) {
            return std::vector<Value> {Value("BIG.DB"), Value("Big")};
        });
        for (const char* file : {"VELTA.so", "VELTARP.VRL"})
            std::filesystem::create_symlink(
                std::filesystem::path(VELTA_MODULE_DIR) / file, tables.root() / file);
        desktop = std::make_unique<bench::BenchDesktop>(session);
        host::ui::Runtime* runtime = desktop->runtime.get();
        std::string error;
        form = runtime->openForm(":VELTA:VELTA", host::ui::WinStyle::Default, error);
        if (!form)
            std::abort();
        QApplication::processEvents();
        desktop->driver->deliver([this, runtime] {
            runtime->clickButton(form->get<host::ui::Button>("IncludeAddAllBtn"));
        });
        QApplication::processEvents();
    }
    bench::BenchTables tables;
    host::data::Session& session = tables.session();
    std::unique_ptr<bench::BenchDesktop> desktop;
    std::shared_ptr<host::ui::Form> form;
    host::qt::QtDriver* driver() const { return desktop->driver.get(); }
    host::ui::Runtime* runtime() const { return desktop->runtime.get(); }
};

std::unique_ptr<Fixture> made;

Fixture& fixture()
{
    if (!made)
        made = std::make_unique<Fixture>();
    return *made;
}

/// Notes the first paint of the progress box and of the form's window after `since`.
struct PaintWatch : QObject {
    QWidget* view = nullptr;
    QElapsedTimer clock;
    std::optional<qint64> boxPainted;
    qint64 repaintAsked = -1;
    std::optional<qint64> viewPainted;
    QTimer cancel; // presses Cancel once the box is painted
    PaintWatch() { cancel.setSingleShot(true); }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (!boxPainted && qobject_cast<QProgressDialog*>(object)) {
            boxPainted = clock.nsecsElapsed();
            // Measured: the query need not run on; the user presses Cancel.
            QObject::connect(&cancel, &QTimer::timeout, static_cast<QProgressDialog*>(object),
                &QProgressDialog::canceled);
            cancel.start(0);
        }
        if (object == view && repaintAsked >= 0 && !viewPainted)
            viewPainted = clock.nsecsElapsed();
        return false;
    }
};

std::vector<double> lateness; // the box's first paint past the moment it is due, in seconds
std::vector<double> repaints; // the window's repaint after it is asked, during the query
bench::Comparison wholeQuery(
    "the query of a million rows run to its end, against the sqlite3 shell");

void pressQueryToProgressBox(benchmark::State& state)
{
    Fixture& f = fixture();
    QWidget& view = f.driver()->windowFor(*f.form)->view();
    for (auto _ : state) {
        PaintWatch watch;
        watch.view = &view;
        QApplication::instance()->installEventFilter(&watch);
        // A tenth of a second into the work, the window is asked to repaint.
        QTimer repaint;
        repaint.setSingleShot(true);
        QObject::connect(&repaint, &QTimer::timeout, [&] {
            watch.repaintAsked = watch.clock.nsecsElapsed();
            view.update();
        });
        repaint.start(100);
        watch.clock.start();
        f.driver()->deliver(
            [&f] { f.runtime()->clickButton(f.form->get<host::ui::Button>("AQ_QueryButton")); });
        QApplication::instance()->removeEventFilter(&watch);
        if (!watch.boxPainted || f.runtime()->status() != "Query cancelled.")
            std::abort();
        const double seconds = static_cast<double>(*watch.boxPainted) / 1e9;
        state.SetIterationTime(seconds);
        lateness.push_back(seconds - host::qt::ProgressBoxDelayMs / 1e3);
        if (watch.viewPainted)
            repaints.push_back(static_cast<double>(*watch.viewPainted - watch.repaintAsked) / 1e9);
        QApplication::processEvents();
    }
}
BENCHMARK(pressQueryToProgressBox)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void ourQueryToItsEnd(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        host::qbe::Query query(f.session);
        if (!query.readFromString(QueryText) || !query.executeQBE())
            std::abort();
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        wholeQuery.ours(seconds);
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(ourQueryToItsEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void sqliteShellQueryToItsEnd(benchmark::State& state)
{
    const std::filesystem::path root = fixture().tables.root();
    const std::string answer = (root / "PEER.DB").string();
    const std::string command = "rm -f '" + answer + "' && sqlite3 '" + answer
        + "' \"PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; ATTACH '"
        + (root / "BIG.DB").string()
        + "' AS s; CREATE TABLE answer AS SELECT DISTINCT Id, Name, City FROM s.data"
          " ORDER BY Id, Name, City;\"";
    for (auto _ : state) {
        const double seconds = bench::timeCommand(command);
        wholeQuery.peer(seconds);
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(sqliteShellQueryToItsEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("progress box: first painted %.1f ms after it is due (%d ms into the query; "
                "goal under 100 ms)\n",
        median(lateness) * 1e3, host::qt::ProgressBoxDelayMs);
    std::printf("form window during the query: repainted %.1f ms after it is asked\n",
        median(repaints) * 1e3);
    wholeQuery.print();
    made.reset();
    return 0;
}
