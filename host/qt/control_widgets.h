// The widgets that draw the controls of a form. Each mirrors one object of the model,
// paints from it and hands the user's clicks, double clicks and the mouse entering it
// to the runtime's entry points; none keeps state of its own beyond scrolling.
#pragma once

#include "host/qt/text_line.h"
#include "host/ui/control.h"

#include <QTextDocument>
#include <QWidget>

#include <string>

class QScrollBar;

namespace host::qt {

class FormView;

class ControlWidget : public QWidget {
public:
    ControlWidget(FormView& view, host::ui::Control& control, QWidget* parent);
    /// The object shown; null once the form has closed.
    host::ui::Control* control() const;
    /// Takes the place, visibility and contents from the model.
    virtual void sync();

protected:
    /// True when the form's focus rests on this object.
    bool hasModelFocus() const;
    /// Gives screen readers the control's name and hint, and the focus when the model's
    /// focus arrives on it.
    void describe();
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    FormView& m_view;

private:
    host::ui::Control* m_control;
    bool m_hadModelFocus = false;
};

/// A box: empty, framed, or filled with the colour a handler set. Holds child widgets.
class BoxWidget : public ControlWidget {
public:
    using ControlWidget::ControlWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// A label. One line never clips: the label grows to hold it. A single line in a label
/// much taller than the text reads as a heading, larger; a copy of a heading set just
/// behind it is its shadow.
class TextWidget : public ControlWidget {
public:
    using ControlWidget::ControlWidget;
    void sync() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool isShadow() const;
    bool m_heading = false;
};

class ButtonWidget : public ControlWidget {
public:
    using ControlWidget::ControlWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
    bool m_down = false; // pressed and the mouse still on the button
};

/// A plain or calculated field, with its caption inside it when it has one.
class FieldWidget : public ControlWidget {
public:
    using ControlWidget::ControlWidget;
    void sync() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    /// A click puts the caret where it is (Shift: selects to there), a drag selects, a
    /// double click selects the word.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QRect valuePanel() const;
    QRect captionArea() const;
    QRect textArea() const;
    /// A middle click: the X11 primary selection goes in where the pointer is.
    void pastePrimarySelection(int x);
    TextLine m_line; // read at sync: painting never reads the tables
    std::size_t m_pressedAt = 0; // where a drag started
};

/// A field shown as a list box: its list's items, the selection highlighted.
class ListBoxWidget : public ControlWidget {
public:
    ListBoxWidget(FormView& view, host::ui::Field& field, QWidget* parent);
    void sync() override;
    /// The 1-based item under `pos`; 0 when there is none.
    int itemAt(const QPoint& pos) const;
    QRect itemRect(int item) const;
    /// The table its list is filled from ("[:WORK:VLTTBLS"); empty for none.
    std::string sourceTable() const;
    /// The first item in view (from 0), as its scroll bar sets it.
    int topItem() const;
    void scrollTo(int top);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    host::ui::Field* field() const;
    int itemHeight() const;
    int visibleItems() const;
    QRect inner() const;
    QScrollBar* m_scroll;
    int m_shownSelection = -1;
};

/// A field with a drop-down list: the value beside a button that opens the list.
class DropDownWidget : public ControlWidget {
public:
    using ControlWidget::ControlWidget;
    void sync() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showList();
    QString m_text;
};

/// A memo field: its text formatted from Markdown, scrolled within the field.
class MemoWidget : public ControlWidget {
public:
    MemoWidget(FormView& view, host::ui::Field& field, QWidget* parent);
    void sync() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void layoutText();
    QRect inner() const;
    QTextDocument m_document;
    std::string m_shownText;
    QScrollBar* m_scroll;
};

/// A table frame: header labels, then the rows in view fetched from its table, the
/// current row in the record's colour and the others in otherRowsColor, and a scroll
/// bar while it has more rows than it shows.
class FrameWidget : public ControlWidget {
public:
    FrameWidget(FormView& view, host::ui::TableFrame& frame, QWidget* parent);
    /// Reads the rows in view; painting draws what was read here.
    void sync() override;
    /// The row number (1-based) and column under `pos`; row 0 in the header or below
    /// the rows.
    struct Cell {
        int64_t row = 0;
        host::ui::Field* column = nullptr;
    };
    Cell cellAt(const QPoint& pos) const;
    QRect cellRect(int rowInView, const host::ui::Field& column) const;
    QScrollBar& scrollBar() const { return *m_scroll; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    host::ui::TableFrame* frame() const;
    /// Where a cell's text stands, and the line it shows.
    QRect textArea(const QRect& cell) const { return cell.adjusted(3, 0, -3, 0); }
    TextLine lineAt(const Cell& cell) const;
    void placeScrollBar();
    struct Shown {
        int64_t top = 1;
        int64_t current = 0;
        int64_t last = 0; // the last row there is (a new row being added counts)
        std::vector<std::vector<QString>> cells; // rows in view, one text per column
        int activeColumn = -1; // the column with the focus, in the current row
    };
    Shown m_shown;
    TextLine m_activeCell; // the focused cell, with its caret
    QScrollBar* m_scroll;
    bool m_syncing = false;
    std::size_t m_pressedAt = 0; // where a drag in the focused cell started
};

} // namespace host::qt
