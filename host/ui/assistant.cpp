// The assistant's section, its list of suggested values, and its one background worker.
#include "host/ui/assistant.h"

#include "host/data/session.h"
#include "host/ui/driver.h"

namespace host::ui {

Assistant::Assistant(host::data::Session& session, Driver& driver)
    : m_session(session)
    , m_driver(driver)
{
}

// The order matters: the flag is set and the running work cancelled under the lock, then the
// worker is woken in case it sleeps, then joined. The join must end before the members go, since
// the worker uses the mutex, the conditions and m_session.
Assistant::~Assistant()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_next = nullptr;
        if (m_running)
            m_running->cancel();
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void Assistant::changed()
{
    m_driver.assistantChanged();
}

void Assistant::setLines(std::vector<std::string> lines)
{
    if (lines == m_lines)
        return;
    m_lines = std::move(lines);
    changed();
}

void Assistant::suggest(
    Field& field, std::vector<std::string> values, std::function<void(const std::string&)> take)
{
    if (values.empty()) {
        closeSuggestions();
        return;
    }
    m_suggestionField = &field;
    m_suggestions = std::move(values);
    m_highlighted = 0;
    m_take = std::move(take);
    changed();
}

void Assistant::closeSuggestions()
{
    if (!m_suggestionField)
        return;
    m_suggestionField = nullptr;
    m_suggestions.clear();
    m_highlighted = 0;
    m_take = nullptr;
    changed();
}

// With three values Down stops at 3, and Up goes back to 0, where nothing is highlighted. At 0,
// Up, Tab and Return are left to the form, so a list that nobody moved into doesn't catch them.
bool Assistant::handleKey(const KeyPress& key)
{
    if (!m_suggestionField || key.alt || key.control)
        return false;
    const int count = static_cast<int>(m_suggestions.size());
    switch (key.code) {
    case vk::Down:
        m_highlighted = m_highlighted >= count ? count : m_highlighted + 1;
        changed();
        return true;
    case vk::Up:
        if (m_highlighted == 0)
            return false;
        --m_highlighted;
        changed();
        return true;
    case vk::Tab:
    case vk::Return:
        return m_highlighted > 0 && take(m_highlighted);
    case vk::Escape:
        closeSuggestions();
        return true;
    default:
        return false;
    }
}

bool Assistant::take(int item)
{
    if (!m_suggestionField || item < 1 || item > static_cast<int>(m_suggestions.size()))
        return false;
    // Value and callback are taken out first, because closeSuggestions() clears both. Closing
    // before the call lets the callback open a new list without having it closed again.
    const std::string value = m_suggestions[static_cast<std::size_t>(item - 1)];
    auto take = std::move(m_take);
    closeSuggestions();
    take(value);
    return true;
}

void Assistant::runInBackground(Work work)
{
    {
        std::lock_guard lock(m_mutex);
        // Makes posts of older work stale; together with clearing m_posted this keeps its results
        // from showing after the new work has started.
        ++m_generation;
        m_next = std::move(work);
        m_posted.clear();
        if (m_running)
            m_running->cancel();
        // The thread is started once and then reused; it ends only when m_stopping is set.
        if (!m_worker.joinable())
            m_worker = std::thread([this] { workerLoop(); });
    }
    m_wake.notify_all();
}

void Assistant::cancelBackground()
{
    std::lock_guard lock(m_mutex);
    ++m_generation;
    m_next = nullptr;
    m_posted.clear();
    if (m_running)
        m_running->cancel();
}

// Results are posted before m_running is cleared, so once the wait ends they are all in m_posted.
void Assistant::settle()
{
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return !m_next && !m_running; });
    }
    runPosted();
}

void Assistant::runPosted()
{
    std::deque<Update> updates;
    {
        std::lock_guard lock(m_mutex);
        // The updates run without the lock, as one of them may start or cancel work, which locks
        // the same mutex.
        updates.swap(m_posted);
    }
    for (auto& update : updates)
        update();
}

void Assistant::workerLoop()
{
    // The worker's own session: its own connections to the tables, so that nothing it
    // runs waits on the UI thread's, or makes it wait; its counts run on them too.
    host::data::Session session(m_session.aliases());
    session.setBusyTimeoutMs(m_session.busyTimeoutMs());
    session.keepToOneConnection();
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_next; });
        if (m_stopping)
            return;
        Work work = std::move(m_next);
        // A moved-from std::function may still hold something, and the waits test m_next, so it is
        // emptied explicitly.
        m_next = nullptr;
        // Read under the same lock that took the work, so the two belong together.
        const uint64_t generation = m_generation;
        host::data::WorkProgress progress;
        m_running = &progress;
        lock.unlock();
        const Post post = [this, generation](Update update) {
            {
                std::lock_guard posting(m_mutex);
                if (generation != m_generation)
                    return;
                m_posted.push_back(std::move(update));
            }
            m_driver.wakeForAssistant();
        };
        work(session, progress, post);
        lock.lock();
        // `progress` lives for one turn of the loop; the pointer is cleared under the lock so that
        // nobody cancels through it afterwards.
        m_running = nullptr;
        if (!m_next)
            m_idle.notify_all();
    }
}

} // namespace host::ui
