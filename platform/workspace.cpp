#include "platform/workspace.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "base/clock.h"

namespace platform {
namespace {

struct Ending {
  sim::OnTerminate answer = sim::OnTerminate::obey;
  double late_by = 0;
  std::optional<double> at;  // monotonic time the application is gone by
};

struct Registry {
  std::mutex mu;
  std::vector<RunningApplication> apps;
  std::map<pid_t, Ending> endings;
  std::optional<pid_t> front;
  std::vector<std::pair<pid_t, bool>> activations;
  std::vector<std::string> opened_urls;
  std::vector<std::pair<pid_t, bool>> terminate_requests;
  pid_t next_pid = 70000;

  RunningApplication own_locked() const { return {::getpid(), "Orvessa", "com.kelbrin", ""}; }
  void reset_locked() {
    apps = {own_locked()};
    endings.clear();
    front = ::getpid();
    activations.clear();
    opened_urls.clear();
    terminate_requests.clear();
  }
  Registry() { reset_locked(); }
  void remove_locked(pid_t pid) {
    std::erase_if(apps, [&](const auto& a) { return a.pid == pid; });
    endings.erase(pid);
    if (front == pid) front.reset();
  }
  // Applications whose time to end has come are gone before anyone looks.
  void end_due_locked() {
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
  return true;
}

bool open_url(const std::string& url) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  r.opened_urls.push_back(url);
  return true;
}

}  // namespace workspace

namespace sim {

void reset_workspace() {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  r.reset_locked();
}

pid_t launch(RunningApplication app) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  if (app.pid == 0) app.pid = r.next_pid++;
  std::erase_if(r.apps, [&](const auto& a) { return a.pid == app.pid; });
  r.apps.push_back(app);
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

}  // namespace sim

}  // namespace platform
