// velta import and velta sample.
#include "host_options.h"

namespace app {

void addDataCommands(CLI::App&, CommandContext&)
{
}

} // namespace app
