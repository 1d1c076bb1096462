#pragma once
// The Finder as the program asks it to show files: a Finder window with the files selected
// (NSWorkspace activateFileViewerSelectingURLs:). The simulated Mac records each such request.
// Files go to the Trash through file_manager::trash_item.
#include <filesystem>
#include <vector>

namespace platform::finder {

void reveal(const std::vector<std::filesystem::path>& paths);

namespace sim {
// Every reveal, in order, each the files shown selected.
std::vector<std::vector<std::filesystem::path>> revealed();
void reset_finder();
}  // namespace sim

}  // namespace platform::finder
