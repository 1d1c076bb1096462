#pragma once
// The lists of System Settings that only a drag adds Orvessa to (Accessibility first of all):
// a small panel beside the opened pane shows the application's icon for the user to drag into
// the list, and the start-up request that waits behind it until the permission is granted.
#include <memory>
#include <string>
#include <string_view>

#include "platform/kit/controls.h"
#include "platform/kit/dragging.h"
#include "platform/kit/image.h"
#include "platform/kit/panel.h"

namespace mac {

inline constexpr std::string_view ACCESSIBILITY_PANE =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

// What the panel's icon drags: the application (its bundle, or the executable of an unbundled
// run) and the picture it is drawn with. Touched on the main thread only.
struct Dragged {
  std::string path;
  std::shared_ptr<platform::Image> icon;
};
Dragged& _DRAGGED();

// An image view whose mouse-down drags `_DRAGGED`'s file, copy only, also as the first click
// on a panel of an application that is not in front.
class _DragIcon : public platform::ImageView, public platform::DraggingSource {
 public:
  static std::shared_ptr<_DragIcon> make(platform::Rect frame);
  bool accepts_first_mouse(const platform::AppEvent&) const override { return true; }
  void mouse_down(const platform::AppEvent& event) override;
  unsigned source_operation_mask() const override { return platform::DragOperationCopy; }

 private:
  _DragIcon() = default;
};

// On the main thread: the panel asking the user to drag the icon into the list of `pane`,
// shown in front without activating the application, with the pane opened beside it.
std::shared_ptr<platform::Panel> _drag_panel(std::string_view pane);

// On the main thread: the drag panel for one of the lists that only a drag adds Orvessa to,
// beside its pane; an earlier one still shown is closed first. The panel closes itself once
// the permission is on.
void ask_in_list(const std::string& name);

// Without the Accessibility permission, at start-up: shows the drag panel and runs the
// application until the permission is granted, then starts the application again and ends
// this process with status 0; the user closing the panel ends it with status 1.
[[noreturn]] void request_permission();

}  // namespace mac
