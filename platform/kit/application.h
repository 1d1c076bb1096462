#pragma once
// The shared application (NSApplication): its activation policy (whether it has a Dock icon),
// activating and hiding it, its run, which is the main run loop on the calling thread until the
// application terminates, modal windows and their stop codes, local key monitors, beeps, and
// termination.
//
// The simulated Mac has no screen of its own. When the program's run starts with a terminal
// on its standard input, the terminal shows the simulated desktop and its keys reach the
// simulated keyboard (terminal_screen.h); with a pipe or a file on standard input, its keys
// are typed in and the focused field's final text is printed when they run out. Tests choose
// neither.
#include <functional>
#include <string>
#include <memory>
#include <optional>

#include "platform/kit/view.h"

namespace platform {
class Window;
struct Menu;
}

namespace platform::application {

enum class ActivationPolicy { Regular, Accessory, Prohibited };
void set_activation_policy(ActivationPolicy policy);
ActivationPolicy activation_policy();

// activateIgnoringOtherApps: brings the program in front of the other applications.
void activate(bool ignoring_other_apps = true);
// hide: steps back, so the application that was in front before comes back.
void hide();
bool is_active();
bool is_hidden();

// [NSApp run] is in application_run.h.
// [NSApp terminate:]: ends the run on the main thread.
void terminate();

// runModalForWindow:: shows the window and runs the loop in the modal-panel mode until
// stop_modal() (or abort_modal()); the code it was stopped with.
inline constexpr long ModalResponseStop = -1000;
inline constexpr long ModalResponseAbort = -1001;
long run_modal(const std::shared_ptr<Window>& window);
void stop_modal(long code = ModalResponseStop);
// The window running modally now, or none.
std::shared_ptr<Window> modal_window();

// addLocalMonitorForEventsMatchingMask: for key downs: the monitor sees each key before the
// key window does and returns the event to pass on, or none to swallow it. The newest
// monitor sees the key first.
using KeyMonitor = std::function<std::optional<AppEvent>(const AppEvent&)>;
long add_local_key_monitor(KeyMonitor monitor);
void remove_monitor(long monitor);
// A key down as the application receives it: through the monitors, then to the key window.
// False when no window took it.
bool dispatch_key(const AppEvent& event);

// NSBeep.
void beep();

// The kind of NSApp.currentEvent while the main thread handles one (a click on the status item);
// none between events.
enum class EventType { none, leftMouseUp, rightMouseUp };
EventType current_event_type();
// NSEvent.doubleClickInterval, in seconds: the user's setting. The simulated Mac's is 0.5.
double double_click_interval();

// The application delegate's answers (NSApplicationDelegate) this program gives: reopen
// (applicationShouldHandleReopen:hasVisibleWindows:, whether macOS goes on with its usual
// handling), did-become-active (applicationDidBecomeActive:) and will-terminate
// (applicationWillTerminate:, told by run() once the run has ended, however it was ended,
// before the process ends). On the main thread.
struct Delegate {
  std::function<bool(bool has_visible_windows)> should_handle_reopen;
  std::function<void()> did_become_active;
  std::function<void()> will_terminate;
};
void set_delegate(Delegate delegate);

// mainMenu: the application's menu bar menu, whose items' key equivalents work in its own
// windows.
void set_main_menu(std::shared_ptr<Menu> menu);
std::shared_ptr<Menu> main_menu();

// applicationIconImage, from an image file (.icns); empty: the bundle's own.
void set_application_icon(const std::string& path);

// Tells the delegate the application is about to end (the run's end); what it raises is logged.
void _tell_will_terminate();

namespace sim {
int beeps();
// The click (or other event) the main thread handles while `handle` runs.
void with_current_event(EventType type, const std::function<void()>& handle);
void set_double_click_interval(double seconds);
// The user opens the program again while it runs (from Applications or the Dock); the
// delegate is asked on the main thread. Any thread.
void reopen();
std::string application_icon();
// Forgets the policy, monitors, modal sessions, beeps and the activation state.
void reset_application();
}  // namespace sim

}  // namespace platform::application
