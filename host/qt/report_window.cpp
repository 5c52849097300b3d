// The report window's toolbar, keys, dialogs and its place in the application window.
#include "host/qt/report_window.h"

#include "host/qt/main_window.h"
#include "host/qt/qt_driver.h"
#include "host/qt/report_export.h"
#include "host/qt/report_paint.h"
#include "host/report/about.h"
#include "host/report/csv.h"
#include "host/report/table_export.h"
#include "host/ui/runtime.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace host::qt {

namespace {

/// Pages shown at once in the print preview, which renders every page it holds.
constexpr int PreviewPages = 50;
// The scale is device dots per inch over this: at 96 dpi a sheet 12240 twips wide becomes 816
// pixels.
constexpr double TwipsPerInch = 1440;

/// Runs `work` with the wait pointer and a progress box over `total` steps, shown when the
/// work takes long; false when it failed or the user stopped it.
bool withProgress(QWidget* parent, const QString& label, int64_t total,
    const std::function<bool(const ExportProgress&)>& work)
{
    // Qt keeps override pointers on a stack, so each set needs exactly one restore. The local
    // struct does it in its destructor, which also covers an exception thrown by the work.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestorePointer {
        ~RestorePointer() { QApplication::restoreOverrideCursor(); }
    } restore;
    // The box runs from 0 to 1000 whatever `total` is, because it counts in int while the steps
    // are 64 bits wide.
    QProgressDialog dialog(label, QStringLiteral("Cancel"), 0, 1000, parent);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(500);
    const auto progress = [&](int64_t done) {
        // 412 steps done of 1648 give 250. The cap holds the value at 1000 if the work reports
        // more steps than announced, and a total of 0 skips the division.
        dialog.setValue(
            total > 0 ? static_cast<int>(std::min<int64_t>(1000, done * 1000 / total)) : 0);
        // The work holds the GUI thread, so waiting events are handled here to let a click on
        // Cancel through. The result tells the work whether to go on.
        QApplication::processEvents();
        return !dialog.wasCanceled();
    };
    const bool ok = work(progress);
    dialog.reset();
    return ok;
}

/// The keys the window handles itself, before any shortcut of the application.
bool isOwnKey(const QKeyEvent& key)
{
    // The keypad flag is dropped so that Page Up and Page Down on the number pad count as well.
    // The other modifiers must match exactly: Ctrl+Shift+C is not claimed.
    const auto mods = key.modifiers() & ~Qt::KeypadModifier;
    switch (key.key()) {
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return mods == Qt::NoModifier;
    case Qt::Key_F4:
    case Qt::Key_C:
        return mods == Qt::ControlModifier;
    default:
        return false;
    }
}

/// The pages (0-based, inclusive) a printer's range asks for.
std::pair<int64_t, int64_t> pageRange(const QPrinter& printer, int64_t current, int64_t pages)
{
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        // The printer counts from 1: pages 3 to 5 become {2, 4}. Nothing is cut to the pages there
        // are.
        return {printer.fromPage() - 1, printer.toPage() - 1};
    case QPrinter::CurrentPage:
        return {current, current};
    case QPrinter::AllPages:
    case QPrinter::Selection:
        break;
    }
    // Without pages this is {0, -1}, an empty range.
    return {0, pages - 1};
}

/// "1 row", "412 rows".
QString counted(int64_t count, const char* what)
{
    // The plural is a plain "s", so `what` must be a noun that takes one; 0 counts as plural.
    return QStringLiteral("%1 %2%3")
        .arg(count)
        .arg(QLatin1String(what))
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

/// Where the last export went, offered for the next one.
QString& exportDirectory()
{
    // One value for all report windows while the program runs. It is handed out by reference so
    // that askSavePath can assign the new directory.
    static QString directory = QDir::homePath();
    return directory;
}

} // namespace

// Only a reference to the source is kept, so the source must stay alive as long as pages are
// shown. The first page is read at once, which means the source has to be ready before this widget
// is made.
ReportPage::ReportPage(host::report::PageSource& pages, QWidget* parent)
    : QWidget(parent)
    , m_pages(pages)
{
    showPage(0);
}

