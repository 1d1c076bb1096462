#pragma once
// A controller in a temporary home whose key and mouse handlers are wired to a fake back end's
// listeners, on a test clock. Its worker does not run: a test runs the queued jobs itself
// (run_jobs), and the typing jobs only write what they were asked into `log`.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "base/clock.h"
#include "base/files.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/controller.h"
#include "core/key_handler.h"
#include "core/listeners.h"
#include "core/settings.h"
#include "testing/fake_backend.h"
#include "testing/fixtures/temp_home.h"

namespace core::test {

class KeyTest : public ::testing::TempHomeTest {
 protected:
  void SetUp() override {
    drop_caches();
    clock = std::make_shared<base::TestClock>();
    base::set_clock(clock);
    fake = std::make_shared<::testing::FakeBackend>();
    fake->lack(Op::held_modifiers);  // Command and Control are followed from the key events
    set_backend(fake);
    Features f;
    install_key_handler(f);
    auto note = [this](std::string line) {
      std::lock_guard lock(mu);
      log.push_back(std::move(line));
    };
    f.check_active_text = [note](TextControl&, const std::optional<std::string>& typed) {
      note("check:" + typed.value_or("<none>"));
    };
    f.enforce_layout = [note](TextControl&, const std::string& typed) { note("layout:" + typed); };
    f.revise_active_text = [this, note](TextControl&, const Prompt& prompt,
                                        const std::optional<std::string>& start) {
      note("revise:" + start.value_or("<none>"));
      std::lock_guard lock(mu);
      prompts.push_back(prompt);
    };
    f.read_selection = [note](TextControl&, const std::optional<std::string>& given,
                              const std::optional<std::string>& start) {
      note("read:" + given.value_or("<none>") + ":" + start.value_or("<none>"));
    };
    f.flip_active_text = [note](TextControl&) { note("flip"); };
    f.wait_to_suggest = [note](TextControl&, const std::optional<Key>&) { note("wait"); };
    Services services;
    services.stop_dictation = [note](TextControl&) { note("stop_dictation"); };
    services.toggle_dictation = [note](TextControl&, bool) { note("dictate"); };
    services.open_chat = [note](TextControl&) { note("chat"); };
    control = TextControl::create(std::move(services), std::move(f));
    // What the controller's start does for the listeners, without starting its threads.
    KeyHandlers keys;
    keys.on_press = [c = control](const Key& k, bool injected) { on_press(*c, k, injected); };
    keys.on_release = [c = control](const Key& k, bool injected) { on_release(*c, k, injected); };
    keys.filter = true;
    fake->listeners().listen_keys(std::move(keys));
    fake->listeners().listen_mouse([c = control](double x, double y, MouseButton b, bool pressed) {
      on_click(*c, x, y, b, pressed);
    });
  }
  void TearDown() override {
    // A queued job holds its controller, and the queue is the controller's own: jobs the test
    // left are dropped unrun, or the two would keep each other alive.
    while (control->task_queue->take(0)) {
    }
    set_backend(nullptr);
    base::set_clock(nullptr);
    drop_caches();
  }

  void write_settings(const base::Json& s) {
    base::files::write_atomic(home / ".kelbrin.json", s.dump());
    drop_caches();
  }

  static Key named(const std::string& name) { return Key::named(name); }
  static Key character(const std::string& ch, int code = 0) { return Key::typing(ch, code); }

  // Returns whether the event reached the application.
  bool press(const Key& k, bool injected = false) { return fake->press(k, injected).has_value(); }
  void release(const Key& k) { fake->release(k); }
  void tap(const Key& k) {
    press(k);
    release(k);
  }
  void type(const std::string& text) {
    for (char32_t ch : base::text::to_u32(text)) {
      const Key k = ch == U' ' ? named("space") : character(base::text::from_cp(ch));
      tap(k);
    }
  }
  void click(double x, double y, MouseButton button = MouseButton::left) {
    fake->click(x, y, button, true);
    fake->click(x, y, button, false);
  }
  void wait(double seconds) { clock->advance(seconds); }

  // Runs every queued job; the lines they and the handlers wrote, without the "wait" lines.
  std::vector<std::string> run_jobs() {
    while (auto job = control->task_queue->take(0)) (*job)();
    std::lock_guard lock(mu);
    std::vector<std::string> lines;
    for (const auto& line : log) {
      if (line != "wait") lines.push_back(line);
    }
    log.clear();
    return lines;
  }
  TypingState state() const { return control->typing.get(); }

  std::shared_ptr<base::TestClock> clock;
  std::shared_ptr<::testing::FakeBackend> fake;
  std::shared_ptr<TextControl> control;
  std::mutex mu;
  std::vector<std::string> log;
  std::vector<Prompt> prompts;
};

}  // namespace core::test
