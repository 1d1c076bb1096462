#pragma once
// Waits, in real time, for what another thread or process does. A passing test waits only as
// long as that takes; the limit is generous because a loaded machine can keep a new thread or
// child from starting for seconds. Needs nothing of the program, so every folder's tests use it.
#include <chrono>
#include <future>
#include <thread>

namespace testing {

// True as soon as one look finds the condition holding: a condition that may stop holding
// again (a thread is waiting) is not asked a second time, whose answer could differ.
template <class F>
bool eventually(F ready) {
  for (int i = 0; i < 10000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return ready();
}

// True as soon as the future (or shared future) holds its value or its error.
template <class Future>
bool eventually_ready(const Future& f) {
  return eventually([&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
}

}  // namespace testing
