// The default handling as tables: the key patterns and the action each stands for, what
// each of those actions does, and what each record or edit action does.
#include "host/ui/default_handling.h"

#include "host/base/text.h"
#include "host/ui/form.h"
#include "host/ui/post_failure.h"
#include "host/ui/runtime.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <functional>

namespace host::ui {

namespace {

/// What a key stands for.
enum class KeyAction {
    CloseApplication,
    CloseForm,
    OpenMenu,
    NextControl,
    PriorControl,
    PushButton,
    DoubleClickItem,
    ToggleFieldView,
    CopySelection,
    InsertRecord,
    DeleteRecord,
    NextRecord,
    PriorRecord,
    NextPage,
    PriorPage,
    CancelRecord,
    NextItem,
    PriorItem,
    CaretLeft,
    CaretRight,
    WordLeft,
    WordRight,
    CaretHome,
    CaretEnd,
    SelectAll,
    CutSelection,
    Paste,
    EraseBackward,
    EraseForward,
    UndoEdit,
    TypeCharacter,
};

using Modifiers = unsigned;
constexpr Modifiers None = 0;
constexpr Modifiers Alt = 1;
constexpr Modifiers Ctrl = 2;
constexpr Modifiers Shift = 4;

// Codes that stand for a class of keys.
constexpr int AnyLetterOrDigit = -1;
constexpr int AnyTypedCharacter = -2; // any key that types a character

/// Where the key must be aimed for a pattern to apply.
enum class Place {
    Anywhere,
    InFrame, // at a table frame or an object in one
    OnListField, // at a field with a list, or at its list
    OnPlainField, // at a field without a list, read-only or not
    OnTextField, // at a field that takes typing: not read-only, without a list
    OnButton, // at a button
    OnListBox, // at a field shown as a list box, or at its list
};

struct KeyPattern {
    int code; // a virtual key, or a class of keys above
    Modifiers held; // must be down
    Modifiers ignored = None; // may be up or down; the modifiers in neither must be up
    Place place = Place::Anywhere;
};

struct KeyBinding {
    KeyPattern pattern;
    KeyAction action;
};

/// The first pattern that a key matches gives its action; a key that matches none does
/// nothing. The order matters where patterns overlap: a frame's Up and Down move its
/// rows even when the field in it has a list. The caret keys select as they move while
/// Shift is held.
constexpr KeyBinding keyBindings[] = {
    // {{key, modifiers held, modifiers held or not, where}, action}
    {{vk::F4, Alt, Ctrl | Shift}, KeyAction::CloseApplication},
    {{vk::F4, Ctrl, Shift}, KeyAction::CloseForm},
    {{AnyLetterOrDigit, Alt, Shift}, KeyAction::OpenMenu},
    {{vk::Tab, None, Alt | Ctrl}, KeyAction::NextControl},
    {{vk::Tab, Shift, Alt | Ctrl}, KeyAction::PriorControl},
    {{vk::Space, None, None, Place::OnButton}, KeyAction::PushButton},
    {{vk::Return, None, None, Place::OnButton}, KeyAction::PushButton},
    {{vk::Space, None, None, Place::OnListBox}, KeyAction::DoubleClickItem},
    {{vk::Return, None}, KeyAction::NextControl},
    {{vk::Return, Shift}, KeyAction::PriorControl},
    {{vk::F2, None, Shift}, KeyAction::ToggleFieldView},
    {{vk::Insert, Ctrl, Shift}, KeyAction::CopySelection},
    {{'C', Ctrl, Shift}, KeyAction::CopySelection},
    {{vk::Insert, None, None, Place::InFrame}, KeyAction::InsertRecord},
    {{vk::Delete, Ctrl, Alt | Shift, Place::InFrame}, KeyAction::DeleteRecord},
    {{vk::Down, None, Shift, Place::InFrame}, KeyAction::NextRecord},
    {{vk::Up, None, Shift, Place::InFrame}, KeyAction::PriorRecord},
    {{vk::Next, None, Shift, Place::InFrame}, KeyAction::NextPage},
    {{vk::Prior, None, Shift, Place::InFrame}, KeyAction::PriorPage},
    {{vk::Escape, None, Shift, Place::InFrame}, KeyAction::CancelRecord},
    {{vk::Down, None, Shift, Place::OnListField}, KeyAction::NextItem},
    {{vk::Up, None, Shift, Place::OnListField}, KeyAction::PriorItem},
    {{vk::Left, None, Shift, Place::OnPlainField}, KeyAction::CaretLeft},
    {{vk::Right, None, Shift, Place::OnPlainField}, KeyAction::CaretRight},
    {{vk::Left, Ctrl, Shift, Place::OnPlainField}, KeyAction::WordLeft},
    {{vk::Right, Ctrl, Shift, Place::OnPlainField}, KeyAction::WordRight},
    {{vk::Home, None, Shift, Place::OnPlainField}, KeyAction::CaretHome},
    {{vk::End, None, Shift, Place::OnPlainField}, KeyAction::CaretEnd},
    {{'A', Ctrl, None, Place::OnPlainField}, KeyAction::SelectAll},
    {{'X', Ctrl, None, Place::OnTextField}, KeyAction::CutSelection},
    {{vk::Delete, Shift, None, Place::OnTextField}, KeyAction::CutSelection},
    {{'V', Ctrl, None, Place::OnTextField}, KeyAction::Paste},
    {{vk::Insert, Shift, None, Place::OnTextField}, KeyAction::Paste},
    {{vk::Back, None, Shift, Place::OnTextField}, KeyAction::EraseBackward},
    {{vk::Delete, None, None, Place::OnTextField}, KeyAction::EraseForward},
    {{'Z', Ctrl, None, Place::OnTextField}, KeyAction::UndoEdit},
    {{AnyTypedCharacter, None, Shift, Place::OnTextField}, KeyAction::TypeCharacter},
};

/// A key on its way to its effect.
struct KeyContext {
    Form& form;
    Control& target;
    Field* field; // the field aimed at, or the one that holds the list aimed at
    TableFrame* frame; // the frame the target stands in
    const KeyPress& key;
};

Modifiers modifiersOf(const KeyPress& key)
{
    return (key.alt ? Alt : None) | (key.control ? Ctrl : None) | (key.shift ? Shift : None);
}

bool codeMatches(int code, const KeyPress& key)
{
    if (code == AnyLetterOrDigit)
        return (key.code >= 'A' && key.code <= 'Z') || (key.code >= '0' && key.code <= '9');
    if (code == AnyTypedCharacter)
        return !key.character.empty();
    return code == key.code;
}

/// A field the user can type into.
bool takesTyping(const Field* field)
{
    return field && !field->isReadOnly() && !field->list();
}

bool placeMatches(Place place, const KeyContext& context)
{
    switch (place) {
    case Place::Anywhere:
        return true;
    case Place::InFrame:
        return context.frame != nullptr;
    case Place::OnListField:
        return context.field && context.field->list();
    case Place::OnPlainField:
        return context.field && !context.field->list();
    case Place::OnTextField:
        return takesTyping(context.field);
    case Place::OnButton:
        return context.target.objectClass() == ObjectClass::Button;
    case Place::OnListBox:
        return context.field && context.field->list()
            && context.field->display() == FieldDisplay::ListBox;
    }
    return false;
}

bool matches(const KeyPattern& pattern, const KeyContext& context)
{
    return (modifiersOf(context.key) & ~pattern.ignored) == pattern.held
        && codeMatches(pattern.code, context.key) && placeMatches(pattern.place, context);
}

/// Moves the focus one place along the tab order, round its ends. From outside the
/// order, forward goes to the first object and back to the last.
void moveFocus(const KeyContext& context, bool forward)
{
    auto order = context.form.tabOrder();
    if (order.empty())
        return;
    Control* from = context.field ? context.field : context.form.active();
    auto it = std::find(order.begin(), order.end(), from);
    std::size_t index = it == order.end() ? 0 : static_cast<std::size_t>(it - order.begin());
    if (!forward)
        index = (index + order.size() - 1) % order.size();
    else if (it != order.end())
        index = (index + 1) % order.size();
    order[index]->moveTo();
}

void openMenu(const KeyContext& context)
{
    Runtime& runtime = context.form.runtime();
    std::vector<std::string> labels;
    if (const Menu* bar = runtime.menuBar()) {
        for (const auto& entry : bar->popUps())
            labels.push_back(entry.first);
    }
    if (const WindowMenu* menu = runtime.windowMenu())
        labels.push_back(menu->label);
    for (std::string& label : runtime.driver().ownMenus())
        labels.push_back(std::move(label));
    for (const std::string& label : labels) {
        if (mnemonic(label) == context.key.vChar()) {
            runtime.driver().openMenu(label);
            return;
        }
    }
}

void movePage(const KeyContext& context, int direction)
{
    TableFrame& frame = *context.frame;
    const int64_t row = frame.currentRow() + direction * int64_t {frame.rowsInView()};
    frame.moveToRow(std::clamp<int64_t>(row, 1, std::max<int64_t>(1, frame.rowCount())));
}

/// Space on a list box does what a double click on its selected item does.
void doubleClickItem(const KeyContext& context)
{
    List& list = *context.field->list();
    if (list.selection() < 1)
        return;
    Event event(EventKind::MouseDouble, &list);
    context.form.dispatch(event);
}

void moveItem(const KeyContext& context, int direction)
{
    Field& field = *context.field;
    List& list = *field.list();
    const int next = list.selection() + direction;
    if (next >= 1 && next <= list.count()) {
        list.setSelection(next);
        field.setValue(list.value());
    }
}

TextEdit editOf(const Field& field)
{
    return TextEdit(field.text(), field.caret());
}

/// Takes the edited text into the field as the user's input (newValue runs) and the
/// caret where the edit left it; a field that refuses the text keeps its own.
void takeEdit(Field& field, const TextEdit& edit)
{
    std::string before = field.text();
    const TextCaret caretBefore = field.caret();
    if (edit.text() != before && !field.setValue(host::data::Value(edit.text())))
        return;
    if (field.text() != edit.text())
        return;
    field.setCaret(edit.caret());
    if (before != edit.text())
        field.rememberEdit(std::move(before), caretBefore);
}

/// Types `text` over the selection, as much as the field's width holds; the status line
/// says when the field is full.
void typeText(const Form& form, Field& field, std::string_view text)
{
    TextEdit edit = editOf(field);
    const std::size_t width = field.maxLength();
    const bool whole = edit.insert(text, width);
    takeEdit(field, edit);
    if (!whole)
        form.message(fieldFullMessage(width));
}

/// Moves the caret (selecting while Shift is held) with a move of TextEdit's.
template <auto move> void moveCaret(const KeyContext& context)
{
    TextEdit edit = editOf(*context.field);
    std::invoke(move, edit, context.key.shift);
    context.field->setCaret(edit.caret());
}

void moveHome(TextEdit& edit, bool extend)
{
    edit.moveTo(0, extend);
}

void moveEnd(TextEdit& edit, bool extend)
{
    edit.moveTo(edit.length(), extend);
}

void selectAll(TextEdit& edit, bool)
{
    edit.selectAll();
}

template <void (TextEdit::*erase)()> void eraseText(const KeyContext& context)
{
    TextEdit edit = editOf(*context.field);
    (edit.*erase)();
    takeEdit(*context.field, edit);
}

/// Sends the record or edit action to the target, whose handlers see it first.
template <ActionId id> void send(const KeyContext& context)
{
    context.target.action(id);
}

/// A row of an effect table: an action and what it does.
template <class Action, class Context> struct Effect {
    Action action;
    void (*run)(const Context&);
};

/// What the action does, by the table; null when the table lacks it.
template <class Action, class Context, std::size_t N>
auto effectOf(const Effect<Action, Context> (&table)[N], Action action)
{
    const auto* entry = std::find_if(
        std::begin(table), std::end(table), [action](const auto& e) { return e.action == action; });
    return entry == std::end(table) ? nullptr : entry->run;
}

template <class Action, class Context, std::size_t N>
constexpr bool hasEffect(const Effect<Action, Context> (&table)[N], Action action)
{
    return std::any_of(
        std::begin(table), std::end(table), [action](const auto& e) { return e.action == action; });
}

/// What each key action does.
constexpr Effect<KeyAction, KeyContext> keyEffects[] = {
    {KeyAction::CloseApplication, [](const KeyContext& c) { c.form.runtime().closeAll(); }},
    {KeyAction::CloseForm, [](const KeyContext& c) { c.form.close(); }},
    {KeyAction::OpenMenu, openMenu},
    {KeyAction::NextControl, [](const KeyContext& c) { moveFocus(c, true); }},
    {KeyAction::PriorControl, [](const KeyContext& c) { moveFocus(c, false); }},
    {KeyAction::PushButton, [](const KeyContext& c) { c.target.pushButton(); }},
    {KeyAction::DoubleClickItem, doubleClickItem},
    {KeyAction::ToggleFieldView, send<ActionId::EditToggleFieldView>},
    {KeyAction::CopySelection, send<ActionId::EditCopySelection>},
    {KeyAction::InsertRecord, send<ActionId::DataInsertRecord>},
    {KeyAction::DeleteRecord, send<ActionId::DataDeleteRecord>},
    {KeyAction::NextRecord, send<ActionId::DataNextRecord>},
    {KeyAction::PriorRecord, send<ActionId::DataPriorRecord>},
    {KeyAction::NextPage, [](const KeyContext& c) { movePage(c, 1); }},
    {KeyAction::PriorPage, [](const KeyContext& c) { movePage(c, -1); }},
    {KeyAction::CancelRecord, send<ActionId::DataCancelRecord>},
    {KeyAction::NextItem, [](const KeyContext& c) { moveItem(c, 1); }},
    {KeyAction::PriorItem, [](const KeyContext& c) { moveItem(c, -1); }},
    {KeyAction::CaretLeft, moveCaret<&TextEdit::moveLeft>},
    {KeyAction::CaretRight, moveCaret<&TextEdit::moveRight>},
    {KeyAction::WordLeft, moveCaret<&TextEdit::moveWordLeft>},
    {KeyAction::WordRight, moveCaret<&TextEdit::moveWordRight>},
    {KeyAction::CaretHome, moveCaret<moveHome>},
    {KeyAction::CaretEnd, moveCaret<moveEnd>},
    {KeyAction::SelectAll, moveCaret<selectAll>},
    {KeyAction::CutSelection, send<ActionId::EditCutSelection>},
    {KeyAction::Paste, send<ActionId::EditPaste>},
    {KeyAction::EraseBackward, eraseText<&TextEdit::eraseBackward>},
    {KeyAction::EraseForward, eraseText<&TextEdit::eraseForward>},
    {KeyAction::UndoEdit, [](const KeyContext& c) { c.field->undoEdit(); }},
    {KeyAction::TypeCharacter,
        [](const KeyContext& c) { typeText(c.form, *c.field, c.key.character); }},
};

/// An action on its way to its effect.
struct ActionContext {
    Form& form;
    Control& target;
    Binding* binding; // the table that serves the target
    TableFrame* frame; // the frame the target stands in
    Field* field; // the target, when it is a field
    bool& refused; // set when the table refuses the action
};

void postRecord(const ActionContext& context)
{
    Runtime& runtime = context.form.runtime();
    if (context.binding) {
        context.refused = !host::ui::postRecord(runtime, *context.binding);
        return;
    }
    for (Binding* each : context.form.bindings())
        context.refused = !host::ui::postRecord(runtime, *each) || context.refused;
}

void stepRecord(const ActionContext& context, int step)
{
    if (context.frame) {
        const int64_t row = context.frame->currentRow() + step;
        if (row >= 1 && row <= context.frame->rowCount())
            context.frame->moveToRow(row);
    } else if (context.binding && postRecords(context.form.runtime(), *context.binding)) {
        if (step > 0)
            context.binding->nextRow();
        else
            context.binding->priorRow();
        context.form.runtime().changed();
    }
}

/// Runs a change of the target's table (none without one), then has the views redrawn.
template <auto change> void changeRecord(const ActionContext& context)
{
    if (context.binding)
        (context.binding->*change)();
    context.form.runtime().changed();
}

/// Rows are not inserted where they could never be filled in.
void insertRecord(const ActionContext& context)
{
    if (context.frame && context.frame->hasReadOnlyKeyColumn()) {
        context.form.message("Rows are added with the arrow buttons.");
        return;
    }
    changeRecord<&Binding::insertRecord>(context);
}

/// Copies the selection, or the whole value when nothing is selected.
void copySelection(const ActionContext& context)
{
    if (!context.field)
        return;
    const TextEdit edit = editOf(*context.field);
    context.form.runtime().driver().setClipboard(
        edit.hasSelection() ? edit.selectedText() : edit.text());
}

void cutSelection(const ActionContext& context)
{
    if (!takesTyping(context.field))
        return;
    TextEdit edit = editOf(*context.field);
    if (!edit.hasSelection())
        return;
    context.form.runtime().driver().setClipboard(edit.selectedText());
    edit.eraseForward();
    takeEdit(*context.field, edit);
}

void paste(const ActionContext& context)
{
    if (takesTyping(context.field))
        typeText(context.form, *context.field, context.form.runtime().driver().clipboard());
}

void toggleFieldView(const ActionContext& context)
{
    if (!context.field)
        return;
    context.field->setFieldView(!context.field->isFieldView());
    context.form.runtime().changed();
}

/// What each record or edit action does.
constexpr Effect<ActionId, ActionContext> actionEffects[] = {
    {ActionId::DataPostRecord, postRecord},
    {ActionId::DataNextRecord, [](const ActionContext& c) { stepRecord(c, 1); }},
    {ActionId::DataPriorRecord, [](const ActionContext& c) { stepRecord(c, -1); }},
    {ActionId::DataInsertRecord, insertRecord},
    {ActionId::DataDeleteRecord, changeRecord<&Binding::deleteRecord>},
    {ActionId::DataCancelRecord, changeRecord<&Binding::cancelRecord>},
    {ActionId::EditCopySelection, copySelection},
    {ActionId::EditCutSelection, cutSelection},
    {ActionId::EditPaste, paste},
    {ActionId::EditToggleFieldView, toggleFieldView},
};

constexpr bool everyBoundActionHasAnEffect()
{
    for (const auto& binding : keyBindings) {
        if (!hasEffect(keyEffects, binding.action))
            return false;
    }
    return true;
}
static_assert(everyBoundActionHasAnEffect(), "an action a key stands for lacks its effect");

constexpr bool everyActionIdHasAnEffect()
{
    for (auto id = static_cast<int>(ActionId::DataPostRecord);
         id <= static_cast<int>(ActionId::EditToggleFieldView); ++id) {
        if (!hasEffect(actionEffects, static_cast<ActionId>(id)))
            return false;
    }
    return true;
}
static_assert(everyActionIdHasAnEffect(), "a record or edit action lacks its effect");

} // namespace

std::string fieldFullMessage(std::size_t width)
{
    return "The field is full: at most " + std::to_string(width) + " characters.";
}

void pasteText(const Form& form, Field& field, std::string_view text)
{
    if (takesTyping(&field))
        typeText(form, field, text.substr(0, text.find_first_of("\r\n")));
}

void runDefaultKey(Form& form, Control& target, const KeyPress& key)
{
    if (!form.isOpen())
        return;
    const KeyContext context {form, target, fieldOf(target), frameOf(target), key};
    const auto* binding = std::find_if(std::begin(keyBindings), std::end(keyBindings),
        [&](const KeyBinding& b) { return matches(b.pattern, context); });
    if (binding != std::end(keyBindings))
        effectOf(keyEffects, binding->action)(context);
}

bool runDefaultAction(Form& form, Control& target, ActionId id)
{
    if (!form.isOpen())
        return true;
    bool refused = false;
    const ActionContext context {
        form, target, target.binding(), frameOf(target), dynamic_cast<Field*>(&target), refused};
    const auto effect = effectOf(actionEffects, id);
    assert(effect && "every record and edit action has its effect in actionEffects");
    if (effect)
        effect(context);
    return !refused;
}

} // namespace host::ui
