#pragma once
// The workspace (NSWorkspace and NSRunningApplication): the running applications, the front
// one and activation.
//
// The simulated Mac keeps a registry of applications that tests launch, bring to the front and
// quit; this process is one of them (pid getpid(), the program's own name) and starts in front.
// An application asked to terminate obeys at once unless a test scripted it to ignore the
// request or to end some seconds later (on base::clock()'s monotonic time).
//
// Every change is published in sim_dir()/workspace.json, so that another process (the helper
// a test or the program started) sees the same applications:
//   {"writer": <pid>, "front": <pid or null>,
//    "applications": [{"pid", "name", "bundleIdentifier", "bundlePath", "activationPolicy",
//                      "launchDate": <epoch seconds or null>}]}
// A process that has changed nothing itself reads the applications from there while the
// process that wrote them is alive.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {

// regular: a Dock icon and menus; accessory: windows but no Dock icon (a menu-bar program);
// prohibited: no windows at all (a background program).
enum class ActivationPolicy { regular, accessory, prohibited };

struct RunningApplication {
  pid_t pid = 0;
  std::string localized_name;
  std::string bundle_identifier;
  std::string bundle_path;  // the application's bundle or executable
  ActivationPolicy activation_policy = ActivationPolicy::regular;
  // launchDate, epoch seconds; a process the system did not start as an application (one that
  // attached itself) has none.
  std::optional<double> launch_date = std::nullopt;
  bool operator==(const RunningApplication&) const = default;
};

namespace workspace {

std::optional<RunningApplication> frontmost_application();
std::vector<RunningApplication> running_applications();  // in launch order
std::optional<RunningApplication> application_with_pid(pid_t pid);
// runningApplicationsWithBundleIdentifier:, in launch order.
std::vector<RunningApplication> running_applications_with_bundle_identifier(
    const std::string& bundle_identifier);
// terminate: asks the application to quit, as its Quit command does; it may refuse or take its
// time. forceTerminate: ends it at once. Both false when it is not running.
bool terminate(pid_t pid);
bool force_terminate(pid_t pid);
// activateWithOptions: brings the application in front; false when it is not running.
// ignoring_others: also when the user is working in another application.
bool activate(pid_t pid, bool ignoring_others = false);
// openURL: opens the address in the application that handles its scheme (a pane of System
// Settings, a browser...); false when none does. The simulated Mac records it.
bool open_url(const std::string& url);
// openFile:: opens the document with the application that handles its kind; false when none
// does. The simulated Mac records it.
bool open_file(const std::string& path);
// URLForApplicationToOpenURL: the path of the application that opens the address, empty when
// none does. The simulated Mac's web browser is Safari unless a test chose another.
std::string application_to_open(const std::string& url);

}  // namespace workspace

// The simulated Mac's side, for tests and the stand-in's own parts.
namespace sim {

// Forgets every application but this process, which comes back in front, and what was opened.
void reset_workspace();
// Adds a running application and returns its pid (a new one when app.pid is 0); it does not
// come in front. Without a launch date it is launched now (base::clock()'s wall time); give
// `no_launch_date` for one that has none.
inline constexpr double no_launch_date = -1;
pid_t launch(RunningApplication app);
void quit(pid_t pid);
// How an application answers a terminate request: it quits, it ignores it, or it quits
// `late_by` seconds later.
enum class OnTerminate { obey, ignore, end_late };
void on_terminate(pid_t pid, OnTerminate answer, double late_by = 0);
// The application quits by itself `seconds` from now.
void end_after(pid_t pid, double seconds);
// Every terminate request, in order: (pid, forced).
std::vector<std::pair<pid_t, bool>> terminate_requests();
// Every activation asked for, in order: (pid, ignoring_others).
std::vector<std::pair<pid_t, bool>> activations();
// Every address opened, in order.
std::vector<std::string> opened_urls();
// Every document opened with its handler, in order.
std::vector<std::string> opened_files();
// The application that opens web addresses from now on (reset_workspace gives Safari back).
void set_default_browser(const std::string& application_path);

}  // namespace sim

}  // namespace platform
