// Long work's progress and its cancel, and running it through the session's runner.
#include "host/data/long_work.h"

#include "host/data/session.h"

namespace host::data {

void WorkProgress::cancel()
{
    const std::lock_guard lock(m_mutex);
    m_cancelled = true;
    if (m_interrupt)
        m_interrupt();
}

void WorkProgress::setInterrupt(std::function<void()> interrupt)
{
    const std::lock_guard lock(m_mutex);
    m_interrupt = std::move(interrupt);
    // A cancel that came before the engine could be interrupted stops it as it starts.
    if (m_cancelled && m_interrupt)
        m_interrupt();
}

void runLongWork(
    Session& session, std::string_view what, const std::function<void(WorkProgress&)>& work)
{
    if (WorkRunner* runner = session.workRunner()) {
        runner->run(what, work);
        return;
    }
    WorkProgress progress;
    work(progress);
}

} // namespace host::data
