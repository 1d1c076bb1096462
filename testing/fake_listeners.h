#pragma once
// The global listeners for tests: they record what the core installs and keep its handlers,
// into which a test injects key and mouse events as the platform's listeners do. The whole fake
// back end holds one; a test can hold its own.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "core/listeners.h"
#include "testing/fake_keys.h"
#include "testing/fake_recorder.h"

namespace testing {

class FakeListeners : public core::Listeners {
 public:
  // keys: the keys role whose filter and claims the injected key events go through.
  explicit FakeListeners(std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>(),
                         std::shared_ptr<FakeKeys> keys = nullptr)
      : recorder_(std::move(recorder)),
        keys_(keys ? std::move(keys) : std::make_shared<FakeKeys>(recorder_)) {}
  ~FakeListeners() override { recorder_->wait_for_calls(); }

  FakeRecorder& recorder() const { return *recorder_; }
  // The events go through these keys from now on.
  void filter_with(std::shared_ptr<FakeKeys> keys) {
    std::lock_guard lock(mu_);
    keys_ = std::move(keys);
  }

  void listen_keys(core::KeyHandlers handlers) override {
    recorder_->record(core::Op::listen_keys, base::Json::array({handlers.filter}));
    std::lock_guard lock(mu_);
    handlers_ = std::move(handlers);
  }
  void listen_mouse(core::ClickHandler on_click) override {
    recorder_->record(core::Op::listen_mouse, base::Json::array());
    std::lock_guard lock(mu_);
    on_click_ = std::move(on_click);
  }

  // ---- What the core installed
  bool keys_listened() const {
    std::lock_guard lock(mu_);
    return handlers_.has_value();
  }
  bool mouse_listened() const {
    std::lock_guard lock(mu_);
    return static_cast<bool>(on_click_);
  }

  // ---- Events, as the platform's listeners deliver them
  // The handler first, then the filter when the core asked for one. Returns what the filter
  // let through (the event itself without one). A key the handler claims (take_undo,
  // hold_enter) is swallowed, and so is its release.
  std::optional<core::KeyEvent> press(const core::Key& key, bool injected = false) {
    const Installed now = installed();
    const auto& handlers = now.handlers;
    core::KeyEvent event{1, std::make_shared<core::Key>(key)};
    const bool claimed = now.keys->handle([&] {
      if (handlers && handlers->on_press) handlers->on_press(key, injected);
    });
    if (claimed) {
      std::lock_guard lock(mu_);
      claimed_key_ = key;
    }
    if (!handlers || !handlers->filter) return event;
    // A key the handler claimed is swallowed, as the platform's filter does.
    if (claimed) return std::nullopt;
    return now.keys->intercept(event);
  }
  std::optional<core::KeyEvent> release(const core::Key& key, bool injected = false) {
    const Installed now = installed();
    const auto& handlers = now.handlers;
    core::KeyEvent event{2, std::make_shared<core::Key>(key)};
    if (handlers && handlers->on_release) handlers->on_release(key, injected);
    if (!handlers || !handlers->filter) return event;
    {
      std::lock_guard lock(mu_);
      if (claimed_key_ == key) {
        claimed_key_.reset();
        return std::nullopt;
      }
    }
    return now.keys->intercept(event);
  }
  void click(double x, double y, core::MouseButton button, bool pressed) {
    core::ClickHandler handler;
    {
      std::lock_guard lock(mu_);
      handler = on_click_;
    }
    if (handler) handler(x, y, button, pressed);
  }

 private:
  struct Installed {
    std::optional<core::KeyHandlers> handlers;
    std::shared_ptr<FakeKeys> keys;
  };
  Installed installed() const {
    std::lock_guard lock(mu_);
    return {handlers_, keys_};
  }

  std::shared_ptr<FakeRecorder> recorder_;
  std::shared_ptr<FakeKeys> keys_;
  mutable std::mutex mu_;
  std::optional<core::KeyHandlers> handlers_;
  std::optional<core::Key> claimed_key_;
  core::ClickHandler on_click_;
};

}  // namespace testing
