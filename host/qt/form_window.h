// The subwindow of one form: its title, its place and size from the form's position
// in twips, scroll bars when it is made smaller than the form, and a close box that
// asks the runtime to close the form.
#pragma once

#include "host/ui/geometry.h"

#include <QMdiSubWindow>

namespace host::qt {

class FormView;
class QtDriver;

class FormWindow : public QMdiSubWindow {
public:
    FormWindow(QtDriver& driver, FormView* view, QWidget* parent = nullptr);

    FormView& view() const { return *m_view; }
    /// The window's size that shows its whole form: the form's client area and the frame.
    QSize formSize() const;
    /// Takes the title and, when the form was moved or resized, the place from the model.
    void sync();
    /// The form has closed: the window goes without asking the runtime again.
    void detach();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QtDriver& m_driver;
    FormView* m_view;
    host::ui::Rect m_placed {-1, -1, -1, -1};
    bool m_detached = false;
};

} // namespace host::qt
