// Forms: their object trees, window state and the services their handlers call.
#include "host/ui/form.h"

#include "host/ui/post_failure.h"
#include "host/ui/runtime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace host::ui {

namespace {

// For these kinds dispatch() walks up the containers to the nearest handler; other kinds stay with
// the target.
bool isBubbling(EventKind kind)
{
    return kind == EventKind::KeyPhysical || kind == EventKind::Action
        || kind == EventKind::MenuAction || kind == EventKind::MouseDouble;
}

// Searches depth first, a child's whole subtree before its next sibling, so of two objects with
// the same name the one in the earlier branch wins. The root itself is not tested.
Control* findByName(const Control& root, std::string_view name)
{
    for (const auto& child : root.children()) {
        if (child->name() == name)
            return child.get();
        if (Control* found = findByName(*child, name))
            return found;
    }
    return nullptr;
}

// The walk starts at the object itself, so a record gives itself; null gives null.
Record* recordOf(Control* object)
{
    for (Control* c = object; c; c = c->container()) {
        if (c->objectClass() == ObjectClass::Record)
            return static_cast<Record*>(c);
    }
    return nullptr;
}

// Lists the objects in child order. A hidden object leaves out its whole subtree, even children
// that are visible themselves.
void collectFocusable(Control& control, std::vector<Control*>& out)
{
    for (const auto& child : control.children()) {
        if (!child->isVisible())
            continue;
        if (child->canFocus()) {
            out.push_back(child.get());
            continue; // the list inside a list field is reached through the field
        }
        collectFocusable(*child, out);
    }
}

void collectBindings(const Control& control, std::vector<Binding*>& out)
{
    if (control.ownBinding())
        out.push_back(control.ownBinding());
    for (const auto& child : control.children())
        collectBindings(*child, out);
}

void collectFrames(const Control& control, std::vector<TableFrame*>& out)
{
    for (const auto& child : control.children()) {
        if (auto* frame = dynamic_cast<TableFrame*>(child.get()))
            out.push_back(frame);
        collectFrames(*child, out);
    }
}

} // namespace

// Control gets `this` before the form's own members exist, so its constructor may keep the pointer
// but must not reach the runtime through it.
Form::Form(Runtime& runtime, std::string moduleName, std::string title, int width, int height)
    : Control(ObjectClass::Form, this, nullptr, std::move(moduleName), Rect {0, 0, width, height})
    , m_runtime(runtime)
    , m_title(std::move(title))
    , m_position {0, 0, width, height}
{
}

Form::~Form() = default;

host::data::Session& Form::session() const
{
    return m_runtime.session();
}

void Form::setTitle(std::string title)
{
    m_title = std::move(title);
    changed();
}

Page& Form::addPage(std::string_view name)
{
    // A later page takes the place of the earlier one in m_page, the page that runOpen(),
    // tabOrder() and closeWith() work with.
    m_page = &adopt<Page>(this, std::string(name), Rect {0, 0, rect().width, rect().height});
    return *m_page;
}

