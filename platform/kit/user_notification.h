#pragma once
// Core Foundation's user-notification alert: a small system alert that a program without
// windows can show and wait on; and the user-notification centre (below).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct AlertRequest {
  std::string header;
  std::string message;
  std::string default_button;
  std::string alternate_button;  // empty: none
  double timeout = 0;            // seconds; 0: none
  bool caution = true;           // the caution level (no icon or sound of its own)
};

enum class AlertResponse { defaultButton, alternateButton, otherButton, timedOut, notShown };

// Shows the alert and blocks until it is answered, times out or cannot be shown.
//
// The simulated Mac has no screen: each request is recorded as one JSON line in
// sim_dir()/user_notifications.jsonl, and the answer is read from sim_dir()/user_notification.json,
// {"answer": "default" | "alternate" | "other" | "timeout"}. Without that file the alert
// cannot be shown.
AlertResponse display_alert(const AlertRequest& request);

}  // namespace platform

// The user-notification framework (UNUserNotificationCenter): notifications posted by the
// program into the system's list, the user's authorization, categories of action buttons, and
// a delegate told of clicks and of notifications arriving while the program is in front.
//
// The simulated Mac reads its knobs from sim_dir()/notification_center.json:
//   {"missing": true}                      the framework cannot be loaded: no current centre
//   {"status": "notDetermined" | "denied" | "authorized" | "provisional" | "ephemeral"}
//                                          the stored decision (missing: not determined)
//   {"settingsDelay": <seconds>}           how long the settings answer takes (default 0)
//   {"answerDelay": <seconds>}             how long the authorization answer takes (default 0)
//   {"answer": "allow" | "deny" | "error"} the user's answer when asked for the first time;
//                                          unscripted, the request is refused. The answer is
//                                          stored as "status", so later requests get it.
//   {"addError": "<text>"}                 every request added fails with that error
// Every request added and every change of categories is also recorded, one JSON object a line,
// in sim_dir()/notifications_delivered.jsonl.
namespace platform::user_notifications {

enum class AuthorizationStatus { notDetermined = 0, denied = 1, authorized = 2, provisional = 3, ephemeral = 4 };

struct NotificationSettings {
  AuthorizationStatus authorization_status = AuthorizationStatus::notDetermined;
};

// UNAuthorizationOptions
inline constexpr unsigned AuthorizationOptionBadge = 1, AuthorizationOptionSound = 2,
                          AuthorizationOptionAlert = 4;
// UNNotificationPresentationOptions
inline constexpr unsigned PresentationOptionBadge = 1, PresentationOptionSound = 2,
                          PresentationOptionList = 8, PresentationOptionBanner = 16;

inline constexpr std::string_view DefaultActionIdentifier =
    "com.apple.UNNotificationDefaultActionIdentifier";

struct NotificationAction {
  std::string identifier;
  std::string title;
  unsigned options = 0;
  bool operator==(const NotificationAction&) const = default;
};

struct NotificationCategory {
  std::string identifier;
  std::vector<NotificationAction> actions;
  std::vector<std::string> intent_identifiers;
  unsigned options = 0;
  bool operator==(const NotificationCategory&) const = default;
};

struct NotificationContent {
  std::string title;
  std::string body;
  bool default_sound = false;
  std::map<std::string, std::string> user_info;
  std::string category_identifier;  // empty: none
};

// A request without a trigger: delivered at once.
struct NotificationRequest {
  std::string identifier;
  NotificationContent content;
};

struct NotificationResponse {
  NotificationRequest notification;
  std::string action_identifier;  // an action's, or DefaultActionIdentifier for the body
};

// UNUserNotificationCenterDelegate: both calls come on the main thread.
class NotificationDelegate {
 public:
  virtual ~NotificationDelegate() = default;
  virtual void did_receive_response(const NotificationResponse& response,
                                    std::function<void()> completion_handler) = 0;
  virtual void will_present(const NotificationRequest& notification,
                            std::function<void(unsigned presentation_options)> completion_handler) = 0;
};

class NotificationCenter {
 public:
  // The centre keeps the delegate weakly, as the framework does: its owner keeps it alive.
  void set_delegate(std::weak_ptr<NotificationDelegate> delegate);
  // The answer comes on another thread.
  void get_notification_settings(std::function<void(NotificationSettings)> completion_handler);
  // The answer comes on another thread: granted, and the error's text (empty: none).
  void request_authorization(unsigned options,
                             std::function<void(bool granted, std::string error)> completion_handler);
  void set_notification_categories(const std::vector<NotificationCategory>& categories);
  // The completion handler gets the error's text, empty when the request was delivered.
  void add_request(const NotificationRequest& request,
                   std::function<void(std::string error)> completion_handler = {});

 private:
  friend std::shared_ptr<NotificationCenter> current_notification_center();
  NotificationCenter() = default;
};

// The current centre, the same one on every call; none when the framework is missing.
std::shared_ptr<NotificationCenter> current_notification_center();

namespace sim {

// Forgets what was delivered, the categories, the requests and the delegate.
void reset_notification_center();
std::vector<NotificationRequest> delivered();
// The presentation options the delegate chose for each delivered request it was asked about,
// by request identifier.
std::map<std::string, unsigned> presented();
std::vector<NotificationCategory> categories();
// How many times the program asked for authorization.
int authorization_requests();
// The user clicks a delivered notification (DefaultActionIdentifier) or one of its actions: the
// delegate gets the response on the main thread. False when no such notification was delivered.
bool click(const std::string& identifier, const std::string& action_identifier);

}  // namespace sim

}  // namespace platform::user_notifications
