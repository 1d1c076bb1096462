#pragma once
// The workspace (NSWorkspace and NSRunningApplication): the running applications, the front
// one and activation.
//
// The simulated Mac keeps a registry of applications that tests launch, bring to the front and
// quit; this process is one of them (pid getpid(), the program's own name) and starts in front.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct RunningApplication {
  pid_t pid = 0;
  std::string localized_name;
  std::string bundle_identifier;
  std::string bundle_path;  // the application's bundle or executable
  bool operator==(const RunningApplication&) const = default;
};

namespace workspace {

std::optional<RunningApplication> frontmost_application();
std::vector<RunningApplication> running_applications();  // in launch order
std::optional<RunningApplication> application_with_pid(pid_t pid);
// activateWithOptions: brings the application in front; false when it is not running.
// ignoring_others: also when the user is working in another application.
bool activate(pid_t pid, bool ignoring_others = false);
// openURL: opens the address in the application that handles its scheme (a pane of System
// Settings, a browser...); false when none does. The simulated Mac records it.
bool open_url(const std::string& url);

}  // namespace workspace

// The simulated Mac's side, for tests and the stand-in's own parts.
namespace sim {

// Forgets every application but this process, which comes back in front, and what was opened.
void reset_workspace();
// Adds a running application and returns its pid (a new one when app.pid is 0); it does not
// come in front.
pid_t launch(RunningApplication app);
void quit(pid_t pid);
// Every activation asked for, in order: (pid, ignoring_others).
std::vector<std::pair<pid_t, bool>> activations();
// Every address opened, in order.
std::vector<std::string> opened_urls();

}  // namespace sim

}  // namespace platform
