#include "platform/screen_capture.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<bool> granted{true};

}  // namespace

bool preflight_screen_capture_access() { return granted; }

namespace sim {
void set_screen_capture_access(bool yes) { granted = yes; }
}  // namespace sim

}  // namespace platform
