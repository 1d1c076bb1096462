#pragma once
// Named threads. A daemon is started and left to run to its end; a ThreadGroup's threads are
// detached too, but their owner can wait for the last of them to finish, so whoever starts a
// loop can stop it and know it is gone before taking away what it touches.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace core {

// Starts fn on a detached thread named `name` (cut to the platform's 15 characters).
void start_daemon(const std::string& name, std::function<void()> fn);

class ThreadGroup : public std::enable_shared_from_this<ThreadGroup> {
 public:
  static std::shared_ptr<ThreadGroup> create();

  // Starts fn as start_daemon does, counted in the group until it has returned and what it
  // captured is destroyed.
  void start(const std::string& name, std::function<void()> fn);
  // Waits until every thread of the group (those they start meanwhile too) has finished.
  // Called from one of the group's own threads it would wait for itself: that is a fault.
  void wait();
  std::size_t running() const;

 private:
  ThreadGroup() = default;
  void finished();

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::size_t running_ = 0;
};

}  // namespace core
