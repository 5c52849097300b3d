// A form: the root of an object tree with one page, its window state (shown, place,
// waited on, closed) and the host services its handlers call. FormRef is the handle
// through which one form opens, places, waits on and closes another.
#pragma once

#include "host/ui/control.h"

#include <memory>
#include <string>
#include <string_view>

namespace host::data {
class Session;
}

namespace host::ui {

class Runtime;

enum class WinStyle { Default, Hidden };
/// How a wait ended: the form returned (no value), closed with True, or closed otherwise.
enum class WaitResult { Returned, ClosedTrue, Closed };
enum class MouseShape { Arrow, Wait };

class Form : public Control, public std::enable_shared_from_this<Form> {
public:
    /// `moduleName` is the module's name in upper case ("VELTA"); `size` in twips.
    Form(Runtime& runtime, std::string moduleName, std::string title, int width, int height);
    ~Form() override;

    Runtime& runtime() const { return m_runtime; }
    host::data::Session& session() const;
    const std::string& moduleName() const { return name(); }
    const std::string& title() const { return m_title; }
    void setTitle(std::string title);

    /// The form's one page, of the form's size unless given.
    Page& addPage(std::string_view name = {});
    Page* page() const { return m_page; }

    /// An object by its own name or by a dotted path ("VELTASRC.AI_FldFilter",
    /// "#Page1.SourceBox.AS_SourceListBox"); null when there is none.
    Control* attach(std::string_view nameOrPath) const;
    template <class T> T* find(std::string_view name) const
    {
        return dynamic_cast<T*>(attach(name));
    }
    /// The object, which the form's design guarantees; aborts with the name if missing.
    template <class T> T& get(std::string_view name) const
    {
        T* object = find<T>(name);
        if (!object)
            missingObject(name);
        return *object;
    }

    /// The object that has the focus (the page when nothing else has).
    Control* active() const;

    bool isOpen() const { return m_open; }
    bool isShown() const { return m_shown; }
    bool isWaitedOn() const { return m_waiters > 0; }

    /// Closes the form (its close handlers run first). False when it is closed already.
    bool close();
    /// Closes the form so that a wait on it yields True.
    bool close(bool result);
    /// Ends a wait on the form; the form stays open.
    void formReturn();
    /// Shows the form on top of the others.
    bool bringToTop();
    void getPosition(int& x, int& y, int& width, int& height) const;
    bool setPosition(int x, int y, int width, int height);
    /// Moves the form to x, y, keeping its width and height.
    bool setPosition(int x, int y)
    {
        return setPosition(x, y, m_position.width, m_position.height);
    }
    Rect position() const { return m_position; }
    /// Sends the action to the object that has the focus.
    bool action(ActionId id);

    // Dialogs, the status line and the display, for the handlers.
    void msgStop(std::string_view title, std::string_view text) const;
    void msgInfo(std::string_view title, std::string_view text) const;
    void message(std::string_view text) const;
    /// A modal prompt on `initial`; returns the edited text (confirm and cancel alike).
    std::string view(
        std::string_view title, const std::string& initial = {}, bool masked = false) const;
    /// A prompt for a text that is stored in at most `width` characters: typing stops
    /// there, with "The field is full: at most N characters." (not for masked prompts).
    std::string viewAtMost(
        std::string_view title, const std::string& initial, std::size_t width) const;
    void delayScreenUpdates(bool hold) const;
    void setMouseShape(MouseShape shape) const;
    void maximize() const;
    bool isMaximized() const;
    void projectViewerClose() const { }

    // For the runtime and the drivers.
    /// Runs the open events: the form, the page, then the controls in design order.
    void runOpen();
    /// Dispatches an event: form prefilter, target, containers (for bubbling kinds), then
    /// the host's default unless disabled.
    void dispatch(Event& event);
    /// Moves the focus; false when it stays because the record it leaves can't be posted.
    bool setActive(Control* control);
    /// Posts the frame record that has the focus, as leaving it does; false, its box
    /// shown, when the table refuses it.
    bool postActiveRecord();
    std::string nextAutoName(ObjectClass objectClass);
    WaitResult waitResult() const { return m_waitResult; }
    bool waitEnded() const { return m_waitEnded; }
    void beginWait();
    void endWait();
    /// The tables bound to the form's frames and page.
    std::vector<Binding*> bindings() const;
    /// The form's table frames in design order.
    std::vector<TableFrame*> frames() const;
    /// The focusable objects in tab order (design order, buttons among them).
    std::vector<Control*> tabOrder() const;

private:
    [[noreturn]] void missingObject(std::string_view name) const;
    bool closeWith(WaitResult result);
    void openControl(Control& control);

    Runtime& m_runtime;
    std::string m_title;
    Page* m_page = nullptr;
    Control* m_active = nullptr;
    Rect m_position;
    bool m_open = true;
    bool m_closing = false;
    bool m_shown = false;
    int m_waiters = 0;
    bool m_waitEnded = false;
    WaitResult m_waitResult = WaitResult::Closed;
    std::map<ObjectClass, int> m_autoNames;
};

/// A handle on another form, as a handler holds one.
class FormRef {
public:
    explicit FormRef(Runtime& runtime);
    /// Loads the form module by name from :VELTA: and runs its open handlers; with
    /// WinStyle::Default it is shown too. False when the module is missing or not a form,
    /// the reason in `error` when given.
    bool open(
        std::string_view path, WinStyle style = WinStyle::Default, std::string* error = nullptr);
    Form* form() const { return m_form.get(); }
    Form* operator->() const { return m_form.get(); }

    bool bringToTop();
    void getPosition(int& x, int& y, int& width, int& height) const;
    bool setPosition(int x, int y, int width, int height);
    /// Moves the form to x, y, keeping its width and height.
    bool setPosition(int x, int y) { return m_form && m_form->setPosition(x, y); }
    /// Suspends the caller until the form returns or closes.
    WaitResult wait();
    /// False when the form is closed already (or was never opened).
    bool close();

private:
    Runtime& m_runtime;
    std::shared_ptr<Form> m_form;
};

} // namespace host::ui
