// The form runtime: session, driver, open forms, modules, status line and menu bar.
#include "host/ui/runtime.h"

#include "host/base/text.h"
#include "host/data/long_work.h"
#include "host/data/session.h"
#include "host/report/report.h"
#include "host/ui/default_handling.h"
#include "host/ui/module_loader.h"

#include <algorithm>

namespace host::ui {

// Ties the open forms to the driver that shows them: it opens forms and libraries, keeps the forms
// stacked with the topmost last, and turns user input into calls on the active form. Input methods
// open an InputScope, check that the active form can take the input, then move the focus, set a
// value or dispatch an event. The order of the stack decides which form gets keys and menu
// choices, so opening, showing and closing must keep it up to date. Reports and the engines' long
// work reach the driver through two small adapters.
class Runtime::DriverReportViewer final : public host::report::ReportViewer {
public:
    explicit DriverReportViewer(Driver& driver)
        : m_driver(driver)
    {
    }
    void showReport(const host::report::Report& report) override { m_driver.showReport(report); }

private:
    Driver& m_driver;
};

/// Long work of the engines runs through the driver, which shows it.
class Runtime::DriverWorkRunner final : public host::data::WorkRunner {
public:
    explicit DriverWorkRunner(Runtime& runtime)
        : m_runtime(runtime)
    {
    }
    void run(
        std::string_view what, const std::function<void(host::data::WorkProgress&)>& work) override
    {
        // Each queued cancel is spent on one piece of work: with two queued, the next two start
        // already cancelled. The work still goes to the driver, along with that progress.
        host::data::WorkProgress progress;
        if (m_runtime.m_cancelsQueued > 0) {
            --m_runtime.m_cancelsQueued;
            progress.cancel();
        }
        m_runtime.m_statusLine.workStarts();
        m_runtime.m_driver.runLongWork(what, work, progress);
    }

private:
    Runtime& m_runtime;
};

Runtime::Runtime(host::data::Session& session, Driver& driver)
    : m_session(session)
    , m_driver(driver)
    , m_modules(std::make_unique<ModuleLoader>(session))
    , m_statusLine(driver)
    , m_reportViewer(std::make_unique<DriverReportViewer>(driver))
    , m_workRunner(std::make_unique<DriverWorkRunner>(*this))
    , m_assistant(std::make_unique<Assistant>(session, driver))
{
    // The session gets a bare pointer to a runner this object owns, so the destructor has to take
    // it back.
    session.setWorkRunner(m_workRunner.get());
}

Runtime::~Runtime()
{
    // Forms still open at the end go without their handlers: the host is going away.
    m_forms.clear();
    // Another runner may have been set on the session since, and that one must stay. Ours is about
    // to be destroyed and would be left dangling.
    if (m_session.workRunner() == m_workRunner.get())
        m_session.setWorkRunner(nullptr);
}

host::report::ReportViewer& Runtime::reportViewer()
{
    return *m_reportViewer;
}

void Runtime::registerForm(const std::string& name, FormFactory factory)
{
    // Names are kept in upper case, as openForm looks them up; registering one again, in whatever
    // case, replaces the earlier factory.
    m_factories[toUpper(name)] = std::move(factory);
}

std::shared_ptr<Form> Runtime::openForm(std::string_view path, WinStyle style, std::string& error)
{
    // Factories go by the bare name: ":VELTA:Orders" gives "Orders", looked up as "ORDERS". A
    // factory found there wins, and the module loader is not asked.
    std::string bare(
        path.substr(path.rfind(':') == std::string_view::npos ? 0 : path.rfind(':') + 1));
    if (auto it = m_factories.find(toUpper(bare)); it != m_factories.end()) {
        std::shared_ptr<Form> form = it->second(*this);
        return form ? showOpened(std::move(form), style) : nullptr;
    }
    auto module = m_modules->load(path, error);
    if (!module)
        return nullptr;
    if (module->kind() != VeltaFormModule) {
        error = std::string(path) + " is not a form";
        return nullptr;
    }
    std::shared_ptr<Form> form = module->createForm(*this);
    if (!form) {
        error = std::string(path) + " made no form";
        return nullptr;
    }
    return showOpened(std::move(form), style);
}

std::shared_ptr<Form> Runtime::showOpened(std::shared_ptr<Form> form, WinStyle style)
{
    // The form joins the stack before its open handlers run, so they already find it there. They
    // may also close it again, hence the isOpen() check before it is raised.
    m_forms.push_back(form);
    m_driver.formOpened(*form);
    form->runOpen();
    if (style == WinStyle::Default && form->isOpen())
        form->bringToTop();
    syncViews();
    return form;
}

std::shared_ptr<LibraryInstance> Runtime::openLibrary(std::string_view path, std::string& error)
{
    auto module = m_modules->load(path, error);
    if (!module)
        return nullptr;
    if (module->kind() != VeltaLibraryModule) {
        error = std::string(path) + " is not a library";
        return nullptr;
    }
    const std::string key = module->name();
    // Libraries are shared by the module's own name, not by path, and held weakly: callers get the
    // same instance while one of them keeps it, and a new one after the last lets go.
    if (auto running = m_libraries[key].lock())
        return running;
    std::shared_ptr<LibraryInstance> instance = module->createLibrary(*this);
    if (!instance) {
        error = std::string(path) + " made no library";
        return nullptr;
    }
    m_libraries[key] = instance;
    return instance;
}

std::vector<Form*> Runtime::forms() const
{
    std::vector<Form*> out;
    for (const auto& form : m_forms)
        out.push_back(form.get());
    return out;
}

Form* Runtime::activeForm() const
{
    // The last form is the topmost. Closed or hidden ones are passed over: with A, B, C open and C
    // hidden, the answer is B.
    for (auto it = m_forms.rbegin(); it != m_forms.rend(); ++it) {
        if ((*it)->isOpen() && (*it)->isShown())
            return it->get();
    }
    return nullptr;
}

void Runtime::formClosed(Form& form)
{
    auto it = std::find_if(
        m_forms.begin(), m_forms.end(), [&](const auto& f) { return f.get() == &form; });
    if (it == m_forms.end())
        return;
    // The list may hold the last reference, so this one keeps the form alive until the driver has
    // been told.
    auto keep = *it;
    m_forms.erase(it);
    m_windowMenus.erase(&form);
    if (m_assistHandlers.erase(&form) > 0) {
        m_assistant->cancelBackground();
        m_assistant->closeSuggestions();
        m_assistant->setLines({});
    }
    m_driver.formClosed(form);
}

void Runtime::formShown(Form& form)
{
    auto it = std::find_if(
        m_forms.begin(), m_forms.end(), [&](const auto& f) { return f.get() == &form; });
    if (it == m_forms.end())
        return;
    auto keep = *it;
    m_forms.erase(it);
    m_forms.push_back(keep);
    m_driver.formShown(form);
}

void Runtime::msgStop(std::string_view title, std::string_view text)
{
    m_driver.stopBox(title, text);
    // A box about a table that could not be opened or written says what the system knows;
    // when the storage failed (a lock another user holds, a server gone, no room), the
    // host's status line says which.
    if (const host::data::Status& cause = m_session.lastFailure(); !cause.ok()) {
        noteStatus(cause.explained());
        // Cleared once told, so that a later box about something else doesn't repeat this cause.
        m_session.clearFailure();
    }
}

void Runtime::msgInfo(std::string_view title, std::string_view text)
{
    m_driver.infoBox(title, text);
}

void Runtime::message(std::string_view text)
{
    m_statusLine.write(text);
}

std::string Runtime::view(std::string_view title, const std::string& initial, bool masked)
{
    return m_driver.prompt(title, initial, masked);
}

std::string Runtime::viewAtMost(
    std::string_view title, const std::string& initial, std::size_t width)
{
    // What the last such prompt said of its text holds no longer.
    if (statusShown() == fieldFullMessage(width))
        noteStatus({});
    std::string text = m_driver.promptAtMost(title, initial, width);
    // The limit is applied to whatever the driver returns: with a width of 5, "ABCDEFG" becomes
    // "ABCDE" and the status line gets the message. A width of 0 means no limit.
    if (width > 0 && utf8Length(text) > width) {
        text = utf8Prefix(text, width);
        noteStatus(fieldFullMessage(width));
    }
    return text;
}

void Runtime::showMenuBar(const Menu& menu)
{
    m_menuBar = menu;
    m_driver.menuBarChanged();
}

void Runtime::setWindowMenu(Form& form, WindowMenu menu)
{
    m_windowMenus[&form] = std::move(menu);
    m_driver.menuBarChanged();
}

const WindowMenu* Runtime::windowMenu() const
{
    const Form* form = activeForm();
    auto found = form ? m_windowMenus.find(form) : m_windowMenus.end();
    return found == m_windowMenus.end() ? nullptr : &found->second;
}

void Runtime::setAssistHandler(Form& form, std::function<void()> handler)
{
    m_assistHandlers[&form] = std::move(handler);
}

void Runtime::runAssistHandler()
{
    Form* form = activeForm();
    auto found = form ? m_assistHandlers.find(form) : m_assistHandlers.end();
    if (found == m_assistHandlers.end())
        return;
    // The handler may type a suggestion into a field, which is input of its own.
    auto handler = found->second;
    handler();
}

void Runtime::delayScreenUpdates(bool hold)
{
    // Holds nest: after two holds and one release the count is 1 and the screen stays held.
    // Stopping at 0 keeps a stray release from cancelling a later hold.
    m_screenHolds = std::max(0, m_screenHolds + (hold ? 1 : -1));
    m_driver.setScreenUpdates(m_screenHolds == 0);
}

void Runtime::syncViews()
{
    // The copy shares ownership of the forms, so the loop stays valid if the list changes on the
    // way; a form closed meanwhile is skipped.
    for (const auto& form : std::vector<std::shared_ptr<Form>>(m_forms)) {
        if (!form->isOpen())
            continue;
        for (Binding* binding : form->bindings()) {
            if (binding->isOpen())
                binding->currentRow();
        }
        // Every driver sees the same view of a frame: scrolled after each input.
        for (TableFrame* frame : form->frames())
            frame->topRow();
    }
}

bool Runtime::acceptsInput(const Control& control) const
{
    // With no active form the pointer is null and matches no control's form, so the input is
    // refused.
    return &control.form() == activeForm() && control.isVisible();
}

bool Runtime::clickButton(Control& button)
{
    InputScope input {*this};
    if (!acceptsInput(button) || button.objectClass() != ObjectClass::Button)
        return false;
    return button.pushButton();
}

namespace {

/// Keys on a list-box field are aimed at the list inside it.
Control& keyTarget(Control& active)
{
    if (auto* field = dynamic_cast<Field*>(&active);
        field && field->list() && field->display() == FieldDisplay::ListBox)
        return *field->list();
    return active;
}

} // namespace

bool Runtime::pressKey(const KeyPress& key)
{
    InputScope input {*this};
    Form* form = activeForm();
    if (!form)
        return false;
    // A handler may close the form, and the default action below holds it by bare pointer, so this
    // reference has to last until dispatch returns.
    auto keep = form->shared_from_this();
    // While values are suggested under the field being edited, Down, Up, Tab, Enter and
    // Escape are the list's.
    if (m_assistant->suggestionField() == form->active() && m_assistant->handleKey(key))
        return true;
    Control& target = keyTarget(*form->active());
    KeyEvent event(&target, key);
    event.setDefaultAction([form, &target, key] { runDefaultKey(*form, target, key); });
    form->dispatch(event);
    return true;
}

bool Runtime::focus(Control& control)
{
    InputScope input {*this};
    if (!acceptsInput(control))
        return false;
    Control* target = &control;
    if (auto* list = dynamic_cast<List*>(&control); list && list->field())
        target = list->field();
    if (!target->canFocus())
        return false;
    // A record that can't be posted keeps the focus; its box has said why.
    target->moveTo();
    return true;
}

bool Runtime::selectItem(Control& listOrField, int item)
{
    InputScope input {*this};
    Field* field = fieldOf(listOrField);
    if (!field || !field->list() || !acceptsInput(*field))
        return false;
    List* list = field->list();
    if (item < 1 || item > list->count())
        return false;
    // A record that can't be posted keeps the focus, and the click does nothing more.
    if (!field->moveTo())
        return true;
    // The selection must move before the value is read, or the field would get the value of the
    // item selected before.
    list->setSelection(item);
    field->setValue(list->value());
    return true;
}

bool Runtime::doubleClick(Control& control, int item)
{
    InputScope input {*this};
    if (!acceptsInput(control))
        return false;
    Control* target = &control;
    // `item` is a list item for a field with a list and a character position for a plain field,
    // both counted from 1; 0 gives neither. With a list, the event goes to the list instead of the
    // field.
    if (Field* field = fieldOf(control); field && field->list()) {
        if (item > 0 && !selectItem(*field, item))
            return false;
        target = field->list();
    } else if (control.canFocus()) {
        // In "ab cd", position 4 is the "c", passed on below as offset 3; position 6 is past the
        // five characters and is refused before the focus moves.
        if (field && item > 0 && static_cast<std::size_t>(item) > utf8Length(field->text()))
            return false;
        if (!control.moveTo())
            return true;
        if (field && item > 0) {
            TextEdit edit(field->text(), field->caret());
            edit.selectWordAt(static_cast<std::size_t>(item - 1));
            field->setCaret(edit.caret());
        }
    }
    Event event(EventKind::MouseDouble, target);
    control.form().dispatch(event);
    return true;
}

bool Runtime::chooseItem(Field& field, std::string_view text)
{
    InputScope input {*this};
    if (!field.list())
        return false;
    const auto& items = field.list()->items();
    auto it = std::find(items.begin(), items.end(), text);
    if (it == items.end())
        return false;
    // The third entry has offset 2 and is item 3. Among equal texts the first is taken.
    return selectItem(field, static_cast<int>(it - items.begin()) + 1);
}

bool Runtime::typeText(Field& field, std::string_view text)
{
    InputScope input {*this};
    if (!acceptsInput(field) || field.isReadOnly() || !field.moveTo())
        return false;
    const std::size_t width = field.maxLength();
    // A limit of 0 means none. With a limit of 4, "12345" is set as "1234" and the status line
    // says so; the result is still that of setValue.
    if (width == 0 || utf8Length(text) <= width)
        return field.setValue(host::data::Value(text));
    const bool ok = field.setValue(host::data::Value(utf8Prefix(text, width)));
    message(fieldFullMessage(width));
    return ok;
}

bool Runtime::dragText(Field& field, std::size_t from, std::size_t to)
{
    InputScope input {*this};
    const std::size_t length = utf8Length(field.text());
    if (!acceptsInput(field) || field.list() || from > length || to > length)
        return false;
    if (field.form().active() != &field && !field.moveTo())
        return field.canFocus(); // kept from the field by a record that can't be posted
    field.setCaret({to, from});
    return true;
}

bool Runtime::pasteAt(Field& field, std::size_t at, std::string_view text)
{
    InputScope input {*this};
    if (!acceptsInput(field) || field.list() || at > utf8Length(field.text()))
        return false;
    if (field.form().active() != &field && !field.moveTo())
        return field.canFocus();
    // With both ends equal nothing is selected, so the paste goes in at `at` and replaces nothing.
    field.setCaret({at, at});
    pasteText(field.form(), field, text);
    return true;
}

bool Runtime::moveToRow(TableFrame& frame, int64_t row)
{
    InputScope input {*this};
    if (!acceptsInput(frame))
        return false;
    if (row < 1 || row > frame.rowCount())
        return false;
    // A record that can't be posted keeps the frame where it stands, and the focus with it.
    Control* active = frame.form().active();
    if (!frame.moveToRow(row))
        return false;
    // With the focus already in this frame, the user stays in the same column. Otherwise the first
    // column that can take the focus gets it; if none can, the focus stays where it was.
    if (active && frameOf(*active) == &frame)
        return true;
    auto columns = frame.columns();
    auto first
        = std::find_if(columns.begin(), columns.end(), [](Field* f) { return f->canFocus(); });
    if (first != columns.end())
        (*first)->moveTo();
    return true;
}

bool Runtime::scrollFrame(TableFrame& frame, int64_t top)
{
    InputScope input {*this};
    if (!acceptsInput(frame) || frame.rowCount() == 0)
        return false;
    const int64_t first = frame.setTopRow(top);
    // Keeps the current row in view. With 11 as the first row and 10 rows in view, the last is 20:
    // a current row of 5 moves to 11, and one of 25 to 20. The row count caps it, so with 15 rows
    // the last is 15.
    const int64_t last = std::min(first + frame.rowsInView() - 1, frame.rowCount());
    const int64_t current = frame.currentRow();
    if (current < first)
        return frame.moveToRow(first);
    if (current > last)
        return frame.moveToRow(last);
    return true;
}

bool Runtime::hover(Control& control)
{
    InputScope input {*this};
    if (!acceptsInput(control))
        return false;
    Event event(EventKind::MouseEnter, &control);
    m_statusLine.entering(control);
    control.form().dispatch(event);
    m_statusLine.entered();
    return true;
}

void Runtime::leave()
{
    m_statusLine.left();
}

namespace {

// The pointer leads into `popUp`, which must outlive its use. Separators are skipped, since their
// id of 0 could match a search by id.
const MenuItem* findItem(const PopUpMenu& popUp, const std::function<bool(const MenuItem&)>& match)
{
    for (const auto& item : popUp.items()) {
        if (!item.separator && match(item))
            return &item;
    }
    return nullptr;
}

} // namespace

std::optional<MenuItem> Runtime::findMenuItem(
    std::string_view menuLabel, std::string_view itemLabel) const
{
    const auto byLabel = [&](const MenuItem& item) { return item.label == itemLabel; };
    if (m_menuBar) {
        for (const auto& [label, popUp] : m_menuBar->popUps()) {
            if (label != menuLabel)
                continue;
            if (const MenuItem* item = findItem(popUp, byLabel))
                return *item;
        }
    }
    if (const WindowMenu* menu = windowMenu(); menu && menu->label == menuLabel) {
        // These items are made for this call alone, so the match is returned as a copy.
        const PopUpMenu items = menu->items();
        if (const MenuItem* item = findItem(items, byLabel))
            return *item;
    }
    return std::nullopt;
}

bool Runtime::chooseMenu(int id)
{
    InputScope input {*this};
    Form* form = activeForm();
    if (!form)
        return false;
    const auto byId = [id](const MenuItem& item) { return item.id == id; };
    const MenuItem* chosen = nullptr;
    // The first match on the bar decides, even a grayed one: it is refused below and the window
    // menu is not tried.
    for (std::size_t i = 0; m_menuBar && i < m_menuBar->popUps().size() && !chosen; ++i)
        chosen = findItem(m_menuBar->popUps()[i].second, byId);
    auto keep = form->shared_from_this();
    if (!chosen) {
        // Not on the form's bar: the window menu's item, which the window acts on.
        const WindowMenu* menu = windowMenu();
        const PopUpMenu items = menu ? menu->items() : PopUpMenu();
        const MenuItem* item = findItem(items, byId);
        if (!item || !item->isEnabled())
            return false;
        // Copied because the choice may close the form or set another window menu, which would
        // destroy the function while it runs.
        const auto choose = menu->choose;
        choose(id);
        return true;
    }
    if (!chosen->isEnabled())
        return false;
    MenuEvent event(form->active(), id);
    form->dispatch(event);
    return true;
}

bool Runtime::closeBox(Form& form)
{
    InputScope input {*this};
    if (&form != activeForm())
        return false;
    return form.close();
}

bool Runtime::takeSuggestion(int item)
{
    InputScope input {*this};
    const Form* form = activeForm();
    // Suggestions belong to one field, so a choice is refused once another field is active.
    return form && m_assistant->suggestionField() == form->active() && m_assistant->take(item);
}

void Runtime::closeAll()
{
    // The top form is read afresh each time, as closing one may open or close others. A form that
    // refuses to close is taken off the list anyway, so the loop moves on.
    while (!m_forms.empty()) {
        auto top = m_forms.back();
        if (!top->close())
            formClosed(*top);
    }
}

} // namespace host::ui
