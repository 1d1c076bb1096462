#include "mac/permission_requests.h"

#include <array>
#include <atomic>
#include <charconv>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "base/text.h"
#include "core/debug_log.h"
#include "mac/browser_history.h"
#include "mac/dispatch.h"
#include "mac/interface.h"
#include "mac/login_item.h"
#include "mac/notifications.h"
#include "mac/permission_panel.h"
#include "mac/permissions.h"
#include "platform/desktop/workspace.h"
#include "platform/system/system_programs.h"

namespace mac {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 14> PRIVACY_PANES{{
    {"Accessibility", "Accessibility"},
    {"Screen Recording", "ScreenCapture"},
    {"Calendar", "Calendars"},
    {"Reminders", "Reminders"},
    {"Contacts", "Contacts"},
    {"Microphone", "Microphone"},
    {"Speech Recognition", "SpeechRecognition"},
    {"Location", "LocationServices"},
    {"Photos", "Photos"},
    {"Notes", "Automation"},
    {"Mail", "Automation"},
    {"Full Disk Access", "AllFiles"},
    {"Browser history", "AllFiles"},
    {"Notifications", ""},  // a pane of its own, below
}};
constexpr std::string_view NOTIFICATIONS_PANE =
    "x-apple.systempreferences:com.apple.Notifications-Settings.extension";

constexpr std::array<std::string_view, 9> ASKABLE{"Mail",     "Notes",    "Photos",
                                                  "Calendar", "Contacts", "Location",
                                                  "Reminders", "Microphone", "Speech Recognition"};

std::atomic<bool> told_apple_off{false};

std::string open_pane(std::string_view name) {
  platform::run_program("/usr/bin/open", {permission_pane(name)});
  return "opened";
}

// The helper program asks macOS, which shows its prompt for the helper; its answer, or the
// pane when it did not say "allowed".
std::string ask_through_helper(const std::string& name) {
  try {
    const std::string said = base::text::strip(
        detail::_helper_output({"--chat", "--ask", name}, detail::_permission_waits().helper_ask));
    if (said == "allowed") return "allowed";
  } catch (const std::exception& e) {
    core::debug(fmt::format("asking for {} failed: {}", name, e.what()));
  }
  return open_pane(name);
}

}  // namespace

std::string permission_pane(std::string_view name) {
  if (name == "Notifications") return std::string(NOTIFICATIONS_PANE);
  if (name == "Apple Intelligence") return std::string(INTELLIGENCE_PANE);
  for (const auto& [permission, pane] : PRIVACY_PANES) {
    if (permission == name) return std::string(PRIVACY_BASE) + std::string(pane);
  }
  return std::string(PRIVACY_BASE.substr(0, PRIVACY_BASE.size() - 1));
}

bool is_drag_list(std::string_view name) {
  return name == "Accessibility" || name == "Screen Recording" || name == "Full Disk Access" ||
         name == "Browser history";
}

bool drag_list_on(std::string_view name) {
  if (name == "Accessibility") return is_input_control_enabled();
  if (name == "Screen Recording") return can_see_screen();
  return full_disk_access();
}

bool is_askable(std::string_view name) {
  for (auto askable : ASKABLE) {
    if (askable == name) return true;
  }
  return false;
}

std::string enable_permission(const std::string& name, const std::string& said) {
  if (name == "Start at Login") {
    set_launch_at_login(said != "allowed");
    return "switched";
  }
  if (name == "Browser history" && said == "not asked") {
    // Reading one visit records in the setting whether every browser's folder opened.
    browser_history("", 1, 1);
    return "asked";
  }
  if (said == "allowed") return open_pane(name);
  if (is_drag_list(name)) {
    _on_main([name] { ask_in_list(name); });
    return "opened";
  }
  if (name == "Notifications" && said == "not asked" && _ask_to_post([] {})) return "asked";
  if (is_askable(name) && said == "not asked") return ask_through_helper(name);
  return open_pane(name);
}

void apple_off() {
  if (told_apple_off.exchange(true)) return;
  _on_main([] {
    const bool open = _ask(
        tr("Apple Intelligence is off"),
        tr("Orvessa's AI uses Apple Intelligence, which is turned off on this Mac. Turn it on in "
           "System Settings → Apple Intelligence & Siri, or pick Claude or OpenAI in Orvessa's "
           "Settings → AI."),
        {tr("Open System Settings"), tr("Not Now")});
    if (open) platform::workspace::open_url(std::string(INTELLIGENCE_PANE));
  });
}

long long token_cap(const std::string& said) {
  std::string number = base::text::strip(said);
  std::replace(number.begin(), number.end(), ',', '.');
  // A sign of its own: from_chars takes a minus only.
  if (number.starts_with('+')) number.erase(0, 1);
  double millions = 0;
  const char* end = number.data() + number.size();
  const auto [stop, error] = std::from_chars(number.data(), end, millions);
  if (number.empty() || error != std::errc() || stop != end || !std::isfinite(millions)) return 0;
  // nearbyint rounds halves to even in the default rounding mode.
  const double tokens = std::nearbyint(millions * 1'000'000);
  if (!(tokens > 0)) return 0;
  if (tokens >= 9.2e18) return std::numeric_limits<long long>::max();
  return static_cast<long long>(tokens);
}

namespace detail {
void _forget_apple_off() { told_apple_off = false; }
}  // namespace detail

}  // namespace mac