void ReportPage::showPage(int64_t index)
{
    // Callers may pass any number: -1 from Previous on the first page becomes 0, and 9 of 5 pages
    // becomes 4. The inner max keeps the upper bound at 0 for an empty source, since clamp needs
    // its bounds in order.
    m_index = std::clamp<int64_t>(index, 0, std::max<int64_t>(0, m_pages.pageCount() - 1));
    // A page that can't be read is shown blank, not with the texts of the page before.
    if (!m_pages.content(m_index, m_content))
        m_content = {};
    // The vertical resolution scales both directions, here and in paintEvent. The two must use the
    // same scale, or the drawing would no longer fit the widget.
    const double scale = logicalDpiY() / TwipsPerInch;
    const host::report::PageSetup sheet = m_pages.sheet();
    setFixedSize(static_cast<int>(sheet.width * scale), static_cast<int>(sheet.height * scale));
    // Needed because a new page usually has the old size, and then setFixedSize alone causes no
    // repaint.
    update();
}

void ReportPage::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The reverse of the painting scale: at 96 dpi a click 480 pixels down is 7200 twips down the
    // page.
    if (onDoubleClick && event->button() == Qt::LeftButton)
        onDoubleClick(
            m_index, static_cast<int>(event->position().y() * TwipsPerInch / logicalDpiY()));
    QWidget::mouseDoubleClickEvent(event);
}

void ReportPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintReportPage(painter, m_content, logicalDpiY() / TwipsPerInch);
    // Ended by hand, not by the destructor, so that the callback runs after the drawing is
    // finished.
    painter.end();
    if (onPainted)
        onPainted();
}

// The window keeps its own Report, so the caller's may go away. The pages are built on that member
// and the book on the pages, so the order in which the header declares these members must stay as
// it is.
ReportWindow::ReportWindow(const host::report::Report& report, QWidget* parent)
    : QWidget(parent)
    , m_report(report)
    , m_pages(m_report, m_measure)
    , m_book(m_pages, m_measure)
{
    m_readable = m_pages.open();
    // This touches only the book, so it can run before any widget exists. The About block and the
    // chart are both placed before ReportPage reads its first page and before the page count sets
    // the field widths.
    updateAbout();
    if (m_readable && m_report.answer() && m_report.answer()->chart) {
        host::data::TCursor cursor(m_report.session());
        host::report::ChartData chart;
        std::string error;
        // If the table can't be opened or the chart's data can't be made, the window still opens,
        // without a chart page.
        if (cursor.open(m_pages.frame()->tableName())
            && host::report::chartData(cursor, *m_report.answer()->chart, chart, error))
            m_book.setChart(std::move(chart));
    }
    setWindowTitle(QString::fromStdString(m_report.page().title));
    setFocusPolicy(Qt::StrongFocus);

    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle* look = QWidget::style();
    // These actions capture only the window and look at m_page when triggered, so they can be made
    // before it. They need no range checks, as ReportPage::showPage clamps.
    m_first = tools->addAction(look->standardIcon(QStyle::SP_MediaSkipBackward),
        QStringLiteral("First"), this, [this] { showPage(0); });
    m_previous = tools->addAction(look->standardIcon(QStyle::SP_MediaSeekBackward),
        QStringLiteral("Previous"), this, [this] { showPage(m_page->index() - 1); });
    auto* pageLabel = new QLabel(QStringLiteral("Page"), tools);
    pageLabel->setContentsMargins(8, 0, 4, 0);
    tools->addWidget(pageLabel);
    m_pageField = new QLineEdit(tools);
    m_pageField->setObjectName(QStringLiteral("PageField"));
    m_pageField->setAlignment(Qt::AlignRight);
    tools->addWidget(m_pageField);
    m_pageCount = new QLabel(tools);
    m_pageCount->setContentsMargins(4, 0, 8, 0);
    tools->addWidget(m_pageCount);
    m_next = tools->addAction(look->standardIcon(QStyle::SP_MediaSeekForward),
        QStringLiteral("Next"), this, [this] { showPage(m_page->index() + 1); });
    m_last = tools->addAction(look->standardIcon(QStyle::SP_MediaSkipForward),
        QStringLiteral("Last"), this, [this] { showPage(pageCount() - 1); });
    tools->addSeparator();
    // The output actions stand on the bar and in the Report menu at its start, which a
    // narrow window never hides behind the bar's overflow.
    auto* outputs = new QMenu(QStringLiteral("Report"), this);
    // The menu and the bar share one QAction, so enabling or renaming it changes both places.
    const auto addOutput = [&](const QString& text, auto act) {
        QAction* action = outputs->addAction(text, this, act);
        tools->addAction(action);
    };
    addOutput(QStringLiteral("Copy"), [this] { copyPage(); });
    addOutput(QStringLiteral("Print Preview..."), [this] { preview(); });
    addOutput(QStringLiteral("Print..."), [this] { print(); });
    addOutput(QStringLiteral("Export PDF..."), [this] { exportPdf(); });
    addOutput(QStringLiteral("Export CSV..."), [this] { exportCsv(); });
    addOutput(QStringLiteral("Export XLSX..."), [this] { exportXlsx(); });
    // What the report shows beside its rows: Group By, the About block's place, the chart.
    outputs->addSeparator();
    addAnswerItems(*outputs);
    outputs->addSeparator();
    outputs->addAction(QStringLiteral("Close"), this, [this] { closeWindow(); });
    auto* menuButton = new QToolButton(tools);
    menuButton->setText(QStringLiteral("Report"));
    menuButton->setMenu(outputs);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setObjectName(QStringLiteral("ReportMenu"));
    // Button and separator are each inserted before First, which puts them at the start of the bar
    // in this order.
    tools->insertWidget(m_first, menuButton);
    tools->insertSeparator(m_first);
    // The field counts from 1, so 12 asks for index 11. The focus goes back to the window so that
    // its paging keys work again right after a number is entered.
    connect(m_pageField, &QLineEdit::returnPressed, this, [this] {
        showPage(m_pageField->text().toLongLong() - 1);
        setFocus(Qt::OtherFocusReason);
    });

    m_page = new ReportPage(m_book, this);
    m_page->onDoubleClick = [this](int64_t page, int y) { drillAt(page, y); };
    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setWidget(m_page);
    // A scroll area with the focus would use Page Up and Page Down to scroll; without it they
    // reach the window's keyPressEvent.
    m_scroll->setFocusPolicy(Qt::NoFocus);

    // The page field and the count hold the widest number there is from the start, so
    // that the buttons stay where they are from page to page.
    const QString widest = QString::number(std::max<int64_t>(1, pageCount()));
    const QFontMetrics metrics(m_pageField->font());
    // For 412 pages the width is measured on "41200". The width is never set again, so the two
    // spare digits leave room for a page count that grows, for example through grouping.
    m_pageField->setFixedWidth(metrics.horizontalAdvance(widest + QStringLiteral("00")) + 8);
    // A number past the last page shows the last one.
    m_pageField->setValidator(new QIntValidator(1, std::numeric_limits<int>::max(), m_pageField));
    m_pageCount->setFixedWidth(
        QFontMetrics(m_pageCount->font()).horizontalAdvance(QStringLiteral("of ") + widest + "0")
        + 12);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(tools);
    // The pages are the first view; showChart adds the chart beside them when it is first asked
    // for.
    m_views = new QStackedWidget(this);
    m_views->addWidget(m_scroll);
    column->addWidget(m_views, 1);
    // Comes last because it uses the page, the field, the count label and all four navigation
    // actions.
    updateNavigation();
}

