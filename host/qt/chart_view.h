// The report window's Chart view: the chart of the answer with its kind, its category
// field and its series chosen above it. A change redraws it at once and is handed on, so
// that the window prints it and the main form's selection keeps it.
#pragma once

#include "host/data/session.h"
#include "host/report/chart.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QChartView;
class QComboBox;
class QLabel;
class QToolButton;

namespace host::qt {

class ChartView : public QWidget {
public:
    /// A view of the table at `table` (its fields `fields`) as `spec` asks (defaults
    /// filled in).
    ChartView(host::data::Session& session, std::string table,
        const std::vector<host::data::FieldDef>& fields, host::report::ChartSpec spec,
        QWidget* parent = nullptr);

    const host::report::ChartSpec& spec() const { return m_spec; }
    /// Chooses another chart, as the controls above it would.
    void setSpec(host::report::ChartSpec spec);
    /// The values drawn; none when the chart's settings do not fit the answer (the view
    /// says why).
    const std::optional<host::report::ChartData>& data() const { return m_data; }

    /// Writes the chart as drawn to `path`: SVG when it ends in ".svg", else PNG. False,
    /// with the reason, when there is no chart or the file can't be written.
    bool exportTo(const QString& path, QString& error) const;
    /// Asks where to save the chart (PNG or SVG) and saves it there.
    void exportChart();

    /// Called after every change the user makes, with the chart as it now stands.
    std::function<void(const host::report::ChartSpec&)> onChanged;

private:
    void redraw();
    void fillControls();

    host::data::Session& m_session;
    std::string m_table;
    std::vector<host::data::FieldDef> m_fields;
    host::report::ChartSpec m_spec;
    std::optional<host::report::ChartData> m_data;
    QComboBox* m_kind;
    QComboBox* m_x;
    QToolButton* m_series;
    QLabel* m_problem;
    QChartView* m_view;
    bool m_filling = false;
};

} // namespace host::qt
