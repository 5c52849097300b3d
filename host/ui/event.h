// The events that handlers receive, and the record and edit actions of the host.
#pragma once

#include "host/ui/keys.h"

#include <functional>
#include <string>

namespace host::ui {

class Control;

enum class EventKind {
    Open,
    Close,
    Arrive,
    Depart,
    PushButton,
    MouseEnter,
    MouseDouble,
    NewValue,
    KeyPhysical,
    MenuAction,
    Action,
};

/// Record and edit actions, sent with Control::action() or by the default handling of
/// keys and menu commands.
enum class ActionId {
    DataPostRecord = 1,
    DataNextRecord,
    DataPriorRecord,
    DataInsertRecord,
    DataDeleteRecord,
    DataCancelRecord,
    EditCopySelection,
    EditCutSelection,
    EditPaste,
    EditToggleFieldView,
};
/// The names the host gives the actions ("DataPostRecord", "dataInsertRecord", ...).
const char* actionName(ActionId id);

class Event {
public:
    Event(EventKind kind, Control* target)
        : m_kind(kind)
        , m_target(target)
    {
    }
    virtual ~Event() = default;

    EventKind kind() const { return m_kind; }
    /// The object the event is aimed at (for a key, the object with the focus).
    Control* getTarget() const { return m_target; }
    /// True while the form-level handler sees another object's event before it.
    bool isPreFilter() const { return m_preFilter; }

    /// Keeps the host from its default handling of this event.
    void disableDefault() { m_defaultDisabled = true; }
    /// Runs the host's default handling now (once); it does not run again afterwards.
    void doDefault();
    bool defaultDisabled() const { return m_defaultDisabled; }

    // For the dispatcher.
    void setPreFilter(bool on) { m_preFilter = on; }
    void setDefaultAction(std::function<void()> action) { m_defaultAction = std::move(action); }
    /// Runs the default handling unless it was disabled or has already run.
    void finishDefault();

private:
    EventKind m_kind;
    Control* m_target;
    bool m_preFilter = false;
    bool m_defaultDisabled = false;
    bool m_defaultDone = false;
    std::function<void()> m_defaultAction;
};

class KeyEvent : public Event {
public:
    KeyEvent(Control* target, KeyPress key)
        : Event(EventKind::KeyPhysical, target)
        , m_key(std::move(key))
    {
    }
    std::string vChar() const { return m_key.vChar(); }
    int vCharCode() const { return m_key.code; }
    bool isAltKeyDown() const { return m_key.alt; }
    bool isControlKeyDown() const { return m_key.control; }
    bool isShiftKeyDown() const { return m_key.shift; }
    const KeyPress& key() const { return m_key; }

private:
    KeyPress m_key;
};

/// A menu command; `id()` is the item's identifier.
class MenuEvent : public Event {
public:
    MenuEvent(Control* target, int id)
        : Event(EventKind::MenuAction, target)
        , m_id(id)
    {
    }
    int id() const { return m_id; }

private:
    int m_id;
};

class ActionEvent : public Event {
public:
    ActionEvent(Control* target, ActionId id)
        : Event(EventKind::Action, target)
        , m_id(id)
    {
    }
    ActionId id() const { return m_id; }

private:
    ActionId m_id;
};

using Handler = std::function<void(Event&)>;

} // namespace host::ui
