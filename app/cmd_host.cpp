// Runs the host: the desktop, or the headless script driver.
#include "engine_check.h"
#include "host_options.h"

#include "host/data/session.h"
#include "host/ui/headless.h"
#include "host/ui/runtime.h"

#include <fstream>
#include <iostream>

namespace app {

namespace {

int runHeadless(const HostOptions& options, const std::string& script)
{
    host::data::Session session(options.aliases());
    host::ui::HeadlessDriver driver(std::cout, std::cerr);
    host::ui::Runtime runtime(session, driver);
    if (script == "-")
        return driver.run(runtime, std::cin);
    std::ifstream in(script);
    if (!in) {
        std::cerr << "velta: cannot read the script " << script << '\n';
        return 2;
    }
    return driver.run(runtime, in);
}

} // namespace

int runHost(const HostOptions& options, bool headless, const std::string& script)
{
    if (headless)
        return runHeadless(options, script);
    // Until the desktop exists, the host checks the engine on the working directory.
    std::cout << "velta: the desktop is not built yet; checking the tables instead\n";
    return checkWorkingDirectory(options, std::cout, std::cerr);
}

} // namespace app
