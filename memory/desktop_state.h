#pragma once
// The shared desktop as an acting operation may disturb it: which application is in front,
// where the pointer is, and how often the clipboard changed. App control, the automation
// browser and the declared native operations read it just before they act and again after,
// and a receipt's `disturbances` says, key by key, what changed meanwhile.
#include <array>
#include <cstdint>
#include <optional>

#include "base/json.h"

namespace memory {

struct DesktopState {
  std::optional<std::int64_t> foreground;       // the front application's pid
  std::optional<std::array<double, 2>> cursor;  // the pointer, x and y in global coordinates
  std::optional<std::int64_t> clipboard;        // the general pasteboard's change count

  bool operator==(const DesktopState&) const = default;

  // {"foreground": pid, "cursor": [x, y], "clipboard": count}, null where not known.
  base::Json to_json() const;
  // The map the back end's `automation_state` gives; the cursor as [x, y] or {"x", "y"}.
  // Throws std::invalid_argument for anything else, as an unreadable state.
  static DesktopState from_json(const base::Json& snapshot);
};

// {"foreground": changed, "cursor": changed, "clipboard": changed}, for a receipt.
base::Json disturbances(const DesktopState& before, const DesktopState& after);
// Whether a receipt's `disturbances` says anything changed (false for null).
bool disturbed(const base::Json& disturbances);

}  // namespace memory
