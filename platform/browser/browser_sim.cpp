#include "platform/browser/browser_sim.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/devtools.h"
#include "base/devtools_port.h"
#include "platform/browser/chrome.h"
#include "platform/system/bundle.h"
#include "platform/system/process_info.h"
#include "platform/system/sim_dir.h"
#include "platform/system/spawn.h"

namespace platform::browsers {
namespace {

namespace fs = std::filesystem;
using base::Json;

constexpr std::string_view CHROME_EXECUTABLE =
    "/Applications/Google Chrome.app/Contents/MacOS/Google Chrome";
constexpr double START_LIMIT = 20;
constexpr auto START_POLL = std::chrono::milliseconds(100);
constexpr int NO_SUCH_OBJECT = -1728;

fs::path state_file() { return sim_dir() / "browsers.json"; }
fs::path lock_file() {
  fs::create_directories(sim_dir());
  return sim_dir() / "browsers.lock";
}

std::string profile_flag(const fs::path& folder) {
  return "--user-data-dir=" + fs::weakly_canonical(folder / "profile").string();
}

std::shared_ptr<base::Connection> connect(const fs::path& folder) {
  auto endpoint = base::read_port_file(folder / "profile" / base::DEVTOOLS_PORT_FILE);
  if (!endpoint) return nullptr;
  try {
    return std::make_shared<base::Connection>(
        "ws://127.0.0.1:" + std::to_string(endpoint->port) + endpoint->path, [](const Json&) {}, 2);
  } catch (const base::BrowserError&) {
    return nullptr;
  }
}

// The shared Chromium, started when none answers. Its start is under a lock of its folder's
// own, since test programs share one folder across their sim folders.
std::shared_ptr<base::Connection> chromium() {
  const fs::path folder = sim::chromium_dir();
  fs::create_directories(folder);
  base::files::FileLock starting(folder / "start.lock");
  if (auto running = connect(folder)) return running;
  std::error_code ec;
  fs::remove(folder / "profile" / base::DEVTOOLS_PORT_FILE, ec);
  const std::string binary = application_executable(CHROME_EXECUTABLE);
  std::vector<std::string> argv = {binary,
                                   profile_flag(folder),
                                   "--headless=new",
                                   "--remote-debugging-port=0",
                                   "--remote-debugging-address=127.0.0.1",
                                   "--no-first-run",
                                   "--no-default-browser-check",
                                   "--disable-extensions",
                                   "--disable-sync",
                                   "--mute-audio"};
  for (auto& extra : chrome_host_arguments()) argv.push_back(std::move(extra));
  spawn_orphaned(binary, argv);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(START_LIMIT);
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto started = connect(folder)) return started;
    std::this_thread::sleep_for(START_POLL);
  }
  throw ScriptError("The browser did not start.", -600);
}

Json& browser_state(Json& state, const std::string& name) {
  if (!state.contains(name) || !state[name].is_object()) state[name] = Json::object();
  return state[name];
}

}  // namespace

Browser::Browser(std::string_view name)
    : lock_(lock_file()), name_(name), state_(read_sim_object(state_file())) {
  const Json& mine = browser_state(state_, name_);
  for (const Json& w : mine.value("windows", Json::array())) {
    Window window{w.value("id", 0), w.value("active", 1), {}};
    for (const Json& t : w.value("tabs", Json::array()))
      window.tabs.push_back({t.value("id", 0), t.value("target", ""), t.value("url", "")});
    windows_.push_back(std::move(window));
  }
}

Browser::~Browser() {
  Json& mine = browser_state(state_, name_);
  Json windows = Json::array();
  for (const Window& w : windows_) {
    Json tabs = Json::array();
    for (const Tab& t : w.tabs) tabs.push_back({{"id", t.id}, {"target", t.target}, {"url", t.url}});
    windows.push_back({{"id", w.id}, {"active", w.active}, {"tabs", std::move(tabs)}});
  }
  mine["windows"] = std::move(windows);
  try {
    base::files::write_atomic(state_file(), base::dump(state_), 0600);
  } catch (const std::exception&) {
    // A stand-in's state that cannot be written is the test's failure to see, not a crash.
  }
}

Json Browser::call(const std::string& method, const Json& params,
                   const std::optional<std::string>& session) {
  if (!chromium_) chromium_ = chromium();
  return chromium_->call(method, params, session);
}

Window* Browser::window(int id) {
  auto found = std::find_if(windows_.begin(), windows_.end(), [&](const Window& w) { return w.id == id; });
  return found == windows_.end() ? nullptr : &*found;
}

Window& Browser::make_window() {
  Json& mine = browser_state(state_, name_);
  int id = mine.value("nextId", 1);
  mine["nextId"] = id + 1;
  windows_.insert(windows_.begin(), Window{id, 1, {}});
  new_tab(windows_.front(), "about:blank");
  return windows_.front();
}

Tab* Browser::tab(Window& window, int number) {
  Tab* found = nullptr;
  if (is_chrome()) {
    auto it = std::find_if(window.tabs.begin(), window.tabs.end(), [&](const Tab& t) { return t.id == number; });
    if (it != window.tabs.end()) found = &*it;
  } else if (number >= 1 && number <= static_cast<int>(window.tabs.size())) {
    found = &window.tabs[number - 1];
  }
  if (!found) return nullptr;
  try {
    call("Target.getTargetInfo", {{"targetId", found->target}});
  } catch (const base::BrowserError&) {
    return nullptr;
  }
  return found;
}

int Browser::number_of(const Window& window, const Tab& tab) const {
  if (is_chrome()) return tab.id;
  return static_cast<int>(&tab - window.tabs.data()) + 1;
}

