// The desktop for benchmarks: the Qt driver and a runtime on a session, the application
// window shown at a size that holds the forms and the report.
#pragma once

#include "host/qt/main_window.h"
#include "host/qt/qt_driver.h"
#include "host/ui/runtime.h"

#include <memory>

namespace bench {

struct BenchDesktop {
    explicit BenchDesktop(host::data::Session& session)
        : driver(std::make_unique<host::qt::QtDriver>())
        , runtime(std::make_unique<host::ui::Runtime>(session, *driver))
    {
        driver->attach(*runtime);
        driver->mainWindow().resize(1200, 900);
        driver->mainWindow().show();
    }
    ~BenchDesktop()
    {
        runtime.reset();
        driver.reset();
    }
    BenchDesktop(const BenchDesktop&) = delete;
    BenchDesktop& operator=(const BenchDesktop&) = delete;

    std::unique_ptr<host::qt::QtDriver> driver;
    std::unique_ptr<host::ui::Runtime> runtime;
};

} // namespace bench
