#pragma once
// The simulated desktop with a keyboard: the US and Hebrew layouts enabled (the Hebrew one
// typing the core's own key map), the key filter's module state fresh, the main run loop
// running and the global key listener on with the filter behind a recording handler.
#include <atomic>
#include <mutex>

#include "core/settings.h"
#include "mac/input_sources.h"
#include "mac/key_filter.h"
#include "mac/key_listener.h"
#include "mac/shortcuts.h"
#include "mac/sim_mac.h"
#include "mac/test_desktop.h"
#include "platform/desktop/input_sources.h"
#include "platform/desktop/quartz_events.h"
#include "testing/eventually.h"

namespace mac::testing {

class KeyDesktopTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    use_fresh_keyboard();
    start_main_thread();
    on_main(watch_layout);
  }
  void TearDown() override {
    platform::quartz::sim::reset();
    // The hooks and shortcut lists a test installs reach into its fixture, which goes now.
    reset_key_filter();
    reset_shortcuts();
    // Settings a test saved stay cached past its temporary home otherwise.
    core::drop_caches();
    DesktopTest::TearDown();
  }

  // The listener with the filter, recording each key the core's handler sees.
  void listen(bool filter = true) {
    core::KeyHandlers h;
    h.on_press = [this](const core::Key& k, bool injected) { seen(k, true, injected); };
    h.on_release = [this](const core::Key& k, bool injected) { seen(k, false, injected); };
    h.filter = filter;
    listen_keys(std::move(h));
  }
  virtual void seen(const core::Key& key, bool down, bool) {
    std::lock_guard lock(mu);
    if (down && key.character) pressed += *key.character;
  }

  // Runs fn on the main thread and waits for it.
  void on_main(std::function<void()> fn) {
    std::atomic<bool> done{false};
    platform::main_run_loop().perform([&] {
      fn();
      done = true;
    });
    wait_until([&] { return done.load(); });
  }
  // Until the condition holds; false when it does not come soon.
  static bool wait_until(const std::function<bool()>& condition) { return ::testing::eventually(condition); }
  void switch_by_hand(const std::string& id) {
    platform::tis::sim::select_by_hand(id);
    on_main([] {});
    wait_until([&] { return hebrew() == (id == HEBREW_LAYOUT); });
  }

  std::mutex mu;
  std::string pressed;
};

}  // namespace mac::testing
