#include "report_window.h"

#include "host/qt/main_window.h"
#include "host/qt/qt_driver.h"
#include "host/qt/report_export.h"
#include "host/ui/runtime.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollArea>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace host::qt {

namespace {

/// Pages shown at once in the print preview, which renders every page it holds.
constexpr int PreviewPages = 50;

/// Runs `work` with a progress dialog over `total` steps; false when the user stopped it.
bool withProgress(QWidget* parent, const QString& label, int64_t total,
    const std::function<bool(const ExportProgress&)>& work)
{
    QProgressDialog dialog(label, QStringLiteral("Cancel"), 0, 1000, parent);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(500);
    const auto progress = [&](int64_t done) {
        dialog.setValue(
            total > 0 ? static_cast<int>(std::min<int64_t>(1000, done * 1000 / total)) : 0);
        QApplication::processEvents();
        return !dialog.wasCanceled();
    };
    const bool ok = work(progress);
    dialog.reset();
    return ok;
}

} // namespace

ReportPage::ReportPage(AnswerRows& rows, const ReportSpec& spec, QWidget* parent)
    : QWidget(parent)
    , m_rows(rows)
    , m_layout(std::make_unique<ReportLayout>(rows, spec, *this))
{
    setFixedSize(m_layout->pageSize().toSize());
}

void ReportPage::showPage(int index)
{
    m_index = std::clamp(index, 0, m_layout->pageCount() - 1);
    update();
}

void ReportPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_layout->paintPage(painter, m_index);
    painter.end();
    if (onPainted)
        onPainted();
}

ReportWindow::ReportWindow(
    host::data::Session& session, const std::string& tablePath, ReportSpec spec, QWidget* parent)
    : QWidget(parent)
    , m_rows(session)
    , m_spec(std::move(spec))
{
    m_rows.open(tablePath);
    setWindowTitle(m_spec.title);
    setFocusPolicy(Qt::StrongFocus);

    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle* look = QWidget::style();
    tools->addAction(look->standardIcon(QStyle::SP_MediaSkipBackward), QStringLiteral("First"),
        this, [this] { showPage(0); });
    tools->addAction(look->standardIcon(QStyle::SP_MediaSeekBackward), QStringLiteral("Previous"),
        this, [this] { showPage(m_page->index() - 1); });
    m_pageLabel = new QLabel(tools);
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    tools->addWidget(m_pageLabel);
    tools->addAction(look->standardIcon(QStyle::SP_MediaSeekForward), QStringLiteral("Next"), this,
        [this] { showPage(m_page->index() + 1); });
    tools->addAction(look->standardIcon(QStyle::SP_MediaSkipForward), QStringLiteral("Last"), this,
        [this] { showPage(pageCount() - 1); });
    tools->addSeparator();
    tools->addAction(QStringLiteral("Print Preview..."), this, [this] { preview(); });
    tools->addAction(QStringLiteral("Print..."), this, [this] { print(); });
    tools->addAction(QStringLiteral("Export PDF..."), this, [this] { exportPdf(); });
    tools->addAction(QStringLiteral("Export CSV..."), this, [this] { exportCsv(); });

    m_page = new ReportPage(m_rows, m_spec, this);
    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setWidget(m_page);
    m_scroll->setFocusPolicy(Qt::NoFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(tools);
    column->addWidget(m_scroll, 1);
    updatePageLabel();
}

ReportWindow* ReportWindow::open(QtDriver& driver, const std::string& tablePath, ReportSpec spec)
{
    auto* window = new ReportWindow(driver.runtime().session(), tablePath, std::move(spec));
    auto* frame = new QMdiSubWindow;
    frame->setWidget(window);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    QMdiArea& area = driver.mainWindow().area();
    area.addSubWindow(frame);
    // As large as the area allows, at its top left corner, above the forms.
    const QSize room = area.viewport()->size();
    const int width = std::min(room.width(), window->page().width() + 40);
    frame->resize(width, room.height());
    frame->move(0, 0);
    frame->show();
    area.setActiveSubWindow(frame);
    window->setFocus(Qt::OtherFocusReason);
    return window;
}

int ReportWindow::pageCount() const
{
    return m_page->layout().pageCount();
}

void ReportWindow::showPage(int index)
{
    m_page->showPage(index);
    updatePageLabel();
}

void ReportWindow::updatePageLabel()
{
    m_pageLabel->setText(QStringLiteral("Page %1 of %2").arg(m_page->index() + 1).arg(pageCount()));
}

void ReportWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        showPage(m_page->index() + 1);
        break;
    case Qt::Key_PageUp:
        showPage(m_page->index() - 1);
        break;
    case Qt::Key_Home:
        showPage(0);
        break;
    case Qt::Key_End:
        showPage(pageCount() - 1);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

namespace {

/// The pages (0-based, inclusive) a printer's range asks for.
std::pair<int, int> pageRange(const QPrinter& printer, int current, int pages)
{
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        return {printer.fromPage() - 1, printer.toPage() - 1};
    case QPrinter::CurrentPage:
        return {current, current};
    case QPrinter::AllPages:
    case QPrinter::Selection:
        break;
    }
    return {0, pages - 1};
}

} // namespace

void ReportWindow::preview()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(pageLayoutOf(m_spec));
    // The preview renders every page it holds: it holds a run of pages from the one
    // shown. A print started from it offers that range, which the user may widen.
    const int first = m_page->index();
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(first + 1, std::min(pageCount(), first + PreviewPages));
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setWindowTitle(m_spec.title);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
        const auto [from, to] = pageRange(*target, m_page->index(), pageCount());
        printPages(m_rows, m_spec, *target, from, to, {});
    });
    dialog.exec();
}

void ReportWindow::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(pageLayoutOf(m_spec));
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto [from, to] = pageRange(printer, m_page->index(), pageCount());
    const int pages = to - from + 1;
    withProgress(this, QStringLiteral("Printing..."), pages, [&](const ExportProgress& progress) {
        return printPages(m_rows, m_spec, printer, from, to, progress);
    });
}

void ReportWindow::exportPdf()
{
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export PDF"), QString(), QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    QString error;
    const bool ok = withProgress(
        this, QStringLiteral("Exporting PDF..."), pageCount(), [&](const ExportProgress& progress) {
            return host::qt::exportPdf(m_rows, m_spec, path, progress, error);
        });
    if (!ok)
        QMessageBox::warning(this, QStringLiteral("Export PDF"), error);
}

void ReportWindow::exportCsv()
{
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export CSV"), QString(), QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    QString error;
    const bool ok = withProgress(this, QStringLiteral("Exporting CSV..."), m_rows.rowCount(),
        [&](const ExportProgress& progress) {
            return host::qt::exportCsv(m_rows, path, progress, error);
        });
    if (!ok)
        QMessageBox::warning(this, QStringLiteral("Export CSV"), error);
}

} // namespace host::qt
