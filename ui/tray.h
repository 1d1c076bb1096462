#pragma once
// The menu-bar application, the program's spine on the main thread: `run_tray` turns the
// process into a menu-bar application, puts the status item in the menu bar, builds its menu,
// schedules the interface's periodic jobs (all in the default run-loop mode, so none fires while
// a modal dialog runs or a menu is open) and runs the application until it terminates. The
// app delegate `Tray` is the target of every menu item: the click machine of the status item,
// the AI Commands submenu, the pause switch, Keep Mac Awake and quitting.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/process.h"
#include "mac/self_update.h"
#include "platform/desktop/run_loop.h"
#include "platform/kit/menu.h"

namespace core {
class TextControl;
}
namespace platform {
class StatusItem;
}

namespace ui {

inline constexpr int DICTATE_TAG = 1;
inline constexpr int AWAKE_TAG = 2;
inline constexpr int COMMANDS_TAG = 3;
inline constexpr int LID_TAG = -1;
inline constexpr double DOUBLE_CLICK = 0.25;  // longest wait for a second click, seconds

struct AwakeTime {
  std::string_view title;
  int seconds;  // 0: no time limit
};
inline constexpr std::array<AwakeTime, 7> AWAKE_TIMES{{{"10 Minutes", 600},
                                                       {"30 Minutes", 1800},
                                                       {"1 Hour", 3600},
                                                       {"6 Hours", 21600},
                                                       {"12 Hours", 43200},
                                                       {"24 Hours", 86400},
                                                       {"Forever", 0}}};

// The built-in AI commands: their names head the AI Commands submenu; the notes are what
// Settings shows for them.
struct BuiltInCommand {
  std::string_view name;
  std::string_view setting;
  std::string_view note;
};
inline constexpr std::array<BuiltInCommand, 6> BUILT_IN{{
    {"Summarize", "summarize_key", "A few points, in the selected text window"},
    {"Translate", "english_key",
     "Into English, fixed: in place where you type, else Hebrew \u21c4 English in the window"},
    {"Revise", "revise_key",
     "Revise and complete in place while editing; use left Option twice for text tools"},
    {"Ask", "ask_key", "A question about the selected text, in the window"},
    {"Reply", "reply_key", "A reply to the selected message, in the window"},
    {"Read Aloud", "speak_key",
     "The selected text, out loud in a Hebrew or English voice. Again to stop"},
}};

inline constexpr std::string_view MENU_BAR_PANE =
    "x-apple.systempreferences:com.apple.ControlCenter-Settings.extension";
inline constexpr double HIDDEN_ICON_FIRST_LOOK = 3;   // seconds after start
inline constexpr double HIDDEN_ICON_SECOND_LOOK = 10;  // seconds after the first
inline constexpr double HOT_KEY_TICK = 0.5;
inline constexpr double CLIPBOARD_TICK = 0.5;
inline constexpr double INTERRUPT_TICK = 0.25;
inline constexpr double UPDATE_FIRST_CHECK = 10;
inline constexpr double INTERRUPTED_OFFER = 2;  // seconds after start: recordings cut short
inline constexpr double UPDATE_EVERY = 86'400;
inline constexpr double WELCOME_DELAY = 0.5;

// What Settings… runs: Settings' own window, on the app delegate's settings_tab, unless a test
// has put another opener in its place before the run. Main thread.
std::function<void()>& settings_opener();

// The application delegate: one, made by run_tray; every member on the main thread.
class Tray {
 public:
  Tray(core::TextControl& control, std::shared_ptr<platform::StatusItem> status_item);
  ~Tray();

  std::shared_ptr<platform::StatusItem> status_item;
  std::shared_ptr<platform::Menu> menu;
  std::shared_ptr<platform::RunLoop::Timer> waiting;  // a first click's timer
  std::unique_ptr<base::Child> awake;                 // the keep-awake child
  int awake_tag = 0;
  bool lid = false;  // this run turned system sleep off

  // The menu's actions, each given the item chosen.
  void meetings(const platform::MenuItem& sender);
  void dictate(const platform::MenuItem& sender);
  void chat(const platform::MenuItem& sender);
  void clipboard(const platform::MenuItem& sender);
  void grabText(const platform::MenuItem& sender);
  void settings(const platform::MenuItem& sender);
  void togglePause(const platform::MenuItem& sender);
  void keepAwake(const platform::MenuItem& sender);
  void lidAwake(const platform::MenuItem& sender);
  void welcome(const platform::MenuItem& sender);
  void checkUpdates(const platform::MenuItem& sender);
  void quit(const platform::MenuItem& sender);
  void runBuiltIn(const platform::MenuItem& sender);
  void runCommand(const platform::MenuItem& sender);

  // The status item's button: a single click shows the menu, a double click opens the text
  // tools on the selection (or the chat), a right click the menu at once.
  void iconClicked();
  void showMenu();
  // The ticks of Keep Mac Awake as things stand now.
  void tickAwake();
  // The AI Commands submenu from the cached settings.
  void fillCommands();
  // At quit: system sleep back on when this run turned it off.
  void lid_off();
  // What every way out does before the application ends (the menu's Quit, the interrupt and
  // termination signals, the terminal's end, the Dock's Quit): the meeting's recording closed
  // as quitting, then lid_off. Once: the later ways out find it done.
  void wind_down();

  // The application delegate's answers.
  bool should_handle_reopen();
  void did_become_active();

 private:
  core::TextControl& control_;
  bool wound_down_ = false;
  void end_awake();
  platform::MenuItem item(const std::string& english, void (Tray::*action)(const platform::MenuItem&),
                          int tag = 0, const std::string& key = "");
};

// Called once, on the thread that becomes the main thread; returns when the application ends.
void run_tray(core::TextControl& control);

// The delegate while run_tray runs, else none. Main thread.
Tray* tray();

// Whether the status item is out of sight: no window, not visible, covered, or behind the
// camera notch.
bool _icon_hidden(const platform::StatusItem& status_item);

namespace detail {
// Where the menu bar's update checks look; the published manifest unless changed.
mac::UpdateSource& _update_source();
// The hidden-icon check's pass (1 or 2).
void where(int pass);
// The interrupt's or termination signal's work on the main thread: the meeting's recording
// closed, the lid setting put back, the status item removed, then the application ends.
void quit_now();
}  // namespace detail

}  // namespace ui
