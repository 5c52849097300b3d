// Where velta finds what it comes with, from where the program itself lies: an installed
// tree (bin/velta, lib/velta, share/velta) works from any prefix and when moved.
#pragma once

#include <filesystem>

namespace app {

/// The directory of the installed modules: lib/velta beside the program's bin/.
std::filesystem::path defaultModuleDirectory();

/// The Chinook CSV files: share/velta/chinook beside the program's bin/, or in a build
/// the copy in the source tree.
std::filesystem::path defaultSampleData();

} // namespace app
