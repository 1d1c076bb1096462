#include "mac/overlay_hooks.h"

#include <atomic>
#include <mutex>

namespace mac {
namespace {

std::atomic<Overlays*> installed_overlays{nullptr};
std::mutex text_window_mu;
TextWindowHooks installed_text_window;

}  // namespace

void set_overlays(Overlays* overlays) { installed_overlays.store(overlays, std::memory_order_release); }

Overlays* overlays() { return installed_overlays.load(std::memory_order_acquire); }

void set_text_window_hooks(TextWindowHooks hooks) {
  std::lock_guard lock(text_window_mu);
  installed_text_window = std::move(hooks);
}

TextWindowHooks text_window_hooks() {
  std::lock_guard lock(text_window_mu);
  return installed_text_window;
}

}  // namespace mac
