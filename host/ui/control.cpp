// The controls of a form: their common behaviour, the containers, fields and lists.
#include "host/ui/control.h"

#include "host/base/text.h"
#include "host/data/cursor/table_transaction.h"
#include "host/data/cursor/tcursor.h"
#include "host/ui/default_handling.h"
#include "host/ui/form.h"
#include "host/ui/post_failure.h"
#include "host/ui/runtime.h"

#include <algorithm>

namespace host::ui {

using host::data::Value;

const char* className(ObjectClass objectClass)
{
    switch (objectClass) {
    case ObjectClass::Form:
        return "Form";
    case ObjectClass::Page:
        return "Page";
    case ObjectClass::Box:
        return "Box";
    case ObjectClass::Button:
        return "Button";
    case ObjectClass::Text:
        return "Text";
    case ObjectClass::Field:
        return "Field";
    case ObjectClass::List:
        return "List";
    case ObjectClass::TableFrame:
        return "TableFrame";
    case ObjectClass::Record:
        return "Record";
    }
    return "?";
}

Control::Control(
    ObjectClass objectClass, Form* form, Control* container, std::string name, Rect rect)
    : m_class(objectClass)
    , m_form(form)
    , m_container(container)
    , m_name(std::move(name))
    , m_rect(rect)
{
    // Tests the member because the parameter has been moved from. An unnamed control gets its name
    // from the form, so `form` must not be null in that case.
    if (m_name.empty())
        m_name = form->nextAutoName(objectClass);
}

Control::~Control() = default;

std::string Control::containerName() const
{
    return m_container ? m_container->name() : "";
}

std::string Control::path() const
{
    // The path starts at the page and leaves out the form: a field "a" in a box "b" on page "p" is
    // "p.b.a".
    if (!m_container || m_class == ObjectClass::Page)
        return m_name;
    return m_container->path() + "." + m_name;
}

void Control::setRect(Rect rect)
{
    m_rect = rect;
    changed();
}

Rect Control::pageRect() const
{
    Rect r = m_rect;
    // Each rectangle is relative to its container, so the offsets are summed up to the page, whose
    // own position is left out. A field at (5, 5) in a box at (10, 20) lies at (15, 25); its size
    // is unchanged.
    for (Control* c = m_container; c && c->m_class != ObjectClass::Page; c = c->m_container) {
        r.x += c->m_rect.x;
        r.y += c->m_rect.y;
    }
    return r;
}

void Control::setColor(Color color)
{
    m_color = color;
    changed();
}

void Control::setText(std::string text)
{
    m_text = std::move(text);
    changed();
}

void Control::setVisible(bool visible)
{
    m_visible = visible;
    changed();
}

void Control::on(EventKind kind, Handler handler)
{
    // One handler per kind: a later call replaces the earlier handler.
    m_handlers[kind] = std::move(handler);
}

void Control::onKey(std::function<void(KeyEvent&)> handler)
{
    // The cast is unchecked. Whoever dispatches an event of this kind must have built it as a
    // KeyEvent; the same goes for MenuEvent and ActionEvent in the two methods below.
    on(EventKind::KeyPhysical,
        [handler = std::move(handler)](Event& e) { handler(static_cast<KeyEvent&>(e)); });
}

void Control::onMenu(std::function<void(MenuEvent&)> handler)
{
    on(EventKind::MenuAction,
        [handler = std::move(handler)](Event& e) { handler(static_cast<MenuEvent&>(e)); });
}

void Control::onAction(std::function<void(ActionEvent&)> handler)
{
    on(EventKind::Action,
        [handler = std::move(handler)](Event& e) { handler(static_cast<ActionEvent&>(e)); });
}

bool Control::hasHandler(EventKind kind) const
{
    return m_handlers.count(kind) != 0;
}

void Control::runHandler(Event& event)
{
    auto it = m_handlers.find(event.kind());
    if (it == m_handlers.end())
        return;
    // A handler may replace handlers while it runs; keep this one alive meanwhile.
    Handler handler = it->second;
    handler(event);
}

bool Control::moveTo()
{
    if (!m_form->isOpen() || !canFocus())
        return false;
    return m_form->setActive(this);
}

bool Control::pushButton()
{
    if (m_class != ObjectClass::Button || !m_form->isOpen())
        return false;
    // The result tells that the event was dispatched, not what a handler made of it.
    Event event(EventKind::PushButton, this);
    m_form->dispatch(event);
    return true;
}

bool Control::action(ActionId id)
{
    if (!m_form->isOpen())
        return false;
    ActionEvent event(this, id);
    Form* form = m_form;
    // Stays true if a handler keeps the default action from running, so true does not prove that
    // the action took place. The lambda refers to this local, so it must not be run after
    // dispatch() has returned.
    bool done = true;
    event.setDefaultAction([form, this, id, &done] { done = runDefaultAction(*form, *this, id); });
    m_form->dispatch(event);
    return done;
}

bool Control::resync(host::data::TCursor& cursor)
{
    Binding* own = binding();
    if (!own)
        return false;
    bool ok = own->resync(cursor);
    // A frame brought in step with a cursor shows the cursor's row first, and the rows
    // after it: a handler moves the cursor to the row it wants the view to start at.
    if (auto* frame = dynamic_cast<TableFrame*>(this))
        frame->setTopRow(frame->currentRow());
    changed();
    return ok;
}

// The nearest binding wins: the control's own, then that of each container outwards. A form
// without one falls back to its page's binding, so a request made on the form itself still reaches
// the page's table.
Binding* Control::binding() const
{
    for (const Control* c = this; c; c = c->m_container) {
        if (c->m_binding)
            return c->m_binding.get();
        if (c->m_class == ObjectClass::Form && c->m_form->page() && c->m_form->page()->m_binding)
            return c->m_form->page()->m_binding.get();
    }
    return nullptr;
}

Binding& Control::bindTable(std::string_view tablePath)
{
    // The table is not opened yet. An earlier binding of this control is destroyed, and links made
    // with follow() hold plain pointers to it, so tables are to be bound first and linked
    // afterwards.
    m_binding = std::make_unique<Binding>(m_form->session(), std::string(tablePath));
    return *m_binding;
}

Box& Control::addBox(std::string_view name, Rect rect, bool framed)
{
    return adopt<Box>(m_form, this, std::string(name), rect, framed);
}

Button& Control::addButton(
    std::string_view name, Rect rect, std::string_view caption, Picture picture)
{
    return adopt<Button>(m_form, this, std::string(name), rect, std::string(caption), picture);
}

Text& Control::addText(std::string_view name, Rect rect, std::string_view text)
{
    return adopt<Text>(m_form, this, std::string(name), rect, std::string(text));
}

Field& Control::addField(std::string_view name, Rect rect)
{
    return adopt<Field>(m_form, this, std::string(name), rect, FieldDisplay::Plain);
}

Field& Control::addListField(std::string_view name, Rect rect, std::string_view listName)
{
    Field& field = adopt<Field>(m_form, this, std::string(name), rect, FieldDisplay::ListBox);
    // The list is a child of the field and fills it from (0, 0). Being its container is what lets
    // List::field() find the field again.
    field.setList(&field.adopt<List>(
        m_form, &field, std::string(listName), Rect {0, 0, rect.width, rect.height}));
    return field;
}

Field& Control::addDropDownField(std::string_view name, Rect rect, std::string_view listName)
{
    Field& field = adopt<Field>(m_form, this, std::string(name), rect, FieldDisplay::DropDown);
    field.setList(&field.adopt<List>(
        m_form, &field, std::string(listName), Rect {0, 0, rect.width, rect.height}));
    return field;
}

TableFrame& Control::addTableFrame(std::string_view name, Rect rect, std::string_view tablePath)
{
    return adopt<TableFrame>(m_form, this, std::string(name), rect, std::string(tablePath));
}

void Control::changed()
{
    if (m_form)
        m_form->runtime().changed();
}

Page::Page(Form* form, std::string name, Rect rect)
    : Control(ObjectClass::Page, form, form, std::move(name), rect)
{
}

namespace {
// Goes depth first, so a container is named before the controls inside it. The control passed in
// is not named itself.
void collectNames(const Control& control, std::vector<std::string>& names)
{
    for (const auto& child : control.children()) {
        names.push_back(child->path());
        collectNames(*child, names);
    }
}
} // namespace

void Page::enumObjectNames(std::vector<std::string>& names) const
{
    names.clear();
    collectNames(*this, names);
}

Box::Box(Form* form, Control* container, std::string name, Rect rect, bool framed)
    : Control(ObjectClass::Box, form, container, std::move(name), rect)
{
    setFramed(framed);
}

Button::Button(Form* form, Control* container, std::string name, Rect rect, std::string caption,
    Picture picture)
    : Control(ObjectClass::Button, form, container, std::move(name), rect)
    , m_picture(picture)
{
    // setText() reports a change, so the form must already be able to reach its runtime while
    // controls are being built.
    setText(std::move(caption));
}

Text::Text(Form* form, Control* container, std::string name, Rect rect, std::string text)
    : Control(ObjectClass::Text, form, container, std::move(name), rect)
{
    setText(std::move(text));
}

Field::Field(Form* form, Control* container, std::string name, Rect rect, FieldDisplay display)
    : Control(ObjectClass::Field, form, container, std::move(name), rect)
    , m_display(display)
{
}

// A calculation comes before a bound column, and a bound column before the field's own stored
// value. A bound field that finds no binding is blank.
Value Field::value() const
{
    if (m_calculation)
        return m_calculation();
    if (isBound()) {
        Binding* own = binding();
        return own ? own->value(m_column) : Value();
    }
    return m_value;
}

bool Field::setValue(const Value& value)
{
    if (isCalculated())
        return false;
    if (isBound()) {
        Binding* own = binding();
        if (!own)
            return false;
        // A value for a table without rows starts a new record as the Ins key does, so a
        // form that refuses record inserts refuses this one too.
        if (own->isEdit() && own->rowCount() == 0 && !own->isPending()) {
            action(ActionId::DataInsertRecord);
            if (!own->isPending())
                return false;
        }
        if (!own->setValue(m_column, value)) {
            // An edit the table engine refused before it began (another user has the
            // record) has its box; the field shows the record as it was.
            if (own->isEdit()) {
                if (const auto box = refusedEditBox(own->cursor().status().message()))
                    form().runtime().msgStop(box->title, box->text);
            }
            return false;
        }
    } else {
        m_value = value;
    }
    changed();
    Event event(EventKind::NewValue, this);
    form().dispatch(event);
    return true;
}

// Part of what identifies a placed caret: two rows can hold the same text, and the row number
// tells them apart. It is 0 for an unbound field.
int64_t Field::shownRow() const
{
    Binding* own = isBound() ? binding() : nullptr;
    return own ? own->currentRow() : 0;
}

TextCaret Field::caret() const
{
    const std::string shown = text();
    // A placed caret counts only while the field shows the same text on the same row. Otherwise
    // the caret goes to the end with nothing selected: {4, 4} for "Name".
    if (m_caret && m_caret->text == shown && m_caret->row == shownRow())
        return m_caret->caret;
    const std::size_t end = utf8Length(shown);
    return {end, end};
}

void Field::setCaret(TextCaret caret)
{
    std::string shown = text();
    const std::size_t length = utf8Length(shown);
    // Both ends are counted in characters and held within the text: position 5 in "abc" becomes 3.
    caret = {std::min(caret.position, length), std::min(caret.anchor, length)};
    m_caret = PlacedCaret {std::move(shown), shownRow(), caret};
    changed();
}

void Field::rememberEdit(std::string before, TextCaret caretBefore)
{
    // Enough to take back what a user typed into one field in one go.
    constexpr std::size_t KeptEdits = 200;
    if (m_edits.size() == KeptEdits)
        m_edits.erase(m_edits.begin());
    m_edits.push_back({std::move(before), caretBefore, text(), shownRow()});
}

bool Field::undoEdit()
{
    // A value set from elsewhere, or another row of a frame, is not the edit's to undo.
    if (m_edits.empty() || m_edits.back().after != text() || m_edits.back().row != shownRow()) {
        m_edits.clear();
        return false;
    }
    Edit edit = std::move(m_edits.back());
    m_edits.pop_back();
    if (!setValue(host::data::Value(edit.before)))
        return false;
    setCaret(edit.caretBefore);
    return true;
}

// Gives a width only for an open table's Alpha column. An unbound field, a closed table, an
// unknown column and other field types all give 0.
std::size_t Field::maxLength() const
{
    Binding* own = isBound() ? binding() : nullptr;
    if (!own || !own->isOpen())
        return 0;
    const host::data::TableSchema& schema = own->cursor().schema();
    const auto index = schema.indexOf(m_column);
    if (!index || schema.fields[*index].type != host::data::FieldType::Alpha)
        return 0;
    return static_cast<std::size_t>(schema.fields[*index].width);
}

void Field::setCalculation(std::function<Value()> calculation)
{
    // An empty function takes the calculation away, and value() then reads the column or the
    // stored value again.
    m_calculation = std::move(calculation);
}

void Field::setCaption(std::string caption, Rect captionRect, Rect valueRect)
{
    m_caption = std::move(caption);
    m_captionRect = captionRect;
    m_valueRect = valueRect;
}

List::List(Form* form, Control* container, std::string name, Rect rect)
    : Control(ObjectClass::List, form, container, std::move(name), rect)
{
}

// A count of zero or less empties the list, and growing it adds empty items. With 5 items and
// selection 4, a count of 2 moves the selection to 2.
void List::setCount(int count)
{
    if (count <= 0)
        m_items.clear();
    else
        m_items.resize(static_cast<std::size_t>(count));
    // The parameter hides the method, hence `this->`.
    if (m_selection > this->count())
        m_selection = this->count();
    changed();
}

bool List::setSelection(int selection)
{
    // Positions start at 1 and 0 selects nothing. One past the last item is allowed too: it is the
    // place where setValue() appends.
    if (selection < 0 || selection > count() + 1)
        return false;
    m_selection = selection;
    changed();
    return true;
}

std::string List::value() const
{
    // Empty when nothing is selected or the selection stands past the last item, since item()
    // checks the range.
    return item(m_selection);
}

bool List::setValue(std::string value)
{
    if (m_selection < 1)
        return false;
    // With 3 items and selection 4 the value becomes item 4. The selection keeps its number and so
    // stands on the new item.
    if (m_selection == count() + 1)
        m_items.push_back(std::move(value));
    else
        m_items[static_cast<std::size_t>(m_selection - 1)] = std::move(value);
    changed();
    return true;
}

std::string List::item(int position) const
{
    if (position < 1 || position > count())
        return {};
    return m_items[static_cast<std::size_t>(position - 1)];
}

bool List::removeItem(int position)
{
    if (position < 1 || position > count())
        return false;
    m_items.erase(m_items.begin() + (position - 1));
    // The selection keeps its number. Removing item 2 of 4 while 3 is selected leaves 3, now the
    // former fourth item; it is pulled back only when it would lie past the end.
    if (m_selection > count())
        m_selection = count();
    changed();
    return true;
}

bool List::setDataSource(std::string source)
{
    m_dataSource = std::move(source);
    m_source.reset();
    m_sourceColumn.clear();
    std::string_view spec = m_dataSource;
    if (spec.size() >= 2 && spec.front() == '[' && spec.back() == ']')
        spec = spec.substr(1, spec.size() - 2);
    const auto dot = spec.rfind('.');
    if (dot != std::string_view::npos && dot > 0) {
        auto cursor = std::make_unique<host::data::TCursor>(form().session());
        m_sourceColumn = std::string(spec.substr(dot + 1));
        if (cursor->open(spec.substr(0, dot)) && cursor->schema().indexOf(m_sourceColumn))
            m_source = std::move(cursor);
    }
    const bool ok = readDataSource();
    if (m_selection > count())
        m_selection = count();
    changed();
    return ok;
}

bool List::readDataSource()
{
    m_items.clear();
    if (!m_source)
        return false;
    // One state of the table: another process's change waits until the list is read.
    const host::data::TableTransaction reading(
        *m_source, host::data::TableTransaction::Access::Read);
    m_sourceChanges = m_source->changeCount();
    for (bool more = m_source->home() && m_source->nRecords() > 0; more;
         more = m_source->nextRecord())
        m_items.push_back(m_source->value(m_sourceColumn).display());
    return true;
}

bool List::followDataSource()
{
    if (!m_source || m_source->changeCount() == m_sourceChanges)
        return false;
    const std::vector<std::string> before = m_items;
    const std::string selected = value();
    readDataSource();
    if (m_items == before)
        return false;
    // The selected item by its text; an item changed in place (as many items as before)
    // keeps its place; one that is gone leaves nothing selected.
    const auto kept = std::find(m_items.begin(), m_items.end(), selected);
    if (m_selection > 0 && kept != m_items.end())
        m_selection = static_cast<int>(kept - m_items.begin()) + 1;
    else if (m_selection > 0 && m_items.size() != before.size())
        m_selection = 0;
    changed();
    return true;
}

std::string List::dataSourceFile() const
{
    return m_source ? m_source->table().fileName() : std::string();
}

Field* List::field() const
{
    // Null for a list that does not sit directly in a field.
    return dynamic_cast<Field*>(container());
}

// Lets a list stand for the field it belongs to. Null for a control that is neither a field nor a
// list inside one.
Field* fieldOf(Control& control)
{
    if (auto* list = dynamic_cast<List*>(&control))
        return list->field();
    return dynamic_cast<Field*>(&control);
}

TableFrame* frameOf(Control& control)
{
    // The search begins with the control itself, so a frame finds itself and a control inside
    // frames finds the nearest one.
    for (Control* c = &control; c; c = c->container()) {
        if (auto* frame = dynamic_cast<TableFrame*>(c))
            return frame;
    }
    return nullptr;
}

} // namespace host::ui
