// The application window's assistant: a section of its status bar that the active form
// fills (the condition being typed and what it keeps, notes on the last answer), a list
// of suggested values under the field being edited, and one piece of background work at
// a time that computes them off the UI thread, on a table session of its own, so that
// typing never waits for it. Starting new work cancels the work before it.
#pragma once

#include "host/data/long_work.h"
#include "host/ui/keys.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host::data {
class Session;
}

namespace host::ui {

class Driver;
class Field;

class Assistant {
public:
    /// Work run off the UI thread: it counts on `session` (the worker's own), stops when
    /// `progress` is cancelled, and hands what it found to `post`, which runs it on the UI
    /// thread unless newer work has been started meanwhile.
    using Update = std::function<void()>;
    using Post = std::function<void(Update)>;
    using Work = std::function<void(
        host::data::Session& session, host::data::WorkProgress& progress, const Post& post)>;

    Assistant(host::data::Session& session, Driver& driver);
    ~Assistant();
    Assistant(const Assistant&) = delete;
    Assistant& operator=(const Assistant&) = delete;

    /// The lines of the status bar's section, top first.
    const std::vector<std::string>& lines() const { return m_lines; }
    void setLines(std::vector<std::string> lines);

    /// Values offered under `field`; `take` puts the chosen one into it. An empty list
    /// closes it.
    void suggest(Field& field, std::vector<std::string> values,
        std::function<void(const std::string&)> take);
    void closeSuggestions();
    /// The field the list stands under; null while none is shown.
    Field* suggestionField() const { return m_suggestionField; }
    const std::vector<std::string>& suggestions() const { return m_suggestions; }
    /// The item Down and Up have moved to (1-based); 0 for none.
    int highlighted() const { return m_highlighted; }
    /// A key pressed while the list is shown: Down and Up move in it, Tab and Enter take
    /// the item moved to (Enter never reaches the form then), Escape closes it. False
    /// when the key is not the list's: it goes to the form as ever.
    bool handleKey(const KeyPress& key);
    /// Takes item n (1-based), as a click on it does.
    bool take(int item);

    /// Starts `work` in the background, cancelling the work started before.
    void runInBackground(Work work);
    /// Cancels the background work, and drops what it had not shown yet.
    void cancelBackground();
    /// Waits until no background work is left, then shows what it found (a script's
    /// `assist`, which prints the section once it is complete).
    void settle();
    /// Shows what the background work has found so far; the driver calls it on the UI
    /// thread when woken by wakeForAssistant().
    void runPosted();

private:
    void workerLoop();
    void changed();

    host::data::Session& m_session;
    Driver& m_driver;
    std::vector<std::string> m_lines;
    Field* m_suggestionField = nullptr;
    std::vector<std::string> m_suggestions;
    int m_highlighted = 0;
    std::function<void(const std::string&)> m_take;

    std::mutex m_mutex;
    std::condition_variable m_wake; // work to do, or the worker to stop
    std::condition_variable m_idle; // the worker has nothing left
    Work m_next;
    uint64_t m_generation = 0; // of the newest work; older work posts nothing
    host::data::WorkProgress* m_running = nullptr;
    std::deque<Update> m_posted;
    bool m_stopping = false;
    std::thread m_worker; // started with the first work
};

} // namespace host::ui
