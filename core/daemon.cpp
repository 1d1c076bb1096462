#include "core/daemon.h"

#include <pthread.h>

#include <stdexcept>
#include <thread>

namespace core {
namespace {

thread_local const ThreadGroup* current_group = nullptr;

void name_this_thread(const std::string& name) {
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace

void start_daemon(const std::string& name, std::function<void()> fn) {
  std::thread t([name, fn = std::move(fn)] {
    name_this_thread(name);
    fn();
  });
  t.detach();
}

std::shared_ptr<ThreadGroup> ThreadGroup::create() {
  return std::shared_ptr<ThreadGroup>(new ThreadGroup());
}

void ThreadGroup::start(const std::string& name, std::function<void()> fn) {
  {
    std::lock_guard lock(mu_);
    ++running_;
  }
  auto group = shared_from_this();
  try {
    std::thread([group, name, fn = std::move(fn)]() mutable {
      name_this_thread(name);
      current_group = group.get();
      {
        // The body and its captures end before the group hears of it: a waiter may then
        // destroy what they pointed at.
        auto body = std::move(fn);
        body();
      }
      group->finished();
    }).detach();
  } catch (...) {
    finished();
    throw;
  }
}

void ThreadGroup::finished() {
  std::lock_guard lock(mu_);
  if (--running_ == 0) cv_.notify_all();
}

void ThreadGroup::wait() {
  if (current_group == this) throw std::logic_error("a thread cannot wait for its own group");
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return running_ == 0; });
}

std::size_t ThreadGroup::running() const {
  std::lock_guard lock(mu_);
  return running_;
}

}  // namespace core
