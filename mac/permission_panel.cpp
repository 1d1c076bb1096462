#include "mac/permission_panel.h"

#include <filesystem>

#include "base/log.h"
#include "base/text.h"
#include "mac/interface.h"
#include "mac/login_item.h"
#include "mac/permission_requests.h"
#include "mac/permissions.h"
#include "platform/desktop/run_loop.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/application.h"
#include "platform/sim/application_run.h"
#include "platform/system/bundle.h"
#include "platform/system/process_end.h"
#include "platform/system/spawn.h"
#include "platform/system/system_programs.h"

namespace mac {
namespace {

constexpr double PANEL_WIDTH = 420, PANEL_HEIGHT = 100;
constexpr double ABOVE_DOCK = 60;  // from the bottom of the visible frame
constexpr double CHECK_EVERY = 1.0;
constexpr double ICON_SIZE = 44;

bool is_bundle(const std::string& path) { return path.ends_with(".app"); }

// A copy that started with the permission off cannot use it until it starts afresh.
void start_again() {
  const std::string bundle = platform::main_bundle_path();
  if (packaged() && is_bundle(bundle)) {
    auto opened = platform::run_program("/usr/bin/open", {"-n", bundle});
    if (!opened.ok()) throw std::runtime_error(opened.err.empty() ? "open failed" : base::text::strip(opened.err));
    return;
  }
  const auto executable = std::filesystem::canonical(platform::main_bundle_executable_path());
  auto arguments = platform::process_arguments();
  if (arguments.empty()) arguments.push_back(executable.string());
  platform::spawn_detached(executable.string(), arguments);
}

// The one panel of ask_in_list, and its timer; main thread only.
std::shared_ptr<platform::Panel> _list_panel;
std::shared_ptr<platform::RunLoop::Timer> _list_timer;

}  // namespace

Dragged& _DRAGGED() {
  static Dragged dragged;
  return dragged;
}

std::shared_ptr<_DragIcon> _DragIcon::make(platform::Rect frame) {
  auto icon = std::shared_ptr<_DragIcon>(new _DragIcon);
  icon->set_frame(frame);
  return icon;
}

void _DragIcon::mouse_down(const platform::AppEvent&) {
  const Dragged& dragged = _DRAGGED();
  platform::DraggingItem item{"file://" + dragged.path, dragged.icon, bounds()};
  platform::begin_dragging_session(shared_from_this(), {std::move(item)}, *this);
}

std::shared_ptr<platform::Panel> _drag_panel(std::string_view pane) {
  const std::string bundle = platform::main_bundle_path();
  Dragged& dragged = _DRAGGED();
  dragged.path = is_bundle(bundle)
                     ? bundle
                     : std::filesystem::weakly_canonical(platform::main_bundle_executable_path()).string();
  Interface& ui = interface();
  dragged.icon = ui.mark_icon(ICON_SIZE);

  auto panel = platform::Panel::make({0, 0, PANEL_WIDTH, PANEL_HEIGHT},
                                     platform::StyleTitled | platform::StyleClosable |
                                         platform::StyleNonactivatingPanel);
  panel->title = ui.tr("Allow Orvessa");
  panel->level = platform::FloatingWindowLevel;
  panel->hides_on_deactivate = false;
  panel->released_when_closed = false;

  auto content = panel->content_view();
  auto icon = _DragIcon::make({18, 18, 64, 64});
  icon->image = dragged.icon;
  content->add_subview(icon);
  auto label = platform::TextField::wrapping_label(
      ui.tr("Drag this icon into the list in System Settings, then switch Orvessa on."));
  label->set_frame({96, 18, 306, 64});
  content->add_subview(label);
  if (ui.rtl()) ui.mirror(content);

  const platform::Rect visible = platform::visible_frames().front();
  const platform::Rect frame = panel->frame();
  panel->set_frame({visible.x + (visible.width - frame.width) / 2, visible.y + ABOVE_DOCK, frame.width,
                    frame.height});

  platform::workspace::open_url(std::string(pane));
  panel->order_front_regardless();
  return panel;
}

void ask_in_list(const std::string& name) {
  if (_list_panel && _list_panel->visible()) _list_panel->close();
  if (_list_timer) _list_timer->invalidate();
  auto panel = _drag_panel(permission_pane(name));
  _list_panel = panel;
  std::weak_ptr<platform::Panel> shown = panel;
  _list_timer = platform::main_run_loop().schedule_timer(CHECK_EVERY, /*repeats=*/true, [shown, name] {
    auto panel = shown.lock();
    if (!panel || !panel->visible()) {
      if (_list_timer) _list_timer->invalidate();
      return;
    }
    if (drag_list_on(name)) {
      panel->close();
      if (_list_timer) _list_timer->invalidate();
    }
  });
}

void request_permission() {
  // The loop's first call: the panel is made on the main thread the run makes of this one.
  platform::main_run_loop().perform([] {
    platform::application::set_activation_policy(platform::application::ActivationPolicy::Accessory);
    auto panel = _drag_panel(ACCESSIBILITY_PANE);
    platform::main_run_loop().schedule_timer(CHECK_EVERY, /*repeats=*/true, [panel] {
      if (is_input_control_enabled()) {
        try {
          start_again();
        } catch (const std::exception& e) {
          base::log::line(std::string("Could not start Orvessa again: ") + e.what());
          platform::end_process_now(1);
        }
        platform::end_process_now(0);
      }
      if (!panel->visible()) platform::end_process_now(1);
    });
  });
  platform::application::run();
  // Only terminate() ends the run, and the process goes with it, as the application's would.
  platform::end_process_now(0);
}

}  // namespace mac
