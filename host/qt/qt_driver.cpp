// The desktop driver: forms as subwindows, boxes and prompts as dialogs, the status bar.
#include "host/qt/qt_driver.h"

#include "host/base/text.h"
#include "host/qt/application.h"
#include "host/qt/assistant_view.h"
#include "host/qt/file_dialog.h"
#include "host/qt/form_view.h"
#include "host/qt/form_window.h"
#include "host/qt/long_work.h"
#include "host/qt/main_window.h"
#include "host/qt/report_window.h"
#include "host/report/report.h"
#include "host/ui/default_handling.h"
#include "host/ui/runtime.h"
#include "host/ui/script.h"
#include "host/ui/text_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDatabase>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <ostream>

namespace host::qt {

using namespace host::ui;

struct QtDriver::Modal {
    QEventLoop loop;
    std::function<bool()> done;
    std::vector<const Form*> waiting; // the forms that take no input meanwhile
};

QtDriver::QtDriver(std::ostream* transcript)
    : m_window(std::make_unique<MainWindow>(*this))
    , m_assistant(new AssistantView(*this, *m_window))
    , m_refreshTimer(new QTimer(m_window.get()))
{
    if (transcript)
        m_transcript.emplace(*transcript);
    // Changes arrive in bursts (a list filled item by item): one redraw for all of them.
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(0);
    QObject::connect(m_refreshTimer, &QTimer::timeout, m_window.get(), [this] {
        if (m_dialogs > 0)
            return; // the box's end brings a redraw
        refreshAll();
        checkModals();
    });
}

QtDriver::~QtDriver()
{
    restoreCursor();
    for (auto& [form, window] : m_forms) {
        if (window) {
            window->view().detach();
            window->detach();
        }
    }
}

void QtDriver::attach(Runtime& runtime)
{
    m_runtime = &runtime;
}

void QtDriver::deliver(const std::function<void()>& action)
{
    if (!m_runtime)
        return;
    // What a handler lets escape ends here, before it unwinds through Qt's frames.
    reportingErrors(action);
    // The wait pointer a handler set lasts while it works: the user is back now.
    restoreCursor();
    refreshAll();
    checkModals();
}

void QtDriver::refreshAll()
{
    if (!m_runtime || !m_updatesEnabled || m_dialogs > 0)
        return;
    m_refreshTimer->stop();
    for (auto& [form, window] : m_forms) {
        if (!window)
            continue;
        window->view().refresh();
        window->sync();
    }
    // The list of suggested values follows its cell.
    m_assistant->refresh();
    publishSelection();
}

void QtDriver::publishSelection()
{
    // Selected text is the X11 primary selection, which a middle click pastes anywhere.
    QClipboard* clipboard = QGuiApplication::clipboard();
    const Form* form = m_runtime->activeForm();
    const auto* field = form ? dynamic_cast<const host::ui::Field*>(form->active()) : nullptr;
    if (!field || !clipboard->supportsSelection())
        return;
    const host::ui::TextEdit edit(field->text(), field->caret());
    if (!edit.hasSelection())
        return;
    const QString selected = QString::fromStdString(edit.selectedText());
    if (clipboard->text(QClipboard::Selection) != selected)
        clipboard->setText(selected, QClipboard::Selection);
}

FormWindow* QtDriver::windowFor(const Form& form) const
{
    auto it = m_forms.find(&form);
    return it == m_forms.end() ? nullptr : it->second.data();
}

void QtDriver::restoreCursor()
{
    if (!m_waitCursor)
        return;
    m_waitCursor = false;
    QApplication::restoreOverrideCursor();
}

void QtDriver::execDialog(QDialog& dialog)
{
    // The handler that asks waits mid-way: the forms keep what they showed until it ends.
    ++m_dialogs;
    dialog.exec();
    --m_dialogs;
    focusActiveForm();
    m_refreshTimer->start();
}

void QtDriver::stopBox(std::string_view title, std::string_view text)
{
    if (m_transcript)
        m_transcript->stopBox(title, text);
    restoreCursor();
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(std::string(title)),
        QString::fromStdString(std::string(text)), QMessageBox::Ok, m_window.get());
    execDialog(box);
}

