#include "platform/kit/user_notification.h"

#include <mutex>
#include <thread>

#include "base/clock.h"
#include "base/files.h"
#include "base/json.h"
#include "base/log.h"
#include "platform/desktop/run_loop.h"
#include "platform/kit/application.h"
#include "platform/system/sim_dir.h"

namespace platform {
namespace {

void record(const AlertRequest& request) {
  base::Json entry = {{"header", request.header},
                      {"message", request.message},
                      {"default_button", request.default_button},
                      {"alternate_button", request.alternate_button},
                      {"timeout", request.timeout},
                      {"caution", request.caution}};
  try {
    base::files::make_private_dir(sim_dir());
    base::files::append(sim_dir() / "user_notifications.jsonl",
                        base::dump(entry, {.compact = true, .ensure_ascii = false}) + "\n");
  } catch (const std::exception& e) {
    base::log::failed("Recording an alert", e);
  }
}

AlertResponse scripted_answer() {
  std::string answer = read_sim_object(sim_dir() / "user_notification.json").value("answer", "");
  if (answer == "default") return AlertResponse::defaultButton;
  if (answer == "alternate") return AlertResponse::alternateButton;
  if (answer == "other") return AlertResponse::otherButton;
  if (answer == "timeout") return AlertResponse::timedOut;
  return AlertResponse::notShown;
}

}  // namespace

AlertResponse display_alert(const AlertRequest& request) {
  record(request);
  return scripted_answer();
}

}  // namespace platform