Tab& Browser::new_tab(Window& window, const std::string& url) {
  Json& mine = browser_state(state_, name_);
  int id = mine.value("nextId", 1);
  mine["nextId"] = id + 1;
  std::string target = call("Target.createTarget", {{"url", url}, {"background", true}})["targetId"];
  window.tabs.push_back({id, target, url});
  return window.tabs.back();
}

void Browser::bring_to_front(Window& window) {
  auto at = std::find_if(windows_.begin(), windows_.end(), [&](const Window& w) { return w.id == window.id; });
  if (at != windows_.end()) std::rotate(windows_.begin(), at, at + 1);
}

void Browser::activate() {
  Json& mine = browser_state(state_, name_);
  mine["activations"] = mine.value("activations", 0) + 1;
}

std::string Browser::attach(const Tab& tab) {
  return call("Target.attachToTarget", {{"targetId", tab.target}, {"flatten", true}})["sessionId"];
}

void Browser::detach(const std::string& session) {
  try {
    call("Target.detachFromTarget", {{"sessionId", session}});
  } catch (const base::BrowserError&) {
  }
}

Json Browser::evaluate(const Tab& tab, const std::string& expression) {
  const std::string session = attach(tab);
  Json answer;
  try {
    answer = call("Runtime.evaluate",
                  {{"expression", expression}, {"returnByValue", true}, {"userGesture", true}}, session);
  } catch (const base::BrowserError&) {
    // A page navigating away while the script ran: AppleScript gets no value.
    answer = Json::object();
  }
  detach(session);
  return answer;
}

bool Browser::loading(const Tab& tab) {
  Json answer = evaluate(tab, "JSON.stringify([document.readyState, location.href])");
  const Json value = answer.contains("result") ? answer["result"].value("value", Json()) : Json();
  auto seen = value.is_string() ? base::try_parse_json(value.get<std::string>()) : std::nullopt;
  if (!seen || !seen->is_array() || seen->size() != 2) return true;
  // A new tab shows a blank page for a moment before its address starts loading.
  if ((*seen)[1] == "about:blank" && tab.url != "about:blank") return true;
  return (*seen)[0] != "complete";
}

std::string Browser::title(const Tab& tab) {
  return call("Target.getTargetInfo", {{"targetId", tab.target}})["targetInfo"].value("title", "");
}

std::string Browser::url(const Tab& tab) {
  return call("Target.getTargetInfo", {{"targetId", tab.target}})["targetInfo"].value("url", "");
}

void Browser::reload(const Tab& tab) {
  const std::string session = attach(tab);
  call("Page.reload", Json::object(), session);
  detach(session);
}

std::string Browser::run_javascript(const Tab& tab, const std::string& script) {
  if (!browser_state(state_, name_).value("allowJavaScript", false)) {
    if (is_chrome())
      throw ScriptError(
          name_ + " got an error: Executing JavaScript through AppleScript is turned off. To turn "
                  "it on, from the menu bar, go to View > Developer > Allow JavaScript from Apple Events.",
          12);
    throw ScriptError(name_ + " got an error: You must enable the \u2018Allow JavaScript from Apple "
                              "Events\u2019 option in Safari\u2019s Develop menu to use \u2018do JavaScript\u2019.",
                      8);
  }
  Json answer = evaluate(tab, script);
  if (!answer.contains("result") || answer.contains("exceptionDetails")) return "missing value";
  const Json value = answer["result"].value("value", Json());
  if (value.is_null()) return "missing value";
  if (value.is_string()) return value.get<std::string>();
  return base::dump(value, {.compact = true, .ensure_ascii = false});
}

void Browser::close(Window& window, int number) {
  for (auto it = window.tabs.begin(); it != window.tabs.end(); ++it) {
    if (number_of(window, *it) != number) continue;
    try {
      call("Target.closeTarget", {{"targetId", it->target}});
    } catch (const base::BrowserError&) {
    }
    window.tabs.erase(it);
    window.active = std::clamp(window.active, 1, std::max<int>(1, window.tabs.size()));
    break;
  }
  if (window.tabs.empty()) {
    const int emptied = window.id;
    std::erase_if(windows_, [&](const Window& w) { return w.id == emptied; });
  }
}

namespace sim {

void set_allow_javascript(std::string_view browser, bool on) {
  base::files::FileLock lock(lock_file());
  Json state = read_sim_object(state_file());
  browser_state(state, std::string(browser))["allowJavaScript"] = on;
  base::files::write_atomic(state_file(), base::dump(state), 0600);
}

bool allow_javascript(std::string_view browser) {
  Json state = read_sim_object(state_file());
  return browser_state(state, std::string(browser)).value("allowJavaScript", false);
}

int activations(std::string_view browser) {
  Json state = read_sim_object(state_file());
  return browser_state(state, std::string(browser)).value("activations", 0);
}

fs::path chromium_dir() {
  const char* shared = std::getenv("KELBRIN_SIM_CHROMIUM_DIR");
  return shared && *shared ? fs::path(shared) : sim_dir() / "chromium";
}

bool chromium_installed() {
  std::error_code ec;
  return fs::is_regular_file(application_executable(CHROME_EXECUTABLE), ec);
}

void end_chromium(const fs::path& folder) {
  const std::string flag = profile_flag(folder);
  for (const auto& process : running_processes()) {
    const auto& args = process.arguments;
    if (std::find(args.begin(), args.end(), flag) == args.end()) continue;
    // The browser's helpers share its group, a session of its own that its start made.
    const pid_t group = getpgid(process.pid);
    if (group > 0 && group != getpgid(0)) kill(-group, SIGKILL);
  }
}

}  // namespace sim

}  // namespace platform::browsers
