#pragma once
// Work the controller does on a daemon thread of its own (a follower, a summary, a question):
// the thread holds the controller, so it stays alive until the work is done.
#include <functional>
#include <string>

#include "core/controller.h"
#include "core/daemon.h"

namespace memory {

inline void on_own_thread(core::TextControl& c, const std::string& name,
                          std::function<void(core::TextControl&)> fn) {
  core::start_daemon(name, [owner = c.shared_from_this(), fn = std::move(fn)] { fn(*owner); });
}

}  // namespace memory