void QtDriver::infoBox(std::string_view title, std::string_view text)
{
    if (m_transcript)
        m_transcript->infoBox(title, text);
    restoreCursor();
    QMessageBox box(QMessageBox::Information, QString::fromStdString(std::string(title)),
        QString::fromStdString(std::string(text)), QMessageBox::Ok, m_window.get());
    execDialog(box);
}

std::string QtDriver::prompt(std::string_view title, const std::string& initial, bool masked)
{
    return ask(title, initial, masked, 0);
}

std::string QtDriver::promptAtMost(
    std::string_view title, const std::string& initial, std::size_t width)
{
    return ask(title, initial, false, width);
}

namespace {

/// Says when a key or a paste would take a line edit past its width: the text stops
/// there, and the prompt's label tells why.
class FullFieldWatch final : public QObject {
public:
    FullFieldWatch(QLineEdit& edit, std::function<void()> full)
        : QObject(&edit)
        , m_edit(edit)
        , m_full(std::move(full))
    {
        edit.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        QString added;
        if (key->matches(QKeySequence::Paste))
            added = QGuiApplication::clipboard()->text().section(QLatin1Char('\n'), 0, 0);
        else if (!key->text().isEmpty() && key->text().front().isPrint())
            added = key->text();
        const qsizetype kept = m_edit.text().size() - m_edit.selectedText().size();
        if (!added.isEmpty() && kept + added.size() > m_edit.maxLength())
            m_full();
        return false;
    }

private:
    QLineEdit& m_edit;
    std::function<void()> m_full;
};

/// The width of a prompt that shows `title` whole in its title bar.
int promptWidthFor(const QString& title, const QFont& font)
{
    // The title bar's font is bolder and often larger than the dialog's, and the bar
    // holds the window's icon and buttons beside the title.
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    const int titleWidth = std::max(QFontMetrics(titleFont).horizontalAdvance(title),
        QFontMetrics(font).horizontalAdvance(title));
    return std::max(320, titleWidth * 3 / 2 + 200);
}

} // namespace

std::string QtDriver::ask(
    std::string_view title, const std::string& initial, bool masked, std::size_t width)
{
    if (m_transcript)
        m_transcript->prompt(title, masked);
    restoreCursor();
    QInputDialog dialog(m_window.get());
    const QString asked = QString::fromStdString(std::string(title));
    dialog.setWindowTitle(asked);
    // The body says what is asked too, and the box is wide enough for the whole title
    // beside the frame's buttons.
    const QString label = asked + QLatin1Char(':');
    dialog.setLabelText(label);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setTextValue(QString::fromStdString(initial));
    auto* edit = dialog.findChild<QLineEdit*>();
    // The dialog's layout sets its least width from its contents: the line holds it.
    if (edit)
        edit->setMinimumWidth(promptWidthFor(asked, dialog.font()));
    if (edit && width > 0) {
        edit->setMaxLength(static_cast<int>(width));
        const std::string full = host::ui::fieldFullMessage(width);
        new FullFieldWatch(*edit, [this, &dialog, label, full] {
            dialog.setLabelText(label + QLatin1Char('\n') + QString::fromStdString(full));
            if (m_runtime)
                m_runtime->noteStatus(full);
        });
    }
    execDialog(dialog);
    // Confirm and cancel alike hand back the text as edited.
    return dialog.textValue().toStdString();
}

