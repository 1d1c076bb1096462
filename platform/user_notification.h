#pragma once
// Core Foundation's user-notification alert: a small system alert that a program without
// windows can show and wait on.
#include <string>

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
