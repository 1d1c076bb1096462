#pragma once
// What macOS lets Orvessa use: the probes of its own permissions.
#include <filesystem>

namespace mac {

// ~/Library/Application Support/com.apple.TCC/TCC.db under the current home: the privacy
// database, opened only to tell whether Full Disk Access is granted.
std::filesystem::path TCC_DB();

// Accessibility: the program may watch and drive other applications.
bool is_input_control_enabled();
// Screen Recording, asking the user nothing.
bool can_see_screen();
// Full Disk Access: the privacy database opens and reads, read-only; any error counts as not
// granted, and nothing is shown to the user.
bool full_disk_access();

}  // namespace mac
