#pragma once
// The file system as the program's macOS paths name it (NSFileManager). The simulated Mac keeps
// the folders that belong to the whole machine, /Applications and /Volumes (mounted disk
// images), under a root of its own, sim_dir()/root; every other path is this machine's.
//
// The simulated Mac's Trash is the folder ~/.Trash. An item goes there by a rename that never
// replaces anything: under its own name, else "name 2.ext", "name 3.ext", ... An item on another
// volume than the Trash is refused (EXDEV), as the simulated Mac keeps no Trash per volume.
#include <filesystem>
#include <string_view>

namespace platform::file_manager {

// Where a macOS path lies on this machine. The path is normalised first, so ".." never leads
// out of the simulated root.
std::filesystem::path local_path(std::string_view macos_path);

// Whether a macOS path lies under the simulated root (/Applications, /Volumes and below).
bool in_simulated_root(std::string_view macos_path);

// fileExistsAtPath: anything at the path, a dangling link included.
bool file_exists(std::string_view macos_path);

// moveItemAtPath:toPath: renames, never over something already at `to`. Throws
// std::system_error (EEXIST when `to` is taken).
void move_item(std::string_view from, std::string_view to);

// trashItemAtURL:resultingItemURL: moves the file or folder (a symbolic link itself, not what
// it names) into the Trash and returns where it went there. Throws std::system_error.
std::filesystem::path trash_item(const std::filesystem::path& item);

}  // namespace platform::file_manager

namespace platform::sim {

// The folder that stands for the Mac's root under the simulated one: sim_dir()/root.
std::filesystem::path simulated_root();

}  // namespace platform::sim