std::string QtDriver::chooseFile(std::string_view title, const std::filesystem::path& folder,
    std::string_view filter, bool forSaving)
{
    // A played script answers with its queued texts, as for any prompt.
    if (m_transcript)
        return prompt(title, {}, false);
    restoreCursor();
    QFileDialog dialog(m_window.get(), QString::fromStdString(std::string(title)),
        QString::fromStdString(folder.string()));
    setUpFileDialog(dialog, QString::fromStdString(std::string(filter)), forSaving);
    execDialog(dialog);
    const QStringList chosen = dialog.selectedFiles();
    return dialog.result() == QDialog::Accepted && !chosen.isEmpty() ? chosen.front().toStdString()
                                                                     : std::string();
}

std::string QtDriver::chooseItem(std::string_view title, const std::vector<std::string>& items)
{
    // A played script answers with its queued texts, as for any prompt.
    if (m_transcript) {
        std::string answer = prompt(title, {}, false);
        m_transcript->choices(items);
        return answer;
    }
    restoreCursor();
    QInputDialog dialog(m_window.get());
    const QString asked = QString::fromStdString(std::string(title));
    dialog.setWindowTitle(asked);
    dialog.setLabelText(asked + QLatin1Char(':'));
    QStringList shown;
    for (const auto& item : items)
        shown.append(QString::fromStdString(item));
    dialog.setComboBoxItems(shown);
    dialog.setComboBoxEditable(false);
    dialog.setMinimumWidth(promptWidthFor(asked, dialog.font()));
    execDialog(dialog);
    return dialog.result() == QDialog::Accepted ? dialog.textValue().toStdString() : std::string();
}

void QtDriver::statusChanged(const std::string& text)
{
    if (m_transcript)
        m_transcript->status(text);
    m_window->setStatusText(QString::fromStdString(text));
}

void QtDriver::statusNoted(const std::string& text)
{
    m_window->setStatusText(QString::fromStdString(text));
}

void QtDriver::formOpened(Form& form)
{
    if (m_transcript)
        m_transcript->formOpened(form.moduleName());
    auto* view = new FormView(*this, form);
    auto* window = new FormWindow(*this, view);
    m_window->area().addSubWindow(window);
    window->hide();
    m_forms[&form] = window;
    window->sync();
}

void QtDriver::formShown(Form& form)
{
    FormWindow* window = windowFor(form);
    if (!window)
        return;
    // Shown by a handler that may still be at work: its contents come with the next
    // redraw, once the model has brought its tables up to date.
    window->sync();
    window->show();
    window->raise();
    m_window->area().setActiveSubWindow(window);
    window->view().setFocus(Qt::OtherFocusReason);
    m_window->updateFormMenu();
}

void QtDriver::formClosed(Form& form)
{
    if (m_transcript)
        m_transcript->formClosed(form.moduleName());
    auto it = m_forms.find(&form);
    if (it != m_forms.end()) {
        if (FormWindow* window = it->second) {
            // The close may come from a handler run by this very window's input: the
            // widgets go once control is back in the event loop.
            window->view().detach();
            window->detach();
            window->hide();
            m_window->area().removeSubWindow(window);
            window->deleteLater();
        }
        m_forms.erase(it);
        m_window->updateFormMenu();
    }
    for (Modal* modal : m_modals)
        modal->waiting.erase(
            std::remove(modal->waiting.begin(), modal->waiting.end(), &form), modal->waiting.end());
    focusActiveForm();
    checkModals();
}

void QtDriver::runModal(const std::function<bool()>& done)
{
    if (done())
        return;
    // The user works in the form waited on: no wait pointer over it.
    restoreCursor();
    Modal modal;
    modal.done = done;
    Form* active = m_runtime->activeForm();
    for (Form* form : m_runtime->forms()) {
        if (form != active)
            modal.waiting.push_back(form);
    }
    m_modals.push_back(&modal);
    updateInputBlocks();
    refreshAll();
    while (!done())
        modal.loop.exec();
    m_modals.erase(std::find(m_modals.begin(), m_modals.end(), &modal));
    updateInputBlocks();
    // The form that waited takes the keys again: while it waited its window could take
    // no focus.
    focusActiveForm();
    checkModals();
}

