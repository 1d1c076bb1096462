#include "mac/chrome_menus.h"

#include "base/clock.h"
#include "core/daemon.h"
#include "mac/ax.h"
#include "mac/ax_control_adapter.h"
#include "platform/desktop/workspace.h"
#include "platform/system/system_programs.h"

namespace mac {
namespace {

namespace ax = platform::ax;

constexpr double MENU_PRESS_WAIT = 0.5;    // the pressed item's effect takes this long
constexpr double PROFILE_SWITCH_WAIT = 0.5;

bool checked(const ax::Element& item) {
  auto mark = _ax_text(item, "AXMenuItemMarkChar");
  return mark && !mark->empty();
}

}  // namespace

std::vector<ChromeProfile> chrome_profiles() {
  auto running = platform::workspace::running_applications_with_bundle_identifier(std::string(CHROME_BUNDLE));
  if (running.empty()) return {};
  auto bar = _ax(ax::create_application(running.front().pid), "AXMenuBar");
  const auto* bar_element = bar ? bar->get<ax::Element>() : nullptr;
  if (!bar_element || !*bar_element) return {};
  for (const auto& bar_item : _children(*bar_element)) {
    for (const auto& menu : _children(bar_item)) {
      std::vector<ChromeProfile> profiles;
      for (const auto& item : _children(menu))
        if (_ax_text(item, "AXIdentifier") == std::optional<std::string>(PROFILE_ITEM_ACTION))
          profiles.push_back({_ax_label(item, "AXTitle"), item});
      if (!profiles.empty()) return profiles;
    }
  }
  return {};
}

void open_in_chrome(const std::string& link, const ax::Element& item) {
  core::start_daemon("kelbrin_chrome", [link, item] { _open_in_chrome_now(link, item); });
}

void _open_in_chrome_now(const std::string& link, const ax::Element& item) {
  ax::perform_action(item, "AXPress");
  base::clock().sleep(PROFILE_SWITCH_WAIT);
  platform::run_program("/usr/bin/open", {"-a", std::string(CHROME_NAME), link});
}

bool allow_chrome_js() {
  auto chrome = _running(CHROME_NAME);
  if (!chrome) return false;
  platform::workspace::activate(chrome->pid);
  base::clock().sleep(MENUS_READY_WAIT);
  auto item = _menu_item(ax::create_application(chrome->pid), CHROME_JS_MENU);
  if (!item) return false;
  auto enabled = _ax(*item, "AXEnabled");
  if (!enabled || !enabled->get<bool>() || !*enabled->get<bool>()) return false;
  // The item toggles: pressing a checked one would turn the setting off.
  if (!checked(*item)) {
    ax::perform_action(*item, "AXPress");
    base::clock().sleep(MENU_PRESS_WAIT);
  }
  return checked(*item);
}

}  // namespace mac
