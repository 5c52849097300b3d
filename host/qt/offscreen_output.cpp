// An offscreen application around each drawing the command line asks for.
#include "host/qt/offscreen_output.h"

#include "host/qt/chart_render.h"

#include <QApplication>

#include <memory>

namespace host::qt {

namespace {

/// The application a drawing needs: the one that runs, or one of our own on the
/// offscreen platform for as long as this lives.
class OffscreenApplication {
public:
    OffscreenApplication()
    {
        if (QCoreApplication::instance())
            return;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }

private:
    int m_argc = 1;
    char m_name[6] = "velta";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

} // namespace

bool writeChartFile(
    const host::report::ChartData& data, const std::filesystem::path& path, std::string& error)
{
    const OffscreenApplication app;
    QString reason;
    if (saveChart(data, QString::fromStdString(path.string()), reason))
        return true;
    error = path.string() + " can't be written: " + reason.toStdString();
    return false;
}

} // namespace host::qt
