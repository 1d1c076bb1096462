#include "platform/desktop/workspace.h"

#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

#include "base/clock.h"
#include "base/files.h"
#include "base/json.h"
#include "platform/system/sim_dir.h"

namespace platform {
namespace {

struct Ending {
  sim::OnTerminate answer = sim::OnTerminate::obey;
  double late_by = 0;
  std::optional<double> at;  // monotonic time the application is gone by
};

constexpr std::array<std::pair<ActivationPolicy, std::string_view>, 3> POLICY_NAMES{{
    {ActivationPolicy::regular, "regular"},
    {ActivationPolicy::accessory, "accessory"},
    {ActivationPolicy::prohibited, "prohibited"},
}};

std::string_view policy_name(ActivationPolicy policy) {
  for (const auto& [p, name] : POLICY_NAMES)
    if (p == policy) return name;
  return "regular";
}

ActivationPolicy policy_named(std::string_view name) {
  for (const auto& [p, n] : POLICY_NAMES)
    if (n == name) return p;
  return ActivationPolicy::regular;
}

std::filesystem::path published_file() { return sim_dir() / "workspace.json"; }

struct Registry {
  std::mutex mu;
  std::vector<RunningApplication> apps;
  std::map<pid_t, Ending> endings;
  std::optional<pid_t> front;
  std::vector<std::pair<pid_t, bool>> activations;
  std::vector<std::string> opened_urls;
  std::vector<std::string> opened_files;
  std::string default_browser;
  std::vector<std::pair<pid_t, bool>> terminate_requests;
  pid_t next_pid = 70000;
  double started = base::clock().time();  // this process's launch

  bool changed_here = false;  // once set, this process's registry is its own

  // The program lives in the menu bar: it has no Dock icon.
  RunningApplication own_locked() const {
    return {::getpid(), "Orvessa", "com.kelbrin", "", ActivationPolicy::accessory, started};
  }
  void start_over_locked() {
    apps = {own_locked()};
    endings.clear();
    front = ::getpid();
    activations.clear();
    opened_urls.clear();
    opened_files.clear();
    default_browser = "/Applications/Safari.app";
    terminate_requests.clear();
  }
  Registry() { start_over_locked(); }

  // A stand-in never fails its caller: an unwritable folder only keeps the change to itself.
  void publish_locked() {
    changed_here = true;
    std::error_code ec;
    if (!std::filesystem::is_directory(sim_dir(), ec)) return;
    base::Json listed = base::Json::array();
    for (const auto& a : apps) {
      listed.push_back({{"pid", a.pid},
                        {"name", a.localized_name},
                        {"bundleIdentifier", a.bundle_identifier},
                        {"bundlePath", a.bundle_path},
                        {"activationPolicy", policy_name(a.activation_policy)},
                        {"launchDate", a.launch_date ? base::Json(*a.launch_date) : base::Json()}});
    }
    base::Json state = {{"writer", ::getpid()}, {"front", front ? base::Json(*front) : base::Json()},
                        {"applications", listed}};
    try {
      base::files::write_atomic(published_file(), base::dump(state));
    } catch (const std::exception&) {
    }
  }

  // Another live process's published applications, while this one has changed nothing.
  void follow_locked() {
    if (changed_here) return;
    base::Json state = read_sim_object(published_file());
    if (!state.contains("writer") || !state["writer"].is_number_integer()) return;
    pid_t writer = state["writer"].get<pid_t>();
    if (writer == ::getpid() || ::kill(writer, 0) != 0) return;
    auto text = [](const base::Json& a, const char* key) {
      return a.contains(key) && a[key].is_string() ? a[key].get<std::string>() : std::string();
    };
    std::vector<RunningApplication> seen;
    if (state.contains("applications") && state["applications"].is_array()) {
      for (const auto& a : state["applications"]) {
        if (!a.is_object() || !a.contains("pid") || !a["pid"].is_number_integer()) continue;
        std::optional<double> launched;
        if (a.contains("launchDate") && a["launchDate"].is_number()) launched = a["launchDate"].get<double>();
        seen.push_back({a["pid"].get<pid_t>(), text(a, "name"), text(a, "bundleIdentifier"), text(a, "bundlePath"),
                        policy_named(text(a, "activationPolicy")), launched});
      }
    }
    apps = std::move(seen);
    front.reset();
    if (state.contains("front") && state["front"].is_number_integer()) front = state["front"].get<pid_t>();
  }

