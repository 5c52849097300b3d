// velta compose and velta passwd.
#include "host_options.h"

namespace app {

void addQueryCommands(CLI::App&, CommandContext&)
{
}

} // namespace app
