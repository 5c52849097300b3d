// A shared object whose constructor leaves a mark in the environment: it shows whether
// the host ever loaded it, before any check of what it exports.
#include <cstdlib>

namespace {

__attribute__((constructor)) void markLoaded()
{
    setenv("VELTA_LOUD_CONSTRUCTOR_RAN", "1", 1);
}

} // namespace
