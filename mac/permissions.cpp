#include "mac/permissions.h"

#include <memory>
#include <mutex>
#include <optional>

#include "agent/apple_helper.h"
#include "base/clock.h"
#include "base/files.h"
#include "base/json.h"
#include "base/process.h"
#include "base/text.h"
#include "core/settings.h"
#include "mac/login_item.h"
#include "memory/sqlite.h"
#include "platform/desktop/accessibility.h"
#include "platform/desktop/screen_capture.h"
#include "platform/kit/user_notification.h"
#include "platform/system/service_management.h"

namespace mac {
namespace {

namespace un = platform::user_notifications;

const char* allowed_or_denied(bool allowed) { return allowed ? "allowed" : "denied"; }

// The authorization status of the notification settings as a state word; none when the
// settings did not come within the wait.
std::string notifications_state(un::NotificationCenter& center) {
  struct Answer {
    std::mutex mu;
    std::optional<un::AuthorizationStatus> status;
    base::Event done;
  };
  auto answer = std::make_shared<Answer>();
  center.get_notification_settings([answer](un::NotificationSettings settings) {
    {
      std::lock_guard lock(answer->mu);
      answer->status = settings.authorization_status;
    }
    answer->done.set();
  });
  answer->done.wait(detail::_permission_waits().note_settings);
  std::lock_guard lock(answer->mu);
  if (answer->status == un::AuthorizationStatus::notDetermined) return "not asked";
  if (answer->status >= un::AuthorizationStatus::authorized) return "allowed";
  return NOTIFICATIONS_OFF;
}

std::string as_text(const base::Json& value) {
  return value.is_string() ? value.get<std::string>() : base::dump(value, {.compact = true});
}

}  // namespace

std::filesystem::path TCC_DB() {
  return base::files::home() / "Library" / "Application Support" / "com.apple.TCC" / "TCC.db";
}

bool is_input_control_enabled() { return platform::ax::is_process_trusted(); }

bool can_see_screen() { return platform::preflight_screen_capture_access(); }

bool full_disk_access() {
  try {
    memory::Database db(TCC_DB(), 5000, /*read_only=*/true);
    // Opening reads nothing: one read of the schema tells a readable database from a
    // file that is not one, or one the system keeps closed.
    db.prepare("SELECT count(*) FROM sqlite_master").step();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace mac

namespace mac {

core::TextMap permissions() {
  core::TextMap states;
  states["Accessibility"] = allowed_or_denied(is_input_control_enabled());
  states["Screen Recording"] = allowed_or_denied(can_see_screen());
  if (platform::service_management::available())
    states["Start at Login"] = launches_at_login() ? "allowed" : "off";
  if (auto center = un::current_notification_center()) states["Notifications"] = notifications_state(*center);
  const base::Json config = core::load_config();
  const auto history = config.find("browser_history");
  states["Browser history"] = history == config.end() ? "" : as_text(*history);
  states["Full Disk Access"] = full_disk_access() ? "allowed" : FULL_DISK_ACCESS_OFF;
  try {
    const auto listed = base::try_parse_json(
        detail::_helper_output({"--chat", "--permissions"}, detail::_permission_waits().helper_list));
    if (!listed || !listed->is_object()) throw std::runtime_error("it printed no JSON object");
    for (const auto& [name, word] : listed->items()) states[name] = as_text(word);
  } catch (const std::exception& e) {
    states[HELPER_ENTRY] = std::string("failed: ") + e.what();
  }
  return states;
}

namespace detail {

PermissionWaits& _permission_waits() {
  static PermissionWaits waits;
  return waits;
}

std::string _helper_output(const std::vector<std::string>& flags, double wait) {
  base::ProcessOptions options;
  options.argv = {agent::vimbry_path().string()};
  options.argv.insert(options.argv.end(), flags.begin(), flags.end());
  const base::ProcessResult run = base::run_process(options, {}, wait);
  if (run.timed_out) throw agent::HelperTimeout("vimbry " + base::text::join(flags, " "), wait);
  if (run.exit_code != 0) {
    const std::string said = base::text::strip(run.err);
    throw std::runtime_error(said.empty() ? "exit status " + std::to_string(run.exit_code) : said);
  }
  return run.out;
}

}  // namespace detail
}  // namespace mac
