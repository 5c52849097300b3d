// Loading a report layout by path, its objects by name, and handing it to the viewer.
#include "host/report/report.h"

#include "host/base/text.h"
#include "host/data/table.h"

#include <fstream>
#include <iterator>

namespace host::report {

bool ReportObject::setTableName(std::string_view path)
{
    if (m_layout.kind != ObjectKind::TableFrame)
        return false;
    // The path is only stored; whether it names a table shows when run() attaches it.
    m_layout.tableName = std::string(path);
    return true;
}

Report::Report(data::Session& session, ReportViewer* viewer)
    : m_session(session)
    , m_viewer(viewer)
{
}

bool Report::load(std::string_view path)
{
    // Cleared before anything can fail, so that run() refuses a report whose load failed. Pointers
    // handed out earlier by object(), frame() or headerOf() are no longer valid after this.
    m_loaded = false;
    m_objects.clear();
    auto resolved = m_session.resolve(path, LayoutExtension);
    if (!resolved || !resolved->exists) {
        m_error = "there is no report layout " + std::string(path);
        return false;
    }
    // Binary mode hands the parser the bytes as they are, without translating line ends.
    std::ifstream in(resolved->full(), std::ios::binary);
    if (!in) {
        m_error = "the report layout " + resolved->full().string() + " can't be read";
        return false;
    }
    const std::string text(std::istreambuf_iterator<char>(in), {});
    std::string reason;
    auto layout = parseLayout(text, reason);
    if (!layout) {
        m_error = resolved->full().string() + ": " + reason;
        return false;
    }
    // The page setup is replaced only once the layout has parsed; a failed load keeps the previous
    // one.
    m_page = layout->page;
    for (auto& object : layout->objects)
        m_objects.emplace_back(std::move(object));
    m_loaded = true;
    return true;
}

ReportObject* Report::object(std::string_view name)
{
    for (auto& object : m_objects) {
        // When two objects share a name, the first in layout order is found.
        if (equalsIgnoreCase(object.name(), name))
            return &object;
    }
    return nullptr;
}

const ReportObject* Report::object(std::string_view name) const
{
    // The cast holds only as long as the other overload changes nothing in the report.
    return const_cast<Report*>(this)->object(name);
}

const ReportObject* Report::frame() const
{
    for (const auto& object : m_objects) {
        if (object.kind() == ObjectKind::TableFrame)
            return &object;
    }
    return nullptr;
}

const ReportObject* Report::headerOf(const ReportObject& tableFrame) const
{
    for (const auto& object : m_objects) {
        // A band belongs to a frame through the frame's name, compared without case; a frame
        // without such a band gives null.
        if (object.kind() == ObjectKind::Band
            && equalsIgnoreCase(object.frameName(), tableFrame.name()))
            return &object;
    }
    return nullptr;
}

bool Report::run()
{
    if (!m_loaded) {
        m_error = "no report layout is loaded";
        return false;
    }
    if (!m_viewer) {
        m_error = "there is no viewer to show the report";
        return false;
    }
    // A layout without a table frame has no table to check and goes straight to the viewer.
    if (const ReportObject* tableFrame = frame()) {
        data::Table table(m_session);
        // The table is attached only as a test, so that a missing one is reported here with its
        // name before the viewer is called.
        if (!table.attach(tableFrame->tableName()) || !table.isTable()) {
            m_error = "the table " + tableFrame->tableName() + " can't be opened";
            return false;
        }
    }
    m_viewer->showReport(*this);
    return true;
}

} // namespace host::report
