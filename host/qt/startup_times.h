// The moments of the desktop's start-up, for the start-up benchmark: each phase as it
// ends, printed to standard error as "startup PHASE NANOSECONDS" on the system clock,
// so that a caller that noted when it started the process can tell each phase's share.
#pragma once

#include <QObject>

#include <cstdint>
#include <iosfwd>

namespace host::qt {

class StartupTimes : public QObject {
public:
    explicit StartupTimes(std::ostream& out);

    /// The system clock now, in nanoseconds since the epoch.
    static int64_t now();
    /// Prints that `phase` ended at `at` (now when left out).
    void mark(const char* phase, int64_t at = now());
    /// Runs the event loop until a form's window has painted and the paints have
    /// settled, then marks "drawn". False when nothing painted within `timeoutMs`.
    bool waitForFormDrawn(int timeoutMs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::ostream& m_out;
    bool m_painted = false; // a widget in a form window got a paint event
    int64_t m_lastPaint = 0; // when the events that held the last such paint were done
};

} // namespace host::qt
