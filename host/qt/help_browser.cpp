// The help browser: the manual's HTML pages from the library's resources.
#include "host/qt/help_browser.h"

#include "host/qt/application_icon.h"

#include <QHBoxLayout>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace host::qt {

namespace {

// Where cmake writes the manual's pages into the resources.
const QString ManualRoot = QStringLiteral("qrc:/velta/manual/");

// The "&" in a label gives the button its Alt shortcut. The parent owns the button.
QToolButton* button(const QString& text, QWidget* parent)
{
    auto* tool = new QToolButton(parent);
    tool->setText(text);
    tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return tool;
}

} // namespace

// Qt::Window gives the browser a window of its own although it has a parent, which still deletes
// it.
HelpBrowser::HelpBrowser(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_text(new QTextBrowser(this))
    , m_back(button(QStringLiteral("&Back"), this))
    , m_forward(button(QStringLiteral("&Forward"), this))
{
    setWindowTitle(QStringLiteral("Velta Manual"));
    setWindowIcon(applicationIcon());
    QToolButton* contents = button(QStringLiteral("&Contents"), this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addWidget(contents);
    bar->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_text, 1);

    // Links to other pages of the manual stay in the browser; a web address opens in the
    // desktop's own browser.
    m_text->setOpenExternalLinks(true);
    // There is no history yet. From here on the browser's own signals switch the two buttons, so
    // nothing else has to track where the user has been.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(m_back, &QToolButton::clicked, m_text, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_text, &QTextBrowser::forward);
    connect(
        contents, &QToolButton::clicked, this, [this] { showPage(QStringLiteral("index.html")); });
    connect(m_text, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
    connect(m_text, &QTextBrowser::forwardAvailable, m_forward, &QToolButton::setEnabled);
    // Covers links, Back and Forward as well as showPage(), since all of them change the source.
    connect(m_text, &QTextBrowser::sourceChanged, this,
        [this] { setWindowTitle(QStringLiteral("Velta Manual - ") + m_text->documentTitle()); });
    resize(820, 680);
}

// Pages are compared without their fragments. If the query page is open at "joining-tables" and
// "counts-and-totals" is asked for, the text only scrolls: the page is not loaded again.
void HelpBrowser::showPage(const QString& page)
{
    const QUrl url(ManualRoot + page);
    if (m_text->source().adjusted(QUrl::RemoveFragment) == url.adjusted(QUrl::RemoveFragment))
        m_text->scrollToAnchor(url.fragment());
    else
        m_text->setSource(url);
    // All three are needed: show() does nothing for a window already visible, raise() puts it
    // above the others, and activateWindow() asks for the keyboard focus.
    show();
    raise();
    activateWindow();
}

} // namespace host::qt