ReportWindow* ReportWindow::open(QtDriver& driver, const host::report::Report& report)
{
    if (!report.frame())
        return nullptr;
    QMdiArea& area = driver.mainWindow().area();
    // Asked before the new subwindow is added and activated, since afterwards the new one would be
    // the active window.
    const QMdiSubWindow* below = area.activeSubWindow();
    auto* window = new ReportWindow(report);
    // The driver and the status line are set only here. A window constructed directly has neither:
    // its tell() stays silent and drillAt() returns false.
    window->m_driver = &driver;
    window->m_tell
        = [&driver](const QString& text) { driver.runtime().noteStatus(text.toStdString()); };
    // The frame takes ownership of the window and deletes itself on closing. The returned pointer
    // is therefore valid only until the user closes the window.
    auto* frame = new QMdiSubWindow;
    frame->setWidget(window);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    area.addSubWindow(frame);
    // One title bar below and right of the window it was opened from, as large as the
    // area leaves room for, back at the corner when too little is left.
    const QSize room = area.viewport()->size();
    const int step = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame) + 4;
    QPoint at = below ? below->pos() + QPoint(step, step) : QPoint(0, 0);
    const int wanted = window->page().width() + 60;
    // In an area 1200 wide with 876 wanted, fewer than 584 pixels left beside the new place send
    // it back to the corner; so does less than half of the area's height.
    if (room.width() - at.x() < std::min(wanted, room.width()) * 2 / 3
        || room.height() - at.y() < room.height() / 2)
        at = QPoint(0, 0);
    frame->resize(std::min(room.width() - at.x(), wanted), room.height() - at.y());
    frame->move(at);
    frame->show();
    area.setActiveSubWindow(frame);
    // Without this the focus could rest elsewhere, and the paging keys would not work at once.
    window->setFocus(Qt::OtherFocusReason);
    return window;
}

