// Finding the modules, libraries and data that come with velta, from the program's own path.
#include "app/installed_places.h"

#include <system_error>

namespace app {

namespace {

/// The folder that holds bin/ with the program in it.
std::filesystem::path prefix()
{
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path();
    // The first parent_path drops the file name, the second bin: /usr/bin/velta gives /usr.
    return program.parent_path().parent_path();
}

} // namespace

std::filesystem::path defaultModuleDirectory()
{
    return (prefix() / "lib" / "velta").lexically_normal();
}

std::filesystem::path defaultSampleData()
{
    auto installed = (prefix() / "share" / "velta" / "chinook").lexically_normal();
    std::error_code ec;
    if (std::filesystem::is_directory(installed, ec))
        return installed;
    return std::filesystem::path(VELTA_SOURCE_DIR) / "data" / "chinook";
}

} // namespace app
