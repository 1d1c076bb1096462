#pragma once
// The simulated Mac's web browsers, Google Chrome and Safari, as their scripting sees them:
// windows with ids, each with tabs (Chrome's known by id, Safari's by their index in the
// window) and an active tab. Every tab is a page of one headless Chromium, driven over the
// DevTools protocol and started on first use with its profile in $KELBRIN_SIM_CHROMIUM_DIR,
// else sim_dir()/chromium; it outlives the script that started it. The browsers' state lives
// in sim_dir()/browsers.json, read and changed under sim_dir()/browsers.lock:
//   {"Google Chrome": {"allowJavaScript": false, "nextId": 3, "activations": 0,
//                      "windows": [{"id": 1, "active": 1,
//                                   "tabs": [{"id": 2, "target": "<DevTools target id>",
//                                             "url": "<the address asked for>"}]}]},
//    "Safari": {...}}
// The first window is the front one; "active" counts tabs from 1. Page scripts run only while
// the browser's "allowJavaScript" is on, as a Mac's setting of that name allows them.
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "base/json.h"

namespace base {
class Connection;
}

namespace platform::browsers {

inline constexpr std::string_view CHROME = "Google Chrome";
inline constexpr std::string_view SAFARI = "Safari";

// A script's failure as the browser reports it to AppleScript: its message and number.
struct ScriptError : std::runtime_error {
  ScriptError(const std::string& message, int number) : std::runtime_error(message), number(number) {}
  int number;
};

struct Tab {
  int id = 0;          // Chrome's tab id
  std::string target;  // the Chromium page behind it
  std::string url;     // the address it was asked to show
};

struct Window {
  int id = 0;
  int active = 1;  // the active (Chrome) or current (Safari) tab, from 1
  std::vector<Tab> tabs;
};

// One script's hold on one browser's windows, under the state's lock for as long as it lives;
// what it changed is written back when it ends.
class Browser {
 public:
  explicit Browser(std::string_view name);
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  bool is_chrome() const { return name_ == CHROME; }
  std::vector<Window>& windows() { return windows_; }
  Window* window(int id);
  // A new front window showing one blank tab.
  Window& make_window();
  // A tab of the window by its number (Chrome: its id; Safari: its index from 1); null when
  // there is none, or when its page is gone.
  Tab* tab(Window& window, int number);
  int number_of(const Window& window, const Tab& tab) const;
  // A new tab at the end of the window's tabs, loading the address; the active tab stays.
  Tab& new_tab(Window& window, const std::string& url);
  void bring_to_front(Window& window);
  void activate();

  bool loading(const Tab& tab);
  std::string title(const Tab& tab);
  std::string url(const Tab& tab);
  void reload(const Tab& tab);
  // The page script's value as AppleScript gives it back: a text as it is, anything else as
  // JSON, "missing value" for none or a script that threw. Throws ScriptError while the
  // browser does not allow page scripts.
  std::string run_javascript(const Tab& tab, const std::string& script);
  // Closes the tab as the user would; a window left with no tab closes too.
  void close(Window& window, int number);

 private:
  base::Json call(const std::string& method, const base::Json& params = base::Json::object(),
                  const std::optional<std::string>& session = std::nullopt);
  std::string attach(const Tab& tab);
  void detach(const std::string& session);
  base::Json evaluate(const Tab& tab, const std::string& expression);

  base::files::FileLock lock_;
  std::string name_;
  base::Json state_;
  std::vector<Window> windows_;
  std::shared_ptr<base::Connection> chromium_;
};

namespace sim {

// Whether the browser lets scripts run in its pages ("Allow JavaScript from Apple Events").
void set_allow_javascript(std::string_view browser, bool on);
bool allow_javascript(std::string_view browser);
// How often the browser's scripts activated it.
int activations(std::string_view browser);
// Where the shared Chromium keeps its profile: a test program points every test at one, so
// that one browser serves them all.
std::filesystem::path chromium_dir();
// Whether this machine has the Chromium the browsers need.
bool chromium_installed();
// Ends the Chromium kept in the folder, by its process ids.
void end_chromium(const std::filesystem::path& folder);

}  // namespace sim

}  // namespace platform::browsers
