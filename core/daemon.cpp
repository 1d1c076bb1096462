#include "core/daemon.h"

#include <pthread.h>

#include <thread>

namespace core {

void start_daemon(const std::string& name, std::function<void()> fn) {
  std::thread t([name, fn = std::move(fn)] {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    fn();
  });
  t.detach();
}

}  // namespace core
