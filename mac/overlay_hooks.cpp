#include "mac/overlay_hooks.h"

#include <atomic>

namespace mac {
namespace {

std::atomic<Overlays*> installed_overlays{nullptr};

}  // namespace

void set_overlays(Overlays* overlays) { installed_overlays.store(overlays, std::memory_order_release); }

Overlays* overlays() { return installed_overlays.load(std::memory_order_acquire); }

}  // namespace mac
