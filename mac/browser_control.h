#pragma once
// The user's own browser, Google Chrome or Safari, driven by AppleScript: opening a page in a
// new tab, finding the tab in front, reading a tab's page and numbered controls, acting on a
// control and checking the result, and listing every open tab.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace mac {

inline constexpr std::string_view SAFARI_NAME = "Safari";

// (browser, window id, tab): Chrome's tab id, or the tab's index in its Safari window.
struct BrowserTab {
  std::string browser;
  int window = 0;
  int tab = 0;
  bool operator==(const BrowserTab&) const = default;
};

// A script the browser failed, with its message, trimmed.
struct ScriptFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A browser that did not answer in time.
struct ScriptTimedOut : ScriptFailed {
  using ScriptFailed::ScriptFailed;
};

BrowserTab page_open(const std::string& url, bool show = true);
std::optional<BrowserTab> page_tab();
// Throws ScriptFailed, whose message names JavaScript when the browser refuses page scripts.
base::Json page_read(const BrowserTab& tab, long offset = 0, const std::string& find = "");
base::Json page_act(const BrowserTab& tab, const std::string& action, const std::string& ref,
                    const std::string& text = "", const base::Json& expect = nullptr);
// "<browser> · <title> · <address>" for every tab of the running Chrome, then Safari.
std::vector<std::string> open_tabs();

namespace detail {

inline constexpr double SCRIPT_TIMEOUT = 60;

// Runs a fixed script, named by its first line's comment, that tells the application (one of
// the fixed browser names): `on run argv`, every value an argument. The output, trimmed; throws
// ScriptFailed with the error output, trimmed, or ScriptTimedOut.
std::string _tell(std::string_view application, std::string_view name, std::string_view script,
                  const std::vector<std::string>& args, double timeout = SCRIPT_TIMEOUT);
std::string _chrome(std::string_view name, std::string_view script,
                    const std::vector<std::string>& args, double timeout = SCRIPT_TIMEOUT);
// Runs the page script in the tab and gives its value.
std::string _js(const BrowserTab& tab, const std::string& script);
// "Safari" when the application that opens web addresses is Safari, else "Google Chrome".
std::string _default_browser();
// "<window>,<tab>" as a script gives it.
std::optional<std::pair<int, int>> window_and_tab(const std::string& answer);

}  // namespace detail

}  // namespace mac
