// A report as the forms use it: load a layout by path, set properties of its named
// objects (color, TableName), run it, which hands it to the viewer that shows it.
#pragma once

#include "host/data/session.h"
#include "host/report/answer_context.h"
#include "host/report/report_layout.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::report {

class Report;

/// Whatever shows reports: the desktop's preview window, the headless driver.
class ReportViewer {
public:
    virtual ~ReportViewer() = default;
    virtual void showReport(const Report& report) = 0;
};

/// One named object of a loaded report.
class ReportObject {
public:
    explicit ReportObject(ObjectLayout layout)
        : m_layout(std::move(layout))
    {
    }

    const std::string& name() const { return m_layout.name; }
    ObjectKind kind() const { return m_layout.kind; }
    Rgb color() const { return m_layout.color; }
    void setColor(Rgb color) { m_layout.color = color; }
    /// The table a table frame shows, as set (":priv:__velta.db"); empty for other kinds.
    const std::string& tableName() const { return m_layout.tableName; }
    /// False, changing nothing, on an object that is no table frame.
    bool setTableName(std::string_view path);
    /// A label's text; a band's frame; heights in twips (a frame's: one row).
    const std::string& text() const { return m_layout.text; }
    const std::string& frameName() const { return m_layout.frame; }
    int height() const { return m_layout.height; }

private:
    ObjectLayout m_layout;
};

class Report {
public:
    /// `viewer` is where run() hands the report; null: run() fails.
    Report(data::Session& session, ReportViewer* viewer);

    /// Loads the layout at `path` (":VELTA:VELTARP", the extension .VRL when none is
    /// given). False, keeping nothing, when it is missing or malformed.
    [[nodiscard]] bool load(std::string_view path);
    bool isLoaded() const { return m_loaded; }

    /// The object named `name` (without regard to case); null when there is none.
    ReportObject* object(std::string_view name);
    const ReportObject* object(std::string_view name) const;
    const std::vector<ReportObject>& objects() const { return m_objects; }
    const PageSetup& page() const { return m_page; }

    /// The report's first table frame (GTF in the query report); null when it has none.
    const ReportObject* frame() const;
    /// The band that heads `frame`; null when it has none.
    const ReportObject* headerOf(const ReportObject& frame) const;

    /// Hands the report to the viewer. False when nothing is loaded, there is no viewer,
    /// or the table frame's table can't be opened.
    bool run();

    data::Session& session() const { return m_session; }
    const std::string& lastError() const { return m_error; }

    /// What made the answer the frame shows, when its maker said (the main form's
    /// Query, a drill-down); none for other reports.
    const std::optional<AnswerContext>& answer() const { return m_answer; }
    void setAnswer(AnswerContext answer) { m_answer = std::move(answer); }

private:
    data::Session& m_session;
    ReportViewer* m_viewer;
    bool m_loaded = false;
    PageSetup m_page;
    std::vector<ReportObject> m_objects;
    std::string m_error;
    std::optional<AnswerContext> m_answer;
};

} // namespace host::report