int64_t ReportWindow::pageCount()
{
    return m_book.pageCount();
}

void ReportWindow::showPage(int64_t index)
{
    m_page->showPage(index);
    // Must follow the page change: it reads back the clamped index, not the one asked for.
    updateNavigation();
}

void ReportWindow::updateNavigation()
{
    const int64_t index = m_page->index();
    const int64_t count = pageCount();
    m_first->setEnabled(index > 0);
    m_previous->setEnabled(index > 0);
    // With no pages the index is 0 and the count 0, so all four actions are disabled.
    m_next->setEnabled(index + 1 < count);
    m_last->setEnabled(index + 1 < count);
    m_pageField->setText(QString::number(index + 1));
    m_pageCount->setText(QStringLiteral("of %1").arg(count));
}

bool ReportWindow::event(QEvent* event)
{
    // Claimed before the subwindow's and the application's shortcuts see them.
    if (event->type() == QEvent::ShortcutOverride && isOwnKey(*static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes Qt deliver the key as an ordinary key press, which
        // keyPressEvent then handles. A key added to isOwnKey needs a case there too.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void ReportWindow::keyPressEvent(QKeyEvent* event)
{
    const bool control = (event->modifiers() & Qt::ControlModifier) != 0;
    switch (event->key()) {
    case Qt::Key_PageDown:
        showPage(m_page->index() + 1);
        break;
    case Qt::Key_PageUp:
        showPage(m_page->index() - 1);
        break;
    // Home and End are not claimed in isOwnKey, so they arrive here only when nothing else has
    // taken them.
    case Qt::Key_Home:
        showPage(0);
        break;
    case Qt::Key_End:
        showPage(pageCount() - 1);
        break;
    case Qt::Key_Escape:
        closeWindow();
        break;
    case Qt::Key_F4:
        if (control)
            closeWindow();
        else
            QWidget::keyPressEvent(event);
        break;
    case Qt::Key_C:
        if (control)
            copyPage();
        else
            QWidget::keyPressEvent(event);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ReportWindow::tell(const QString& text) const
{
    if (m_tell)
        m_tell(text);
}

void ReportWindow::closeWindow()
{
    // Closing just the inner widget would leave an empty frame in the area. Closing the frame
    // deletes both; a window without a frame closes itself.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

std::string ReportWindow::pageText()
{
    std::string text;
    // Negative for a page outside the body, such as the chart. Grouped pages also take the text
    // path, because their page numbers don't match the row pages that m_pages.rows() expects.
    const int64_t body = m_book.bodyPage(m_page->index());
    if (m_grouped || body < 0) {
        // A page of groups, of the chart or of the About block: its texts, a line each.
        for (const auto& block : m_page->content().texts) {
            for (const auto& line : block.lines)
                text += line + "\n";
        }
        return text;
    }
    std::vector<std::string> fields;
    for (const auto& field : m_pages.fields())
        fields.push_back(field.name);
    host::report::appendTabLine(text, fields);
    std::vector<std::vector<host::data::Value>> rows;
    // When the rows can't be read, the line of field names is still returned.
    if (!m_pages.rows(body, rows))
        return text;
    for (const auto& row : rows) {
        fields.clear();
        for (const auto& value : row)
            fields.push_back(value.display());
        host::report::appendTabLine(text, fields);
    }
    return text;
}

void ReportWindow::copyPage()
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(pageText()));
}

void ReportWindow::preview()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(pageLayoutOf(m_book.sheet()));
    // The preview renders every page it holds: it holds a run of pages from the one
    // shown. A print started from it offers that range, which the user may widen.
    const int64_t first = m_page->index();
    printer.setPrintRange(QPrinter::PageRange);
    // With page 12 of 400 shown, the range is 12 to 61; near the end it stops at the last page.
    printer.setFromTo(static_cast<int>(first + 1),
        static_cast<int>(std::min<int64_t>(pageCount(), first + PreviewPages)));
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setWindowTitle(windowTitle());
    // The preview may ask for painting more than once, so the range is read anew from the printer
    // it passes. The empty last argument means no progress callback.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
        const auto [from, to] = pageRange(*target, m_page->index(), pageCount());
        printPages(m_book, *target, from, to, {});
    });
    dialog.exec();
}

void ReportWindow::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(pageLayoutOf(m_book.sheet()));
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, static_cast<int>(pageCount()));
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Named copies: clang 14 cannot capture structured bindings in a lambda.
    const auto range = pageRange(printer, m_page->index(), pageCount());
    const auto from = range.first;
    const auto to = range.second;
    const bool printed = withProgress(
        this, QStringLiteral("Printing..."), to - from + 1, [&](const ExportProgress& progress) {
            return printPages(m_book, printer, from, to, progress);
        });
    // The range may run past the end: pages 8 to 99 of 10 are reported as 3 pages. A print that
    // failed or was stopped says nothing here.
    if (printed)
        tell(QStringLiteral("Printed %1.")
                 .arg(counted(std::min(to, pageCount() - 1) - from + 1, "page")));
}