namespace platform::user_notifications {
namespace {

std::filesystem::path knobs_file() { return sim_dir() / "notification_center.json"; }
std::filesystem::path delivered_file() { return sim_dir() / "notifications_delivered.jsonl"; }

constexpr std::pair<AuthorizationStatus, std::string_view> STATUS_NAMES[] = {
    {AuthorizationStatus::notDetermined, "notDetermined"},
    {AuthorizationStatus::denied, "denied"},
    {AuthorizationStatus::authorized, "authorized"},
    {AuthorizationStatus::provisional, "provisional"},
    {AuthorizationStatus::ephemeral, "ephemeral"},
};

AuthorizationStatus stored_status(const base::Json& knobs) {
  const std::string name = knobs.value("status", std::string());
  for (const auto& [status, status_name] : STATUS_NAMES) {
    if (name == status_name) return status;
  }
  return AuthorizationStatus::notDetermined;
}

void store_status(AuthorizationStatus status) {
  base::Json knobs = read_sim_object(knobs_file());
  for (const auto& [each, name] : STATUS_NAMES) {
    if (each == status) knobs["status"] = name;
  }
  base::files::make_private_dir(sim_dir());
  base::files::write_atomic(knobs_file(), base::dump(knobs));
}

void record_line(const base::Json& entry) {
  try {
    base::files::make_private_dir(sim_dir());
    base::files::append(delivered_file(),
                        base::dump(entry, {.compact = true, .ensure_ascii = false}) + "\n");
  } catch (const std::exception& e) {
    base::log::failed("Recording a notification", e);
  }
}

// What the system keeps of this process's notifications.
struct CenterState {
  std::mutex mu;
  std::weak_ptr<NotificationDelegate> delegate;
  std::vector<NotificationRequest> delivered;
  std::map<std::string, unsigned> presented;
  std::vector<NotificationCategory> categories;
  int authorization_requests = 0;
};

CenterState& state() {
  static auto* kept = new CenterState;
  return *kept;
}

std::shared_ptr<NotificationDelegate> current_delegate() {
  std::lock_guard lock(state().mu);
  return state().delegate.lock();
}

// The system answers on a queue of its own.
void answer_elsewhere(std::function<void()> answer) { std::thread(std::move(answer)).detach(); }

}  // namespace

std::shared_ptr<NotificationCenter> current_notification_center() {
  if (read_sim_object(knobs_file()).value("missing", false)) return nullptr;
  static auto* center = new std::shared_ptr<NotificationCenter>(new NotificationCenter);
  return *center;
}

void NotificationCenter::set_delegate(std::weak_ptr<NotificationDelegate> delegate) {
  std::lock_guard lock(state().mu);
  state().delegate = std::move(delegate);
}

void NotificationCenter::get_notification_settings(
    std::function<void(NotificationSettings)> completion_handler) {
  const base::Json knobs = read_sim_object(knobs_file());
  const double delay = knobs.value("settingsDelay", 0.0);
  const NotificationSettings settings{stored_status(knobs)};
  answer_elsewhere([delay, settings, handler = std::move(completion_handler)] {
    if (delay > 0) base::clock().sleep(delay);
    handler(settings);
  });
}

void NotificationCenter::request_authorization(
    unsigned options, std::function<void(bool granted, std::string error)> completion_handler) {
  {
    std::lock_guard lock(state().mu);
    ++state().authorization_requests;
  }
  const base::Json knobs = read_sim_object(knobs_file());
  AuthorizationStatus status = stored_status(knobs);
  std::string error;
  // The system asks the user only while nothing is decided; later requests get the decision.
  if (status == AuthorizationStatus::notDetermined) {
    const std::string answer = knobs.value("answer", std::string());
    if (answer == "error") {
      error = "Notifications are not allowed for this application";
    } else {
      status = answer == "allow" ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
      store_status(status);
    }
  }
  record_line({{"authorization", options}, {"status", int(status)}});
  const bool granted = status >= AuthorizationStatus::authorized;
  const double delay = knobs.value("answerDelay", 0.0);
  answer_elsewhere([delay, granted, error, handler = std::move(completion_handler)] {
    if (delay > 0) base::clock().sleep(delay);
    handler(granted, error);
  });
}

void NotificationCenter::set_notification_categories(
    const std::vector<NotificationCategory>& categories) {
  base::Json recorded = base::Json::array();
  for (const auto& category : categories) {
    base::Json actions = base::Json::array();
    for (const auto& action : category.actions)
      actions.push_back({{"identifier", action.identifier}, {"title", action.title}, {"options", action.options}});
    recorded.push_back({{"identifier", category.identifier}, {"actions", actions}});
  }
  record_line({{"categories", recorded}});
  std::lock_guard lock(state().mu);
  state().categories = categories;
}

void NotificationCenter::add_request(const NotificationRequest& request,
                                     std::function<void(std::string error)> completion_handler) {
  const std::string error = read_sim_object(knobs_file()).value("addError", std::string());
  if (error.empty()) {
    record_line({{"identifier", request.identifier},
                 {"title", request.content.title},
                 {"body", request.content.body},
                 {"sound", request.content.default_sound},
                 {"userInfo", request.content.user_info},
                 {"category", request.content.category_identifier}});
    std::lock_guard lock(state().mu);
    state().delivered.push_back(request);
  }
  if (error.empty() && application::is_active()) {
    // Arriving while the program is in front, the delegate says how it is shown.
    main_run_loop().perform([request] {
      auto delegate = current_delegate();
      if (!delegate) return;
      delegate->will_present(request, [id = request.identifier](unsigned options) {
        std::lock_guard lock(state().mu);
        state().presented[id] = options;
      });
    });
  }
  if (completion_handler) answer_elsewhere([error, handler = std::move(completion_handler)] { handler(error); });
}

namespace sim {

void reset_notification_center() {
  std::lock_guard lock(state().mu);
  state().delegate.reset();
  state().delivered.clear();
  state().presented.clear();
  state().categories.clear();
  state().authorization_requests = 0;
}

std::vector<NotificationRequest> delivered() {
  std::lock_guard lock(state().mu);
  return state().delivered;
}

std::map<std::string, unsigned> presented() {
  std::lock_guard lock(state().mu);
  return state().presented;
}

std::vector<NotificationCategory> categories() {
  std::lock_guard lock(state().mu);
  return state().categories;
}

int authorization_requests() {
  std::lock_guard lock(state().mu);
  return state().authorization_requests;
}

bool click(const std::string& identifier, const std::string& action_identifier) {
  std::optional<NotificationRequest> found;
  {
    std::lock_guard lock(state().mu);
    for (const auto& request : state().delivered) {
      if (request.identifier == identifier) found = request;
    }
  }
  if (!found) return false;
  main_run_loop().perform([response = NotificationResponse{*found, action_identifier}] {
    if (auto delegate = current_delegate()) delegate->did_receive_response(response, [] {});
  });
  return true;
}

}  // namespace sim
}  // namespace platform::user_notifications
