#include "mac/tips.h"

#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/direction_marks.h"
#include "base/log.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/hotkeys.h"
#include "core/settings.h"
#include "mac/ax.h"
#include "mac/interface.h"
#include "mac/notifications.h"
#include "mac/tray.h"
#include "memory/told_once.h"
#include "platform/desktop/accessibility.h"
#include "platform/desktop/workspace.h"

namespace mac {

void tip(const std::string& key, const std::string& text) {
  // The cheap questions here, the told-once store's file on the thread.
  if (paused() || !memory::nudge_on("tips")) return;
  std::thread([key, text] {
    try {
      if (!memory::nudge_once("tip:" + key)) return;
      _post("💡 " + tr("Tip"), text);
    } catch (const std::exception& e) {
      base::log::failed("A tip", e);
    }
  }).detach();
}

namespace {

// The pages' patterns, compiled once.
const std::vector<base::Regex>& tip_patterns() {
  static const auto* compiled = [] {
    auto* out = new std::vector<base::Regex>;
    for (const auto& page : TIP_PAGES) out->emplace_back(page.pattern);
    return out;
  }();
  return *compiled;
}

}  // namespace

void tips_pass() {
  if (paused()) return;
  auto app = platform::workspace::frontmost_application();
  if (!app || app->pid == ::getpid()) return;
  const std::string name = base::text::without_marks(app->localized_name);
  if (std::find(BROWSERS.begin(), BROWSERS.end(), name) == BROWSERS.end()) return;
  std::string title;
  auto window = _ax(platform::ax::create_application(app->pid), "AXFocusedWindow");
  if (const auto* w = window ? window->get<platform::ax::Element>() : nullptr)
    title = _ax_text(*w, "AXTitle").value_or("");
  const auto settings = core::settings();
  for (std::size_t i = 0; i < TIP_PAGES.size(); ++i) {
    const auto& page = TIP_PAGES[i];
    if (!tip_patterns()[i].contains(title)) continue;
    const std::string key = core::setting_text(*settings, page.setting);
    if (key == "off") continue;
    tip(std::string(page.key),
        base::text::replace_all(tr(std::string(page.text)), "{}", core::hotkey_label(key)));
  }
}

void tips_loop(std::shared_ptr<base::Event> stop) {
  while (!stop->wait(TIPS_EVERY)) {
    try {
      tips_pass();
    } catch (const std::exception& e) {
      base::log::line(std::string("Tips failed: ") + e.what());
    }
  }
}

}  // namespace mac
