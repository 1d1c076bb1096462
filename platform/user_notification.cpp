#include "platform/user_notification.h"

#include "base/files.h"
#include "base/json.h"
#include "base/log.h"
#include "platform/sim_dir.h"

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
