#include "mac/browser_control.h"

#include <charconv>

#include "base/clock.h"
#include "base/text.h"
#include "mac/ax_control_adapter.h"
#include "mac/chrome_menus.h"
#include "mac/page_scripts.h"
#include "platform/desktop/workspace.h"
#include "platform/system/system_programs.h"

namespace mac {
namespace detail {
namespace {

constexpr int LOAD_TRIES = 30;
constexpr double LOAD_PAUSE = 0.5;
constexpr int CHECK_TRIES = 12;
constexpr double CHECK_PAUSE = 0.5;
constexpr double LISTING_TIMEOUT = 20;

bool is_chrome(std::string_view browser) { return browser == CHROME_NAME; }

// The tab the script's first two arguments name.
std::string _TAB(std::string_view browser) {
  return is_chrome(browser)
             ? "tab id ((item 2 of argv) as integer) of window id ((item 1 of argv) as integer)"
             : "tab ((item 2 of argv) as integer) of window id ((item 1 of argv) as integer)";
}

std::vector<std::string> tab_args(const BrowserTab& tab) {
  return {std::to_string(tab.window), std::to_string(tab.tab)};
}

const std::string CHROME_OPEN = R"as(if (count of windows) is 0 then make new window
set w to first window
set kept to active tab index of w
set t to make new tab at end of tabs of w with properties {URL:(item 1 of argv)}
if (item 2 of argv) is "1" then
  set index of w to 1
  activate
else
  set active tab index of w to kept
end if
return ((id of w) as text) & "," & ((id of t) as text))as";

const std::string SAFARI_OPEN = R"as(if (count of windows) is 0 then make new document
set w to first window
set t to make new tab at end of tabs of w with properties {URL:(item 1 of argv)}
if (item 2 of argv) is "1" then
  set current tab of w to t
  set index of w to 1
  activate
end if
return ((id of w) as text) & "," & ((count of tabs of w) as text))as";

const std::string CHROME_FRONT = R"as(if (count of windows) is 0 then return ""
set w to first window
return ((id of w) as text) & "," & ((id of active tab of w) as text))as";

const std::string SAFARI_FRONT = R"as(if (count of windows) is 0 then return ""
set w to first window
return ((id of w) as text) & "," & ((index of current tab of w) as text))as";

std::string tabs_listing(std::string_view title) {
  return "set out to \"\"\nrepeat with w in windows\nrepeat with t in tabs of w\nset out to out & (" +
         std::string(title) + " of t) & tab & (URL of t) & linefeed\nend repeat\nend repeat\nreturn out";
}

bool loaded(const BrowserTab& tab) {
  if (is_chrome(tab.browser)) {
    // A tab that no longer exists counts as loaded: the page script then fails on it.
    return _chrome("tab loading",
                   "try\nreturn loading of " + _TAB(tab.browser) + "\non error\nreturn false\nend try",
                   tab_args(tab)) != "true";
  }
  return _js(tab, "document.readyState") == "complete";
}

base::Json parsed(const std::string& answer) {
  auto json = base::try_parse_json(answer);
  if (!json || !json->is_object()) throw ScriptFailed("The page gave no result: " + answer);
  return *json;
}

}  // namespace

std::string _tell(std::string_view application, std::string_view name, std::string_view script,
                  const std::vector<std::string>& args, double timeout) {
  const std::string text = "-- " + std::string(is_chrome(application) ? "chrome " : "safari ") +
                           std::string(name) + "\non run argv\ntell application \"" +
                           std::string(application) + "\"\n" + std::string(script) +
                           "\nend tell\nend run";
  std::vector<std::string> argv = {"-e", text};
  argv.insert(argv.end(), args.begin(), args.end());
  auto result = platform::run_program("/usr/bin/osascript", argv, timeout);
  if (result.timed_out) throw ScriptTimedOut(std::string(application) + " did not answer in time.");
  if (result.exit_code != 0) {
    std::string error = base::text::strip(result.err);
    throw ScriptFailed(error.empty() ? std::string(application) + " could not run the script." : error);
  }
  return base::text::strip(result.out);
}

std::string _chrome(std::string_view name, std::string_view script,
                    const std::vector<std::string>& args, double timeout) {
  return _tell(CHROME_NAME, name, script, args, timeout);
}

std::string _js(const BrowserTab& tab, const std::string& script) {
  std::vector<std::string> args = tab_args(tab);
  args.push_back(script);
  const std::string run = is_chrome(tab.browser)
                              ? "return execute " + _TAB(tab.browser) + " javascript (item 3 of argv)"
                              : "return do JavaScript (item 3 of argv) in " + _TAB(tab.browser);
  return _tell(tab.browser, "page script", run, args);
}

