#pragma once
// A one-shot timer on the process clock: runs a function on a thread of its own after a
// delay unless cancelled first.
#include <functional>
#include <memory>

namespace core {

class Timer {
 public:
  static std::shared_ptr<Timer> start(double seconds, std::function<void()> fn);
  void cancel();          // the function will not run (unless it already started)
  bool cancelled() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace core
