#include "platform/workspace.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace platform {
namespace {

struct Registry {
  std::mutex mu;
  std::vector<RunningApplication> apps;
  std::optional<pid_t> front;
  std::vector<std::pair<pid_t, bool>> activations;
  std::vector<std::string> opened_urls;
  pid_t next_pid = 70000;

  RunningApplication own_locked() const { return {::getpid(), "Orvessa", "com.kelbrin", ""}; }
  void reset_locked() {
    apps = {own_locked()};
    front = ::getpid();
    activations.clear();
    opened_urls.clear();
  }
  Registry() { reset_locked(); }
  const RunningApplication* find_locked(pid_t pid) const {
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
  if (!r.front) return std::nullopt;
  const auto* a = r.find_locked(*r.front);
  if (!a) return std::nullopt;
  return *a;
}

std::vector<RunningApplication> running_applications() {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  return r.apps;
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
  std::erase_if(r.apps, [&](const auto& a) { return a.pid == pid; });
  if (r.front == pid) r.front.reset();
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