std::string _default_browser() {
  const std::string path = platform::workspace::application_to_open("https://example.com");
  return path.ends_with("/Safari.app") ? std::string(SAFARI_NAME) : std::string(CHROME_NAME);
}

std::optional<std::pair<int, int>> window_and_tab(const std::string& answer) {
  auto comma = answer.find(',');
  if (comma == std::string::npos) return std::nullopt;
  auto number = [](std::string_view text) -> std::optional<int> {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
  };
  auto window = number(std::string_view(answer).substr(0, comma));
  auto tab = number(std::string_view(answer).substr(comma + 1));
  if (!window || !tab) return std::nullopt;
  return std::pair{*window, *tab};
}

}  // namespace detail

using detail::CHECK_PAUSE;
using detail::CHECK_TRIES;
using detail::CHROME_FRONT;
using detail::CHROME_OPEN;
using detail::LISTING_TIMEOUT;
using detail::LOAD_PAUSE;
using detail::LOAD_TRIES;
using detail::SAFARI_FRONT;
using detail::SAFARI_OPEN;
using detail::_default_browser;
using detail::_js;
using detail::_tell;
using detail::is_chrome;
using detail::loaded;
using detail::parsed;
using detail::tabs_listing;
using detail::window_and_tab;

BrowserTab page_open(const std::string& url, bool show) {
  const std::string browser = _default_browser();
  const std::string answer = _tell(browser, "page open", is_chrome(browser) ? CHROME_OPEN : SAFARI_OPEN,
                                   {url, show ? "1" : "0"});
  auto numbers = window_and_tab(answer);
  if (!numbers) throw ScriptFailed(browser + " gave no tab: " + answer);
  return {browser, numbers->first, numbers->second};
}

std::optional<BrowserTab> page_tab() {
  std::vector<std::string> candidates;
  if (auto front = platform::workspace::frontmost_application();
      front && (front->localized_name == CHROME_NAME || front->localized_name == SAFARI_NAME))
    candidates.push_back(front->localized_name);
  for (std::string name : {_default_browser(), std::string(CHROME_NAME), std::string(SAFARI_NAME)})
    if (std::find(candidates.begin(), candidates.end(), name) == candidates.end()) candidates.push_back(name);
  for (const std::string& browser : candidates) {
    if (!_running(browser)) continue;
    const std::string answer =
        _tell(browser, "front tab", is_chrome(browser) ? CHROME_FRONT : SAFARI_FRONT, {});
    if (auto numbers = window_and_tab(answer)) return BrowserTab{browser, numbers->first, numbers->second};
  }
  return std::nullopt;
}

base::Json page_read(const BrowserTab& tab, long offset, const std::string& find) {
  for (int attempt = 0; attempt < LOAD_TRIES && !loaded(tab); ++attempt) base::clock().sleep(LOAD_PAUSE);
  return parsed(_js(tab, _PAGE_READ(offset, find)));
}

base::Json page_act(const BrowserTab& tab, const std::string& action, const std::string& ref,
                    const std::string& text, const base::Json& expect) {
  base::Json result = parsed(_js(tab, _PAGE_ACT(action, ref, text)));
  if (expect.is_null() || result.value("status", "") == "failed") return result;
  base::Json observed = nullptr;
  for (int attempt = 0; attempt < CHECK_TRIES; ++attempt) {
    base::clock().sleep(CHECK_PAUSE);
    std::optional<base::Json> check;
    try {
      check = base::try_parse_json(_js(tab, _PAGE_CHECK(expect)));
    } catch (const ScriptFailed&) {
      continue;  // a page between two documents answers nothing
    }
    if (!check || !check->is_object()) continue;
    observed = check->value("observed", base::Json());
    if (check->value("ok", false)) {
      result["status"] = "verified";
      result["expect"] = expect;
      return result;
    }
  }
  result["status"] = "performed_unverified";
  result["expect_failed"] = expect;
  result["observed"] = observed;
  return result;
}

std::vector<std::string> open_tabs() {
  std::vector<std::string> lines;
  for (const std::string& browser : {std::string(CHROME_NAME), std::string(SAFARI_NAME)}) {
    if (!_running(browser)) continue;
    std::string answer;
    try {
      answer = _tell(browser, "open tabs", tabs_listing(is_chrome(browser) ? "title" : "name"), {},
                     LISTING_TIMEOUT);
    } catch (const ScriptTimedOut&) {
      throw;
    } catch (const ScriptFailed&) {
      continue;
    }
    for (const std::string& line : base::text::split(answer, "\n")) {
      if (base::text::strip(line).empty()) continue;
      auto at = line.find('\t');
      const std::string title = line.substr(0, at);
      const std::string address = at == std::string::npos ? "" : line.substr(at + 1);
      lines.push_back(browser + " \u00b7 " + title + " \u00b7 " + address);
    }
  }
  return lines;
}

}  // namespace mac
