#pragma once
// What the kernel tells of this process's threads, for a test that must know a thread is held
// up (waiting on a lock, a condition or a read) and not merely on its way: no lock says who
// waits for it. Needs nothing of the program, so every folder's tests can use it.
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace testing {

// The calling thread's id as the kernel numbers it.
inline pid_t this_thread_id() { return ::gettid(); }

// Whether the thread of this process sleeps in the kernel; false once it has ended.
inline bool thread_asleep(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // After the name in parentheses: " <state> ...".
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

}  // namespace testing