QString ReportWindow::askSavePath(
    const QString& title, const QString& filter, const std::string& extension)
{
    const std::string table = m_pages.frame() ? m_pages.frame()->tableName() : std::string();
    QFileDialog dialog(this, title, exportDirectory(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt wants the suffix without its dot, so `extension` must begin with one: ".pdf" becomes
    // "pdf".
    dialog.setDefaultSuffix(QString::fromStdString(extension.substr(1)));
    dialog.selectFile(QString::fromStdString(host::report::suggestedFileName(table, extension)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // A native dialog may hand the name back as typed.
    QString path = QString::fromStdString(
        host::report::withExtension(dialog.selectedFiles().front().toStdString(), extension));
    // Remembered as soon as a name is chosen, even if the export then fails.
    exportDirectory() = QFileInfo(path).absolutePath();
    return path;
}

void ReportWindow::exportPdf()
{
    const QString path
        = askSavePath(QStringLiteral("Export PDF"), QStringLiteral("PDF files (*.pdf)"), ".pdf");
    if (path.isEmpty())
        return;
    QString error;
    const bool ok = withProgress(
        this, QStringLiteral("Exporting PDF..."), pageCount(), [&](const ExportProgress& progress) {
            // The full name is needed, as the plain one would find this member function first. The
            // book is exported, so groups, chart and About block are included as they print.
            return host::qt::exportPdf(m_book, windowTitle(), path, progress, error);
        });
    if (!ok) {
        QMessageBox::warning(this, QStringLiteral("Export PDF"), error);
        return;
    }
    tell(QStringLiteral("Exported %1 to %2.").arg(counted(pageCount(), "page"), fileNameOf(path)));
}

void ReportWindow::exportTable(host::report::ExportFormat format, const QString& kind,
    const QString& filter, const std::string& extension)
{
    const QString title = QStringLiteral("Export ") + kind;
    const QString path = askSavePath(title, filter, extension);
    if (path.isEmpty() || !m_pages.frame())
        return;
    std::string error;
    host::report::ExportExtras extras;
    // Only XLSX carries the About lines, the query text and the grouping fields; CSV gets the rows
    // alone.
    if (format == host::report::ExportFormat::Xlsx) {
        if (const auto& answer = m_report.answer()) {
            extras.about = host::report::aboutLines(*answer, m_pages.rowCount());
            extras.queryText = answer->queryText;
        }
        extras.groupBy = m_groupBy;
    }
    // The export reads the table through its own cursor, not through the pages, so it covers all
    // rows whatever page is shown. The cursor stays in scope for the row count in the final
    // message.
    host::data::TCursor cursor(m_report.session());
    bool ok = cursor.open(m_pages.frame()->tableName());
    if (!ok)
        error = cursor.status().message();
    else
        ok = withProgress(this, QStringLiteral("Exporting %1...").arg(kind), cursor.nRecords(),
            [&](const ExportProgress& progress) {
                const host::data::Status exported = host::report::exportTable(
                    cursor, format, path.toStdString(), progress, extras);
                error = exported.message();
                return exported.ok();
            });
    if (!ok) {
        QMessageBox::warning(this, title, QString::fromStdString(error));
        return;
    }
    tell(QStringLiteral("Exported %1 to %2.")
             .arg(counted(cursor.nRecords(), "row"), fileNameOf(path)));
}

void ReportWindow::exportCsv()
{
    exportTable(host::report::ExportFormat::Csv, QStringLiteral("CSV"),
        QStringLiteral("CSV files (*.csv)"), ".csv");
}

void ReportWindow::exportXlsx()
{
    exportTable(host::report::ExportFormat::Xlsx, QStringLiteral("XLSX"),
        QStringLiteral("Excel workbooks (*.xlsx)"), ".xlsx");
}

} // namespace host::qt
