// Runs the host: the desktop, or the headless script driver.
#include "host_options.h"

#include <iostream>

namespace app {

int runHost(const HostOptions&, bool, const std::string&)
{
    std::cerr << "velta: the form runtime is not built yet\n";
    return 1;
}

} // namespace app
