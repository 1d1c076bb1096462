#include "vimbry/conversation.h"

#include <mutex>

#include "platform/kit/user_notification.h"
#include "vimbry/input.h"
#include "vimbry/output.h"
#include "vimbry/state.h"

namespace vimbry {

void doing(std::string_view english, std::string_view hebrew) {
  if (!process().commandLine.has("--stream")) return;
  writeLine({{"status", std::string(inHebrew ? hebrew : english)}});
}

std::optional<std::string> exchange(const base::Json& question) {
  std::lock_guard lock(remoteLock);
  writeLine(question);
  return readLine();
}

bool confirmed(std::string_view title, std::string_view details, std::string_view button) {
  const CommandLine& args = process().commandLine;
  bool allowed = false;
  if (args.has("--chat") && args.has("--stream")) {
    base::Json question = {{"confirm",
                            {{"title", std::string(title)},
                             {"details", std::string(details)},
                             {"button", std::string(button)}}}};
    allowed = exchange(question) == "yes";
  } else {
    platform::AlertRequest alert{.header = std::string(title),
                                 .message = std::string(details),
                                 .default_button = std::string(button),
                                 .alternate_button = "Cancel",
                                 .timeout = 60,
                                 .caution = true};
    allowed = platform::display_alert(alert) == platform::AlertResponse::defaultButton;
  }
  if (allowed) acted = true;
  return allowed;
}

}  // namespace vimbry