// Finds an object by name or dotted path. Each part is looked for at any depth below the one
// before, so a path may skip levels: on a form "orders", "orders.total" drops the first part and
// finds "total" anywhere in the form. The first match of a part is final; if the next part is not
// below it, the result is null.
Control* Form::attach(std::string_view nameOrPath) const
{
    if (nameOrPath.empty())
        return nullptr;
    if (nameOrPath == name())
        return const_cast<Form*>(this);
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        auto dot = nameOrPath.find('.', start);
        parts.push_back(
            nameOrPath.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    std::size_t first = parts[0] == name() ? 1 : 0;
    if (first == parts.size())
        return const_cast<Form*>(this);
    Control* current
        = m_page && parts[first] == m_page->name() ? m_page : findByName(*this, parts[first]);
    for (std::size_t i = first + 1; current && i < parts.size(); ++i)
        current = findByName(*current, parts[i]);
    return current;
}

// Does not return: it ends the process. The name is printed with an explicit length because a
// string_view need not end in a null character.
void Form::missingObject(std::string_view name) const
{
    std::fprintf(stderr, "velta: form %s has no object %.*s\n", this->name().c_str(),
        static_cast<int>(name.size()), name.data());
    std::abort();
}

// Falls back from the focused object to the page, then to the form itself, so it is never null;
// action() relies on that.
Control* Form::active() const
{
    if (m_active)
        return m_active;
    return m_page ? static_cast<Control*>(m_page) : const_cast<Form*>(this);
}

// The count runs separately for each class and starts again with each form, so these names are
// unique within one form, not across forms.
std::string Form::nextAutoName(ObjectClass objectClass)
{
    return std::string("#") + host::ui::className(objectClass)
        + std::to_string(++m_autoNames[objectClass]);
}

std::vector<Binding*> Form::bindings() const
{
    std::vector<Binding*> out;
    collectBindings(*this, out);
    return out;
}

std::vector<TableFrame*> Form::frames() const
{
    std::vector<TableFrame*> out;
    collectFrames(*this, out);
    return out;
}

// Built afresh on each call, so it follows changes of visibility; empty while the form has no
// page.
std::vector<Control*> Form::tabOrder() const
{
    std::vector<Control*> out;
    if (m_page)
        collectFocusable(*m_page, out);
    return out;
}

void Form::openControl(Control& control)
{
    Event event(EventKind::Open, &control);
    dispatch(event);
    for (const auto& child : control.children())
        openControl(*child);
}

// The form's own Open handler runs before the tables are opened, those of the page and its objects
// after. The page's Arrive and the first focus come last.
void Form::runOpen()
{
    // A handler may close the form and so drop its last owner; this keeps the object alive until
    // the function ends.
    auto keep = shared_from_this();
    Event open(EventKind::Open, this);
    dispatch(open);
    for (Binding* binding : bindings())
        binding->open();
    if (!m_page || !m_open)
        return;
    openControl(*m_page);
    // An Open handler may have closed the form, which must then get no Arrive and no focus.
    if (!m_open)
        return;
    Event arrive(EventKind::Arrive, m_page);
    dispatch(arrive);
    // A handler that has already set the focus keeps its choice.
    if (!m_active) {
        // The focus starts in the first field (a form of buttons only: on its first).
        auto order = tabOrder();
        const auto field = std::find_if(order.begin(), order.end(),
            [](const Control* c) { return c->objectClass() != ObjectClass::Button; });
        if (field != order.end())
            setActive(*field);
        else if (!order.empty())
            setActive(order.front());
    }
}

// Takes an event through its stages: the form's handler as a pre-filter, then the target or the
// nearest container with a handler, then the default. The target must not be null.
void Form::dispatch(Event& event)
{
    std::shared_ptr<Form> keep;
    // shared_from_this() throws when no shared_ptr owns the form, so ownership is tested first.
    if (!weak_from_this().expired())
        keep = shared_from_this();
    Control* target = event.getTarget();
    // An event aimed at the form itself skips this stage, or its handler would run twice for it.
    if (target != this && hasHandler(event.kind())) {
        event.setPreFilter(true);
        runHandler(event);
        event.setPreFilter(false);
    }
    // A list keeps its keys: they never bubble to the form's own stage.
    const bool listKey
        = event.kind() == EventKind::KeyPhysical && target->objectClass() == ObjectClass::List;
    if (!isBubbling(event.kind()) || listKey) {
        target->runHandler(event);
    } else {
        // The first handler found ends the walk. If none is found below the form, the form's
        // handler runs a second time, now with isPreFilter() false.
        for (Control* c = target; c; c = c->container()) {
            if (c->hasHandler(event.kind())) {
                c->runHandler(event);
                break;
            }
        }
    }
    event.finishDefault();
}

// True also when there is nothing to post: no focus, or a focus outside a table frame's record.
bool Form::postActiveRecord()
{
    Record* record = recordOf(m_active);
    TableFrame* frame = record ? frameOf(*record) : nullptr;
    return !frame || postRecords(m_runtime, *frame->ownBinding());
}

// Moves the focus; null clears it. From field A in record 1 to field B in record 2 the order is:
// post record 1, Depart A, Depart 1, Arrive 2, Arrive B. Within one record there is no post, and
// just A departs and B arrives.
bool Form::setActive(Control* control)
{
    if (control == m_active)
        return true;
    Control* old = m_active;
    Record* oldRecord = recordOf(old);
    Record* newRecord = recordOf(control);
    // Leaving a record posts it; one the table refuses keeps the focus (its box says why).
    if (oldRecord && oldRecord != newRecord && !postActiveRecord())
        return false;
    if (old) {
        Event depart(EventKind::Depart, old);
        dispatch(depart);
    }
    if (oldRecord && oldRecord != newRecord) {
        Event depart(EventKind::Depart, oldRecord);
        dispatch(depart);
    }
    // Set between the Depart and Arrive events: Depart handlers still see the old object as
    // active, Arrive handlers the new one.
    m_active = control;
    if (auto* field = dynamic_cast<Field*>(control))
        field->resetCaret();
    if (newRecord && newRecord != oldRecord) {
        Event arrive(EventKind::Arrive, newRecord);
        dispatch(arrive);
    }
    // The record's Arrive handler may have moved the focus on; the object then gets no Arrive.
    if (control && m_active == control) {
        Event arrive(EventKind::Arrive, control);
        dispatch(arrive);
    }
    changed();
    return true;
}

bool Form::close()
{
    return closeWith(WaitResult::Closed);
}

bool Form::close(bool result)
{
    // A false result can't be told from a plain close(): both give WaitResult::Closed.
    return closeWith(result ? WaitResult::ClosedTrue : WaitResult::Closed);
}

// Handlers run first, while the form still counts as open; then the tables are posted and closed,
// and last the runtime is told. False when the form is closed or already closing.
bool Form::closeWith(WaitResult result)
{
    if (!m_open || m_closing)
        return false;
    auto keep = shared_from_this();
    // Stops a Close handler that calls close() from starting the whole sequence again.
    m_closing = true;
    Event form(EventKind::Close, this);
    dispatch(form);
    if (m_page) {
        Event page(EventKind::Close, m_page);
        dispatch(page);
    }
    // A record that can't be posted is lost with the form: say so before it goes.
    for (Binding* binding : bindings()) {
        // The result is ignored on purpose of the order here: a refused post does not stop the
        // close.
        postRecord(m_runtime, *binding);
        binding->close();
    }
    m_open = false;
    m_shown = false;
    // Lets a wait() on this form end; the state is complete before the runtime hears of it.
    m_waitEnded = true;
    m_waitResult = result;
    m_runtime.formClosed(*this);
    return true;
}

// Ends a wait and leaves the form open, so the caller can read from it and wait again. Without a
// waiter it does nothing.
void Form::formReturn()
{
    if (m_waiters == 0 || !m_open)
        return;
    m_waitEnded = true;
    m_waitResult = WaitResult::Returned;
}

bool Form::bringToTop()
{
    if (!m_open)
        return false;
    m_shown = true;
    m_runtime.formShown(*this);
    return true;
}

void Form::getPosition(int& x, int& y, int& width, int& height) const
{
    x = m_position.x;
    y = m_position.y;
    width = m_position.width;
    height = m_position.height;
}

// Refused once the form is closed, though getPosition() still gives the last position.
bool Form::setPosition(int x, int y, int width, int height)
{
    if (!m_open)
        return false;
    m_position = Rect {x, y, width, height};
    changed();
    return true;
}

bool Form::action(ActionId id)
{
    return active()->action(id);
}

void Form::msgStop(std::string_view title, std::string_view text) const
{
    m_runtime.msgStop(title, text);
}

void Form::msgInfo(std::string_view title, std::string_view text) const
{
    m_runtime.msgInfo(title, text);
}

void Form::message(std::string_view text) const
{
    m_runtime.message(text);
}

std::string Form::view(std::string_view title, const std::string& initial, bool masked) const
{
    return m_runtime.view(title, initial, masked);
}

std::string Form::viewAtMost(
    std::string_view title, const std::string& initial, std::size_t width) const
{
    return m_runtime.viewAtMost(title, initial, width);
}

void Form::delayScreenUpdates(bool hold) const
{
    m_runtime.delayScreenUpdates(hold);
}

void Form::setMouseShape(MouseShape shape) const
{
    m_runtime.driver().setMouseShape(shape);
}

void Form::maximize() const
{
    m_runtime.driver().maximize();
}

bool Form::isMaximized() const
{
    return m_runtime.driver().isMaximized();
}

// Waits can nest, hence a count. A form that is already closed ends the wait at once.
void Form::beginWait()
{
    ++m_waiters;
    m_waitEnded = !m_open;
}

// While the form is open the flag is cleared, so one formReturn() does not also end an outer wait;
// after a close it stays set and ends them all.
void Form::endWait()
{
    --m_waiters;
    if (m_open)
        m_waitEnded = false;
}

FormRef::FormRef(Runtime& runtime)
    : m_runtime(runtime)
{
}

// The form held before is let go even when opening fails, and `error` is overwritten on success
// too.
bool FormRef::open(std::string_view path, WinStyle style, std::string* error)
{
    std::string reason;
    m_form = m_runtime.openForm(path, style, reason);
    if (error)
        *error = reason;
    return static_cast<bool>(m_form);
}

bool FormRef::bringToTop()
{
    return m_form && m_form->bringToTop();
}

void FormRef::getPosition(int& x, int& y, int& width, int& height) const
{
    x = y = width = height = 0;
    if (m_form)
        m_form->getPosition(x, y, width, height);
}

bool FormRef::setPosition(int x, int y, int width, int height)
{
    return m_form && m_form->setPosition(x, y, width, height);
}

// Runs a nested input loop until the form closes or calls formReturn(). A form that is missing or
// closed beforehand gives Closed at once, whatever result it was closed with.
WaitResult FormRef::wait()
{
    if (!m_form || !m_form->isOpen())
        return WaitResult::Closed;
    // Handlers run during the loop and may open or replace the form in this FormRef; the local
    // copy keeps the awaited one alive and the calls paired.
    auto form = m_form;
    form->beginWait();
    m_runtime.syncViews();
    m_runtime.driver().runModal([form] { return form->waitEnded(); });
    WaitResult result = form->waitResult();
    form->endWait();
    return result;
}

bool FormRef::close()
{
    return m_form && m_form->close();
}

} // namespace host::ui