  void remove_locked(pid_t pid) {
    std::erase_if(apps, [&](const auto& a) { return a.pid == pid; });
    endings.erase(pid);
    if (front == pid) front.reset();
    publish_locked();
  }
  // Applications whose time to end has come are gone before anyone looks.
  void end_due_locked() {
    follow_locked();
    double now = base::clock().monotonic();
    std::vector<pid_t> due;
    for (const auto& [pid, ending] : endings)
      if (ending.at && *ending.at <= now) due.push_back(pid);
    for (pid_t pid : due) remove_locked(pid);
  }
  const RunningApplication* find_locked(pid_t pid) {
    end_due_locked();
    for (const auto& a : apps)
      if (a.pid == pid) return &a;
    return nullptr;
  }
};

Registry& registry() {
  static auto* r = new Registry;  // used by threads that may outlive static destruction
  return *r;
}

}  // namespace

namespace workspace {

std::optional<RunningApplication> frontmost_application() {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  r.end_due_locked();
  if (!r.front) return std::nullopt;
  const auto* a = r.find_locked(*r.front);
  if (!a) return std::nullopt;
  return *a;
}

std::vector<RunningApplication> running_applications() {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  r.end_due_locked();
  return r.apps;
}

std::vector<RunningApplication> running_applications_with_bundle_identifier(
    const std::string& bundle_identifier) {
  auto apps = running_applications();
  std::erase_if(apps, [&](const auto& a) { return a.bundle_identifier != bundle_identifier; });
  return apps;
}

bool terminate(pid_t pid) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  r.terminate_requests.emplace_back(pid, false);
  if (!r.find_locked(pid)) return false;
  Ending& ending = r.endings[pid];
  switch (ending.answer) {
    case sim::OnTerminate::obey: r.remove_locked(pid); break;
    case sim::OnTerminate::ignore: break;
    case sim::OnTerminate::end_late: {
      double at = base::clock().monotonic() + ending.late_by;
      if (!ending.at || at < *ending.at) ending.at = at;
      break;
    }
  }
  return true;
}

bool force_terminate(pid_t pid) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  r.terminate_requests.emplace_back(pid, true);
  if (!r.find_locked(pid)) return false;
  r.remove_locked(pid);
  return true;
}

std::optional<RunningApplication> application_with_pid(pid_t pid) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  const auto* a = r.find_locked(pid);
  if (!a) return std::nullopt;
  return *a;
}

bool activate(pid_t pid, bool ignoring_others) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  r.activations.emplace_back(pid, ignoring_others);
  if (!r.find_locked(pid)) return false;
  r.front = pid;
  r.publish_locked();
  return true;
}

bool open_url(const std::string& url) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  r.opened_urls.push_back(url);
  return true;
}

bool open_file(const std::string& path) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  r.opened_files.push_back(path);
  return true;
}

std::string application_to_open(const std::string& url) {
  if (!url.starts_with("http://") && !url.starts_with("https://")) return {};
  auto& r = registry();
  std::lock_guard lock(r.mu);
  return r.default_browser;
}

}  // namespace workspace

namespace sim {

void reset_workspace() {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  r.start_over_locked();
  r.publish_locked();
}

pid_t launch(RunningApplication app) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  if (app.pid == 0) app.pid = r.next_pid++;
  if (!app.launch_date) app.launch_date = base::clock().time();
  else if (*app.launch_date == no_launch_date) app.launch_date.reset();
  std::erase_if(r.apps, [&](const auto& a) { return a.pid == app.pid; });
  r.apps.push_back(app);
  r.publish_locked();
  return app.pid;
}

void quit(pid_t pid) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  r.remove_locked(pid);
}

void on_terminate(pid_t pid, OnTerminate answer, double late_by) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  r.endings[pid].answer = answer;
  r.endings[pid].late_by = late_by;
}

void end_after(pid_t pid, double seconds) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  r.endings[pid].at = base::clock().monotonic() + seconds;
}

std::vector<std::pair<pid_t, bool>> terminate_requests() {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  return r.terminate_requests;
}

std::vector<std::pair<pid_t, bool>> activations() {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  return r.activations;
}

std::vector<std::string> opened_urls() {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  return r.opened_urls;
}

std::vector<std::string> opened_files() {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  return r.opened_files;
}

void set_default_browser(const std::string& application_path) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  r.default_browser = application_path;
}

}  // namespace sim

}  // namespace platform
