// The page of one form on the desktop: builds a widget for every control of the
// model, mirrors the model on refresh, and turns the user's keys into key presses
// of the runtime (every key goes to the model, none to Qt's own shortcuts).
#pragma once

#include "host/qt/twips.h"
#include "host/ui/form.h"

#include <QFont>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

namespace host::ui {
class Runtime;
}

namespace host::qt {

class ControlWidget;
class ListBoxWidget;
class QtDriver;

class FormView : public QWidget {
public:
    FormView(QtDriver& driver, host::ui::Form& form, QWidget* parent = nullptr);
    ~FormView() override;

    /// The form shown; null once it has closed.
    host::ui::Form* form() const { return m_form; }
    host::ui::Runtime& runtime() const;
    const TwipScale& scale() const { return m_scale; }
    /// Runs one entry point of the runtime for a user action, then redraws from the model.
    void deliver(const std::function<void()>& action);
    /// Takes every control's place, visibility and contents from the model.
    void refresh();
    /// The form has closed: the view shows nothing more and takes no input.
    void detach();
    /// The widget drawing `control`; null when it has none.
    ControlWidget* widgetFor(const host::ui::Control& control) const;
    /// The page's size in pixels, grown to hold every control that reaches past it.
    QSize pageSize() const;
    /// `list` scrolled to show `top` first: the other lists of its table follow, so that
    /// their rows stay in step.
    void scrollListsOf(const ListBoxWidget& list, int top);
    /// `text`, which `object` shows, as drawn with Qt::TextShowMnemonic: the letter of an
    /// Alt accelerator that it shows marked, any other "&" doubled.
    QString drawnText(const host::ui::Control& object, const std::string& text) const;

protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void build(host::ui::Control& container, QWidget* parent);
    ControlWidget* makeWidget(host::ui::Control& control, QWidget* parent);

    QtDriver& m_driver;
    host::ui::Form* m_form;
    TwipScale m_scale;
    std::map<const host::ui::Control*, ControlWidget*> m_widgets;
    std::vector<ControlWidget*> m_order;
    std::map<const host::ui::Control*, std::size_t> m_mnemonics; // the letters underlined
};

} // namespace host::qt