void QtDriver::focusActiveForm()
{
    Form* top = m_runtime ? m_runtime->activeForm() : nullptr;
    FormWindow* window = top ? windowFor(*top) : nullptr;
    if (!window || !window->isEnabled())
        return;
    m_window->activateWindow();
    m_window->area().setActiveSubWindow(window);
    window->view().setFocus(Qt::OtherFocusReason);
}

void QtDriver::checkModals()
{
    if (!m_modals.empty() && m_modals.back()->done())
        m_modals.back()->loop.exit();
}

void QtDriver::updateInputBlocks()
{
    for (auto& [form, window] : m_forms) {
        if (!window)
            continue;
        bool waiting = false;
        for (const Modal* modal : m_modals) {
            waiting = waiting
                || std::find(modal->waiting.begin(), modal->waiting.end(), form)
                    != modal->waiting.end();
        }
        window->setEnabled(!waiting);
    }
}

void QtDriver::menuBarChanged()
{
    if (const Menu* bar = m_runtime ? m_runtime->menuBar() : nullptr)
        m_window->showMenu(*bar);
}

void QtDriver::openMenu(const std::string& label)
{
    if (m_transcript)
        m_transcript->menuOpened(label);
    m_window->openMenu(QString::fromStdString(label));
}

std::vector<std::string> QtDriver::ownMenus() const
{
    return m_window->ownMenuLabels();
}

void QtDriver::assistantChanged()
{
    m_assistant->refresh();
}

void QtDriver::wakeForAssistant()
{
    m_assistant->wake();
}

void QtDriver::modelChanged()
{
    m_refreshTimer->start();
}

void QtDriver::setScreenUpdates(bool enabled)
{
    if (enabled == m_updatesEnabled)
        return;
    m_updatesEnabled = enabled;
    m_window->setUpdatesEnabled(enabled);
    if (enabled)
        m_refreshTimer->start();
}

void QtDriver::setMouseShape(MouseShape shape)
{
    if (shape == MouseShape::Arrow) {
        restoreCursor();
        return;
    }
    if (m_waitCursor)
        return;
    m_waitCursor = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtDriver::maximize()
{
    if (const QScreen* screen = m_window->screen())
        m_window->setGeometry(screen->availableGeometry());
    m_window->showMaximized();
}

bool QtDriver::isMaximized() const
{
    return m_window->isMaximized();
}

void QtDriver::setClipboard(const std::string& text)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void QtDriver::runLongWork(std::string_view what,
    const std::function<void(host::data::WorkProgress&)>& work, host::data::WorkProgress& progress)
{
    // The handler that runs the work is mid-way: the windows repaint what they showed and
    // read nothing from the model until it ends.
    ++m_longWork;
    ++m_dialogs;
    const bool ownPointer = !m_waitCursor;
    setMouseShape(MouseShape::Wait);
    struct End {
        QtDriver& driver;
        bool ownPointer;
        ~End()
        {
            --driver.m_dialogs;
            --driver.m_longWork;
            if (ownPointer)
                driver.restoreCursor();
            driver.m_refreshTimer->start();
        }
    } end {*this, ownPointer};
    runBesideEventLoop(m_window.get(),
        QString::fromUtf8(what.data(), static_cast<int>(what.size())), work, progress,
        m_progressBox);
}

std::string QtDriver::clipboard() const
{
    return QGuiApplication::clipboard()->text().toStdString();
}

void QtDriver::showReport(const host::report::Report& report)
{
    if (m_transcript) {
        const host::report::ReportObject* frame = report.frame();
        m_transcript->report(*m_runtime, frame ? frame->tableName() : std::string());
        m_transcript->flush();
    }
    ReportWindow::open(*this, report);
}

} // namespace host::qt
