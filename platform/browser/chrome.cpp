#include "platform/browser/chrome.h"

#include <unistd.h>

namespace platform {

bool chrome_headless_only() { return true; }

std::vector<std::string> chrome_host_arguments() {
  std::vector<std::string> arguments;
  if (geteuid() == 0) arguments.emplace_back("--no-sandbox");
  for (const char* argument :
       {"--password-store=basic", "--disable-background-networking", "--disable-component-update",
        "--disable-domain-reliability", "--disable-client-side-phishing-detection",
        "--disable-breakpad", "--no-pings", "--metrics-recording-only"})
    arguments.emplace_back(argument);
  return arguments;
}

}  // namespace platform
