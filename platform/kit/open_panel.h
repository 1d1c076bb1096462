#pragma once
// AppKit's open dialog (NSOpenPanel): files, folders or both, one or several, run modally on
// the main thread until the user picks or cancels.
//
// The simulated Mac shows nothing: every dialog is recorded, and a test answers it (before or
// while it is up) with the paths picked, or with a cancel.
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct OpenPanel {
  bool can_choose_files = true;
  bool can_choose_directories = false;
  bool allows_multiple_selection = false;
  // allowedContentTypes: the uniform types (or file extensions) of the files it lets the user
  // pick; empty: any file.
  std::vector<std::string> allowed_content_types;
  std::string message;
};

// runModal: on the main thread only. The paths picked (several only when the dialog allows
// it), or none when the user cancelled.
std::optional<std::vector<std::string>> run_open_panel(const OpenPanel& panel);

namespace sim {
// Queues the answer of the next open dialog: the paths picked, or none for Cancel. A dialog
// already up takes it at once.
void answer_open_panel(std::optional<std::vector<std::string>> paths);
std::vector<OpenPanel> shown_open_panels();
bool open_panel_up();
void reset_open_panels();
}  // namespace sim

}  // namespace platform
