#pragma once
// AppKit's modal alert (NSAlert): a message, an informative text, buttons in order (the first
// is the default) and an optional accessory view under the text. It runs the main run loop in
// the modal-panel mode until the user answers.
//
// The simulated Mac shows nothing: every alert is recorded, and it is answered by the test
// (answer_alert, before or while it is up). A process a test started is answered through the
// simulated Mac's folder instead, when sim_dir()/alert_answers.json exists: a JSON array of
// answers, first first, each a button's index or title, read while the alert is up; its alerts
// are then also recorded in sim_dir()/alerts_shown.jsonl, one JSON object a line.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit/view.h"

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

// Another process's side: queues the title of the button its next alert is answered with
// (creating the queue, which also starts the recording), and reads what it showed.
void answer_alert_elsewhere(const std::string& button_title);
void start_answering_elsewhere();  // an empty queue: alerts wait and are recorded
std::vector<Alert> alerts_shown_elsewhere();

}  // namespace sim

}  // namespace platform
