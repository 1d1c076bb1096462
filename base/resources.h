#pragma once
// Where the files the program delivers (word lists, frequency lists, pictures) are found.
#include <filesystem>
#include <string>

namespace base {

// $KELBRIN_RESOURCES when set, else a "resources" folder beside the running executable when it
// exists, else the source tree's resources/ (a build that runs from its build folder).
std::filesystem::path resources_dir();

// A file the build makes from the delivered files (the spelling indexes): in resources_dir()
// when it lies there, as in a delivered program, else in the resources folder of this build's
// tree, where the build writes it and every program and test of the tree finds the same one.
std::filesystem::path built_resource(const std::string& name);

}  // namespace base
