// Start-up moments: the system clock, and the first paint of a form window seen by an
// event filter on the whole application.
#include "host/qt/startup_times.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMdiSubWindow>
#include <QThread>
#include <QWidget>

#include <chrono>
#include <ostream>
#include <utility>

namespace host::qt {

namespace {

/// Paints that follow the first one by less than this belong to the same drawing.
constexpr int64_t SettleNs = 50'000'000;

bool isInFormWindow(QObject* object)
{
    for (auto* widget = qobject_cast<QWidget*>(object); widget; widget = widget->parentWidget()) {
        if (qobject_cast<QMdiSubWindow*>(widget))
            return true;
    }
    return false;
}

} // namespace

StartupTimes::StartupTimes(std::ostream& out)
    : m_out(out)
{
}

int64_t StartupTimes::now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void StartupTimes::mark(const char* phase, int64_t at)
{
    m_out << "startup " << phase << ' ' << at << std::endl;
}

bool StartupTimes::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && isInFormWindow(watched))
        m_painted = true;
    return QObject::eventFilter(watched, event);
}

bool StartupTimes::waitForFormDrawn(int timeoutMs)
{
    qApp->installEventFilter(this);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        QApplication::processEvents();
        // A paint is done once the events that carried it have been handled.
        if (std::exchange(m_painted, false))
            m_lastPaint = now();
        if (m_lastPaint != 0 && now() - m_lastPaint > SettleNs)
            break;
        QThread::msleep(1);
    }
    qApp->removeEventFilter(this);
    if (m_lastPaint == 0)
        return false;
    mark("drawn", m_lastPaint);
    return true;
}

} // namespace host::qt
