#pragma once
// Threads that end with the process: started, named and left to run. What they touch they
// hold by shared ownership.
#include <functional>
#include <string>

namespace core {

// Starts fn on a detached thread named `name` (cut to the platform's 15 characters).
void start_daemon(const std::string& name, std::function<void()> fn);

}  // namespace core
