// Long work on a thread of its own, with the wait pointer and a progress box with Cancel.
#include "host/qt/long_work.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace host::qt {

namespace {

/// How often the box's count is brought up to date.
constexpr int TickMs = 50;

} // namespace

QString progressText(const QString& what, const host::data::WorkProgress& progress)
{
    const QLocale english(QLocale::English);
    const int64_t written = progress.rows();
    // The two counts are read one after the other while the worker may be changing them. Taking
    // the larger keeps the text sensible: 120 written with 100 found reads "120 of 120".
    const int64_t found = std::max(progress.rowsFound(), written);
    const QString rows = found == 1 ? QStringLiteral("row") : QStringLiteral("rows");
    if (written == 0)
        return QStringLiteral("%1: %2 %3 found so far")
            .arg(what, english.toString(static_cast<qlonglong>(found)), rows);
    // All strings go in through one arg() call, so a "%2" inside `what` is not taken for a
    // placeholder.
    return QStringLiteral("%1: %2 of %3 %4 written so far")
        .arg(what, english.toString(static_cast<qlonglong>(written)),
            english.toString(static_cast<qlonglong>(found)), rows);
}

void runBesideEventLoop(QWidget* parent, const QString& what,
    const std::function<void(host::data::WorkProgress&)>& work, host::data::WorkProgress& progress,
    QPointer<QProgressDialog>& box)
{
    QEventLoop loop;
    std::atomic<bool> done {false};
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work(progress);
        } catch (...) {
            // An exception that left the thread's function would end the program. It is kept here
            // and rethrown on the calling thread after the join.
            failure = std::current_exception();
        }
        // `done` must be set before the quit is posted. The other way round, the loop could end,
        // find `done` still false and start again with no further quit to come.
        done = true;
        // Queued, so the quit runs on the loop's own thread, and one posted before exec() starts
        // waits in the event queue.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });

    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.setInterval(TickMs);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!box && clock.elapsed() >= ProgressBoxDelayMs && !done) {
            // A range of 0 to 0 makes the bar a busy indicator, as the total isn't known
            // beforehand.
            box = new QProgressDialog(
                progressText(what, progress), QStringLiteral("Cancel"), 0, 0, parent);
            box->setWindowTitle(what);
            box->setWindowModality(Qt::ApplicationModal);
            box->setAutoClose(false);
            box->setAutoReset(false);
            box->setMinimumDuration(0);
            box->setMinimumWidth(320);
            QObject::connect(box, &QProgressDialog::canceled, [&progress, &box, &what] {
                // This just asks the work to stop. The loop below goes on until the work has
                // returned or thrown.
                progress.cancel();
                box->setLabelText(QStringLiteral("%1: cancelling").arg(what));
            });
            box->show();
            // From now on the box takes the user's input (and keeps it from the forms).
            loop.quit();
        } else if (box && !progress.cancelled()) {
            box->setLabelText(progressText(what, progress));
        }
    });
    tick.start();
    // exec() returns when the box has opened or the work has ended. Work of two seconds takes two
    // rounds: the first holds user input back until the box shows, the second lets it through to
    // the box.
    while (!done)
        loop.exec(box ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    // The worker uses this function's locals by reference, so it must have ended before they go;
    // `failure` is also read only after this.
    worker.join();
    tick.stop();
    // The box goes before any rethrow, so it is not left on screen. Deleting null is harmless when
    // the work ended before a box was due, and the caller's QPointer clears itself.
    delete box.data();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace host::qt
