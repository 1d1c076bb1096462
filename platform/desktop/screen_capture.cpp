#include "platform/desktop/screen_capture.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<bool> granted{true};
std::atomic<int> requests{0};

}  // namespace

bool preflight_screen_capture_access() { return granted; }

bool request_screen_capture_access() {
  ++requests;
  return granted;
}

namespace sim {
void set_screen_capture_access(bool yes) {
  granted = yes;
  requests = 0;
}
int screen_capture_requests() { return requests; }
}  // namespace sim

}  // namespace platform
