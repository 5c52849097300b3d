// The objects of a form: each has a name, a class, a container, children in design
// order, a place in twips, a colour, and handlers per event. Forms build their tree
// in design order with the add* builders and attach handlers with on().
#pragma once

#include "host/data/values/value.h"
#include "host/ui/binding.h"
#include "host/ui/event.h"
#include "host/ui/geometry.h"
#include "host/ui/text_edit.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::ui {

class Form;
class Box;
class Button;
class Text;
class Field;
class List;
class TableFrame;
class Record;

enum class ObjectClass { Form, Page, Box, Button, Text, Field, List, TableFrame, Record };
/// "Form", "Page", "Box", "Button", "Text", "Field", "List", "TableFrame", "Record".
const char* className(ObjectClass objectClass);

/// The pictures buttons can carry.
enum class Picture {
    None,
    DoubleArrowRight,
    ArrowRight,
    ArrowLeft,
    DoubleArrowLeft,
    TriangleUp,
    TriangleDown,
    RedCross,
    Lightning,
    QuestionMark,
};

class Control {
public:
    Control(ObjectClass objectClass, Form* form, Control* container, std::string name, Rect rect);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    /// The object's own name (unnamed objects get "#Box3"-style names).
    const std::string& name() const { return m_name; }
    ObjectClass objectClass() const { return m_class; }
    std::string className() const { return host::ui::className(m_class); }
    Control* container() const { return m_container; }
    /// The container's name; empty for the form.
    std::string containerName() const;
    /// Dotted path from the page ("#Page1.SourceBox.AS_SourceListBox"), usable with attach.
    std::string path() const;
    const std::vector<std::unique_ptr<Control>>& children() const { return m_children; }
    Form& form() const { return *m_form; }

    const Rect& rect() const { return m_rect; }
    void setRect(Rect rect);
    /// Position relative to the page.
    Rect pageRect() const;
    std::optional<Color> color() const { return m_color; }
    void setColor(Color color);
    /// The caption of a label or a button.
    const std::string& text() const { return m_text; }
    void setText(std::string text);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    bool isFramed() const { return m_framed; }
    void setFramed(bool framed) { m_framed = framed; }
    /// The one-line hint the object shows on the status line when the mouse enters it
    /// (its MouseEnter handler writes it); the desktop also gives it to screen readers.
    const std::string& hint() const { return m_hint; }
    void setHint(std::string hint) { m_hint = std::move(hint); }

    /// Attaches the handler of one event (replacing any earlier one).
    void on(EventKind kind, Handler handler);
    void onKey(std::function<void(KeyEvent&)> handler);
    void onMenu(std::function<void(MenuEvent&)> handler);
    void onAction(std::function<void(ActionEvent&)> handler);
    bool hasHandler(EventKind kind) const;
    /// Runs this object's own handler of the event, if it has one.
    void runHandler(Event& event);

    /// Moves the focus to this object (depart and arrive run). False on a closed form, an
    /// object that cannot take the focus, or when the record the focus leaves can't be
    /// posted.
    bool moveTo();
    /// Runs the button's pushButton handler to its end. False for other objects.
    bool pushButton();
    /// Sends a record or edit action to this object (it bubbles to its containers).
    /// False on a closed form, and when the host's handling of it was refused: a record
    /// the table would not post (its box has said why).
    bool action(ActionId id);
    /// The form or frame stands on the cursor's row (for a field: its table's row).
    bool resync(host::data::TCursor& cursor);

    /// The table binding that serves this object: its own, or its nearest container's.
    Binding* binding() const;
    /// Binds a table to this object (a table frame, or a page for a single-record form).
    Binding& bindTable(std::string_view tablePath);
    Binding* ownBinding() const { return m_binding.get(); }

    /// True when the focus can rest on this object (fields, lists, frames' fields,
    /// buttons): the object is a stop of the form's tab order.
    virtual bool canFocus() const { return false; }

    // Builders, in design order.
    Box& addBox(std::string_view name, Rect rect, bool framed = false);
    Button& addButton(std::string_view name, Rect rect, std::string_view caption,
        Picture picture = Picture::None);
    Text& addText(std::string_view name, Rect rect, std::string_view text);
    Field& addField(std::string_view name, Rect rect);
    /// A field that shows its list as a list box; `listName` names the list inside.
    Field& addListField(std::string_view name, Rect rect, std::string_view listName);
    /// A field with a drop-down list; `listName` names the list inside.
    Field& addDropDownField(std::string_view name, Rect rect, std::string_view listName);
    TableFrame& addTableFrame(std::string_view name, Rect rect, std::string_view tablePath);

protected:
    template <class T, class... Args> T& adopt(Args&&... args)
    {
        auto child = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *child;
        m_children.push_back(std::move(child));
        return ref;
    }
    void changed();

private:
    friend class Form;
    ObjectClass m_class;
    Form* m_form;
    Control* m_container;
    std::string m_name;
    Rect m_rect;
    std::optional<Color> m_color;
    std::string m_text;
    bool m_visible = true;
    bool m_framed = false;
    std::string m_hint;
    std::vector<std::unique_ptr<Control>> m_children;
    std::map<EventKind, Handler> m_handlers;
    std::unique_ptr<Binding> m_binding;
};

