#include "long_work.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

namespace host::qt {

namespace {

/// How often the box's count is brought up to date.
constexpr int TickMs = 50;

} // namespace

QString progressText(const QString& what, int64_t rows)
{
    const QString count = QLocale(QLocale::English).toString(static_cast<qlonglong>(rows));
    return QStringLiteral("%1: %2 %3 written so far")
        .arg(what, count, rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"));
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
            failure = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });

    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.setInterval(TickMs);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!box && clock.elapsed() >= ProgressBoxDelayMs && !done) {
            box = new QProgressDialog(
                progressText(what, progress.rows()), QStringLiteral("Cancel"), 0, 0, parent);
            box->setWindowTitle(what);
            box->setWindowModality(Qt::ApplicationModal);
            box->setAutoClose(false);
            box->setAutoReset(false);
            box->setMinimumDuration(0);
            box->setMinimumWidth(320);
            QObject::connect(box, &QProgressDialog::canceled, [&progress, &box, &what] {
                progress.cancel();
                box->setLabelText(QStringLiteral("%1: cancelling").arg(what));
            });
            box->show();
            // From now on the box takes the user's input (and keeps it from the forms).
            loop.quit();
        } else if (box && !progress.cancelled()) {
            box->setLabelText(progressText(what, progress.rows()));
        }
    });
    tick.start();
    while (!done)
        loop.exec(box ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    worker.join();
    tick.stop();
    delete box.data();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace host::qt
