// Runs the host: the desktop, or the headless script driver.
#include "engine_check.h"
#include "host_options.h"

#include <iostream>

namespace app {

int runHost(const HostOptions& options, bool headless, const std::string& script)
{
    if (headless || !script.empty()) {
        std::cerr << "velta: the form runtime is not built yet\n";
        return 1;
    }
    // Until the desktop exists, the host checks the engine on the working directory.
    std::cout << "velta: the desktop is not built yet; checking the tables instead\n";
    return checkWorkingDirectory(options, std::cout, std::cerr);
}

} // namespace app