class Page : public Control {
public:
    Page(Form* form, std::string name, Rect rect);
    /// The names, usable with Form::attach, of every object on the page at any depth:
    /// each container before its contents, siblings in design order.
    void enumObjectNames(std::vector<std::string>& names) const;
};

class Box : public Control {
public:
    Box(Form* form, Control* container, std::string name, Rect rect, bool framed);
};

class Button : public Control {
public:
    Button(Form* form, Control* container, std::string name, Rect rect, std::string caption,
        Picture picture);
    Picture picture() const { return m_picture; }
    /// A button is a tab stop: Tab reaches it, and Space or Enter pushes it.
    bool canFocus() const override { return isVisible(); }

private:
    Picture m_picture;
};

class Text : public Control {
public:
    Text(Form* form, Control* container, std::string name, Rect rect, std::string text);
};

enum class FieldDisplay { Plain, ListBox, DropDown, Memo };

class Field : public Control {
public:
    Field(Form* form, Control* container, std::string name, Rect rect, FieldDisplay display);

    FieldDisplay display() const { return m_display; }
    void setDisplay(FieldDisplay display) { m_display = display; }
    /// The list inside a list-box or drop-down field; null for other fields.
    List* list() const { return m_list; }

    /// The value shown: a bound field's column in its table's current row (with the
    /// pending edit), a calculated field's expression, else the value assigned.
    host::data::Value value() const;
    std::string text() const { return value().display(); }
    /// Assigns the value: the field shows it and newValue runs. A bound field needs its
    /// table in edit mode (false otherwise).
    bool setValue(const host::data::Value& value);

    /// Binds the field to a column of its container's table (frame record or page).
    void bindColumn(std::string_view column) { m_column = column; }
    const std::string& column() const { return m_column; }
    bool isBound() const { return !m_column.empty(); }

    /// A calculated field: read-only, showing the expression's value.
    void setCalculation(std::function<host::data::Value()> calculation);
    bool isCalculated() const { return static_cast<bool>(m_calculation); }
    bool isReadOnly() const { return m_readOnly || isCalculated(); }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    /// A caption drawn inside the field, left of its value ("Form Name:").
    const std::string& caption() const { return m_caption; }
    void setCaption(std::string caption, Rect captionRect = {}, Rect valueRect = {});
    Rect captionRect() const { return m_captionRect; }
    Rect valueRect() const { return m_valueRect; }
    /// Header label of a frame column.
    const std::string& header() const { return m_header; }
    void setHeader(std::string header) { m_header = std::move(header); }
    bool isFieldView() const { return m_fieldView; }
    void setFieldView(bool on) { m_fieldView = on; }

    /// The caret in the text shown. Arriving in the field, another row of a frame and a
    /// value set from elsewhere put it after the text, with nothing selected.
    TextCaret caret() const;
    void setCaret(TextCaret caret);
    /// Puts the caret after the text, as arriving in the field does; the edits made
    /// before can no longer be taken back.
    void resetCaret()
    {
        m_caret.reset();
        m_edits.clear();
    }
    /// Keeps what the text and the caret were before an edit of the user's, for Ctrl+Z.
    void rememberEdit(std::string before, TextCaret caretBefore);
    /// Takes the last edit back while the field still shows what that edit left (same
    /// text, same row); false when there is none to take back.
    bool undoEdit();
    /// The most characters the field holds: the width of the text column it is bound
    /// to; 0 for no limit.
    std::size_t maxLength() const;

    bool canFocus() const override { return isVisible(); }

