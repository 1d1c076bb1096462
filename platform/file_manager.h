#pragma once
// The file manager (NSFileManager): moving an item to the user's Trash.
//
// The simulated Mac's Trash is the folder ~/.Trash. An item goes there by a rename that never
// replaces anything: under its own name, else "name 2.ext", "name 3.ext", ... An item on another
// volume than the Trash is refused (EXDEV), as the simulated Mac keeps no Trash per volume.
#include <filesystem>

namespace platform::file_manager {

// trashItemAtURL:resultingItemURL: moves the file or folder (a symbolic link itself, not what
// it names) into the Trash and returns where it went there. Throws std::system_error.
std::filesystem::path trash_item(const std::filesystem::path& item);

}  // namespace platform::file_manager
