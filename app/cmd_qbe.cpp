// velta qbe: runs a QBE text and prints the answer as CSV.
#include "host_options.h"

namespace app {

void addQbeCommand(CLI::App&, CommandContext&)
{
}

} // namespace app