    // The list a field holds is created by the builder.
    void setList(List* list) { m_list = list; }

private:
    FieldDisplay m_display;
    List* m_list = nullptr;
    host::data::Value m_value;
    std::string m_column;
    std::function<host::data::Value()> m_calculation;
    bool m_readOnly = false;
    bool m_fieldView = false;
    std::string m_caption;
    Rect m_captionRect;
    Rect m_valueRect;
    std::string m_header;
    /// The caret, and the text and row it was set in: it holds while they are shown.
    struct PlacedCaret {
        std::string text;
        int64_t row = 0;
        TextCaret caret;
    };
    std::optional<PlacedCaret> m_caret;
    /// The edits made since the caret arrived, the last one at the back.
    struct Edit {
        std::string before;
        TextCaret caretBefore;
        std::string after;
        int64_t row = 0;
    };
    std::vector<Edit> m_edits;
    int64_t shownRow() const;
};

/// The items of a list box or drop-down; positions are 1-based, 0 is no selection.
class List : public Control {
public:
    List(Form* form, Control* container, std::string name, Rect rect);

    int count() const { return static_cast<int>(m_items.size()); }
    /// 0 empties the list; count()+1 adds an empty item; less cuts it.
    void setCount(int count);
    int selection() const { return m_selection; }
    /// 0..count()+1; count()+1 is the place where the next value() assignment appends.
    bool setSelection(int selection);
    /// The item at the selection; empty with no selection.
    std::string value() const;
    /// Sets the item at the selection (appending at count()+1).
    bool setValue(std::string value);
    const std::vector<std::string>& items() const { return m_items; }
    std::string item(int position) const;
    /// Removes the item at `position`; later items move up one place.
    bool removeItem(int position);

    /// Fills the list from one column of a table in table order: "[:work:vlttbls.TblDesc]".
    /// False (and an empty list) when the table or column cannot be read.
    bool setDataSource(std::string source);
    const std::string& dataSource() const { return m_dataSource; }
    /// Reads the list again from its data source when the table changed since it was
    /// read (another process's commit, or a change the form did not read back), keeping
    /// the selected item by its text. True when the items changed.
    bool followDataSource();
    /// The file of the table the data source reads; empty without one.
    std::string dataSourceFile() const;

    bool canFocus() const override { return isVisible(); }
    /// The field that holds this list.
    Field* field() const;

private:
    bool readDataSource();

    std::vector<std::string> m_items;
    int m_selection = 0;
    std::string m_dataSource;
    std::unique_ptr<host::data::TCursor> m_source; // open on the data source's table
    std::string m_sourceColumn;
    uint64_t m_sourceChanges = 0; // the table's change count when it was read
};

/// The row of a table frame: holds the column fields; its colour is the current row's.
class Record : public Control {
public:
    Record(Form* form, Control* container, std::string name, Rect rect);
    /// The colour of the rows that are not current.
    std::optional<Color> otherRowsColor() const { return m_otherRows; }
    void setOtherRowsColor(Color color) { m_otherRows = color; }

private:
    std::optional<Color> m_otherRows;
};

class TableFrame : public Control {
public:
    TableFrame(
        Form* form, Control* container, std::string name, Rect rect, const std::string& tablePath);

    Record& record() const { return *m_record; }
    /// Adds a column: a field named `name` in the record, bound to `column` (empty: an
    /// unbound cell), `width` twips wide, with its header label.
    Field& addColumn(
        std::string_view name, std::string_view column, int width, std::string_view header);
    std::vector<Field*> columns() const;

    int rowsInView() const { return m_rowsInView; }
    void setRows(int rowsInView, int rowHeight, int headerHeight);
    int rowHeight() const { return m_rowHeight; }
    int headerHeight() const { return m_headerHeight; }
    /// The first row shown (1-based); the frame scrolls as little as it takes to show its
    /// current row.
    int64_t topRow();
    /// Scrolls so the view starts at `row`, as far as the rows fill the view; returns
    /// the row it starts at.
    int64_t setTopRow(int64_t row);
    /// True when a new row could never be filled in: a column the user cannot type into
    /// is bound to a key field (to any field, for a table without a key).
    bool hasReadOnlyKeyColumn();

    bool isEdit() const;
    bool edit();
    bool endEdit();
    int64_t currentRow();
    int64_t rowCount();
    /// Moves to row n (posting the record being edited); depart and arrive run on the
    /// record when the focus is in the frame.
    bool moveToRow(int64_t row);
    /// Follows the master frame's current row through the master's field.
    void follow(TableFrame& master, std::string_view masterField);

private:
    Record* m_record = nullptr;
    int m_rowsInView = 1;
    int m_rowHeight = 240;
    int m_headerHeight = 240;
    int64_t m_topRow = 1;
};

/// The field itself, or the field that holds a list; null for any other object.
Field* fieldOf(Control& control);
/// The table frame the object stands in (a frame stands in itself); null outside frames.
TableFrame* frameOf(Control& control);

} // namespace host::ui
