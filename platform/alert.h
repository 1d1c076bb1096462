#pragma once
// AppKit's modal alert (NSAlert): a message, an informative text, buttons in order (the first
// is the default) and an optional accessory view under the text. It runs the main run loop in
// the modal-panel mode until the user answers.
//
// The simulated Mac shows nothing: every alert is recorded, and it is answered by the test
// (answer_alert, before or while it is up).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/view.h"

namespace platform {

struct Alert {
  std::string message_text;
  std::string informative_text;
  std::vector<std::string> buttons;
  std::shared_ptr<View> accessory;  // the view shown under the text, or none
};

// runModal: on the main thread only; the index of the chosen button (0 for the first).
int run_modal_alert(const Alert& alert);

namespace sim {

void reset_alerts();
// Queues the index of the button the next alert is answered with; an alert already up takes
// it at once. The key equivalent of a button answers as that button does. `fill`, when given,
// is what the user does in the accessory view (types into its field...) before answering.
void answer_alert(int button, std::function<void(View& accessory)> fill = {});
bool alert_up();
std::vector<Alert> shown_alerts();

}  // namespace sim

}  // namespace platform
