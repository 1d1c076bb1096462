#pragma once
// Where the files the program delivers (word lists, frequency lists, pictures) are found.
#include <filesystem>

namespace base {

// $KELBRIN_RESOURCES when set, else a "resources" folder beside the running executable when it
// exists, else the source tree's resources/ (a build that runs from its build folder).
std::filesystem::path resources_dir();

}  // namespace base
