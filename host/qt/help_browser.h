// The help browser the application window's Help menu opens: the manual's pages, written
// as HTML at build time from the same sources as the manual pages and kept in this
// library's resources, shown in Qt's text browser with Back, Forward and Contents.
#pragma once

#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace host::qt {

class HelpBrowser : public QWidget {
public:
    /// A window of its own beside `parent`, which owns it.
    explicit HelpBrowser(QWidget* parent);

    /// Shows `page` of the manual ("velta-query.7.html#writing-conditions"), its section
    /// at the top, and brings the window up.
    void showPage(const QString& page);
    QTextBrowser& text() const { return *m_text; }

private:
    QTextBrowser* m_text;
    QToolButton* m_back;
    QToolButton* m_forward;
};

/// The pages of the Help menu: each label with the manual's page and section it opens.
struct HelpTopic {
    const char* label;
    const char* page;
};
inline constexpr HelpTopic HelpTopics[] = {
    {"&Writing conditions", "velta-query.7.html#writing-conditions"},
    {"&Counts and totals", "velta-query.7.html#counts-and-totals"},
    {"&Joining tables", "velta-query.7.html#joining-tables"},
    {"&Keyboard", "velta.1.html#keyboard"},
};

} // namespace host::qt
