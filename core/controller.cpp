#include "core/controller.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "base/clock.h"
#include "core/application.h"
#include "core/backend.h"
#include "core/console.h"
#include "core/daemon.h"
#include "core/focused_field.h"
#include "core/keys_role.h"
#include "core/listeners.h"
#include "core/overlays.h"
#include "core/settings.h"
#include "core/shortcuts.h"

namespace core {
namespace {

std::shared_ptr<Steer> class_steer() {
  static const auto steer = std::make_shared<Steer>();
  return steer;
}

}  // namespace

std::string new_chat_id() {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double>(base::clock().time()));
  return std::to_string(ns.count());
}

TextControl::TextControl(Services services, Features features)
    : steering(class_steer()), services_(std::move(services)), features_(std::move(features)) {
  chat.with([](ChatState& c) { c.chat_id = new_chat_id(); });
}

std::shared_ptr<TextControl> TextControl::create(Services services, Features features) {
  return std::shared_ptr<TextControl>(new TextControl(std::move(services), std::move(features)));
}

std::shared_ptr<TextControl> TextControl::shallow_copy(bool own_worker) const {
  auto copy = create(services_, features_);
  copy->paused = paused.load();
  copy->typing = typing;
  copy->chat = chat;
  // The copy's turns are its own: a run that adds to them must not change the user's chat.
  copy->chat.with([](ChatState& c) { c.chat = std::make_shared<ChatTurns>(*c.chat); });
  copy->dictation = dictation;
  copy->meeting = meeting;
  copy->dates_since = dates_since;
  if (!own_worker) {
    copy->task_queue = task_queue;
    copy->cancel = cancel;
    copy->steering = steering;
  } else {
    copy->steering = std::make_shared<Steer>();
  }
  return copy;
}

bool TextControl::stopped_during(double seconds) const {
  constexpr double STOP_LOOK = 1;  // seconds between two looks at the stop
  const double deadline = base::clock().monotonic() + seconds;
  for (;;) {
    if (stopping()) return true;
    const double left = deadline - base::clock().monotonic();
    if (left <= 0) return false;
    base::clock().sleep(std::min(STOP_LOOK, left));
  }
}

bool TextControl::is_input_control_enabled() {
  return backend().application().is_input_control_enabled();
}

void TextControl::start() {
  auto self = shared_from_this();
  Backend& b = backend();
  auto begin = [&](const std::string& name, std::function<void()> body) {
    {
      std::lock_guard lock(threads_mu_);
      threads_started_.push_back(name);
    }
    threads->start(name, std::move(body));
  };

  b.keys().set_combo_handler(
      [self](const std::string& name) { self->features_.run_combo(*self, name); },
      [self] { return self->features_.combos(*self); });
  begin("kelbrin_worker", [self] { self->process_queue(); });
  begin("kelbrin_memory", [self] { self->services_.remember_loop(*self); });
  begin("kelbrin_tasks", [self] { self->services_.task_loop(*self); });
  if (b.offers(Op::notify)) begin("kelbrin_nudges", [self] { self->services_.nudge_loop(*self); });
  begin("kelbrin_notifications", [self] { self->services_.notification_loop(*self); });

  KeyHandlers keys;
  keys.on_press = [self](const Key& key, bool injected) {
    self->features_.on_press(*self, key, injected);
  };
  keys.on_release = [self](const Key& key, bool injected) {
    self->features_.on_release(*self, key, injected);
  };
  keys.filter = b.offers(Op::intercept);
  b.listeners().listen_keys(std::move(keys));
  b.listeners().listen_mouse([self](double x, double y, MouseButton button, bool pressed) {
    self->features_.on_click(*self, x, y, button, pressed);
  });
}

std::vector<std::string> TextControl::threads_started() const {
  std::lock_guard lock(threads_mu_);
  return threads_started_;
}

void TextControl::stop() {
  stopping_ = true;
  suggest_wake->set();
  cancel->set();
  // Wakes the worker at once; a controller stops for good, so the queue's other jobs stay.
  task_queue->put([] {});
  threads->wait();
}

void TextControl::process_queue() {
  while (!stopping_) {
    std::optional<Job> job = task_queue->take(1.0);
    if (!job || stopping_) continue;
    try {
      (*job)();
    } catch (const std::exception& e) {
      say(std::string("Error processing task: ") + e.what());
    } catch (...) {
      say("Error processing task: unknown error");
    }
  }
}

void TextControl::put(std::function<void(TextControl&)> job) {
  // A job holds its controller only while it runs: a queued job must not keep alive a
  // controller nobody else holds (one whose worker never started, or stopped).
  std::weak_ptr<TextControl> weak = weak_from_this();
  task_queue->put([weak, job = std::move(job)] {
    if (auto self = weak.lock()) job(*self);
  });
}

void TextControl::queue_check(const std::optional<std::string>& typed) {
  if (paused || !(setting_on("auto_convert") || setting_on("auto_spell"))) return;
  put([typed](TextControl& self) { self.features_.check_active_text(self, typed); });
}

void TextControl::queue_layout(const std::string& typed_char) {
  if (paused || !setting_on("auto_convert")) return;
  put([typed_char](TextControl& self) { self.features_.enforce_layout(self, typed_char); });
}

void TextControl::queue_revise(const Prompt& prompt, const std::optional<std::string>& start) {
  if (paused) return;
  put([prompt, start](TextControl& self) { self.features_.revise_active_text(self, prompt, start); });
}

void TextControl::queue_read(const std::optional<std::string>& given,
                             const std::optional<std::string>& start) {
  if (paused) return;
  put([given, start](TextControl& self) { self.features_.read_selection(self, given, start); });
}

void TextControl::queue_flip() {
  if (paused) return;
  put([](TextControl& self) { self.features_.flip_active_text(self); });
}

void TextControl::run_command(long index) {
  std::optional<std::string> instruction = command_instruction(*settings(), index);
  if (!instruction) return;
  auto build = features_.command_prompt;
  queue_revise(
      std::function<std::string(const std::string&)>(
          [build, instruction = *instruction](const std::string& text) {
            return build(instruction, text);
          }),
      command_action(index));
}

void TextControl::open_by_selection() {
  std::optional<std::string> selected = backend().field().selected_text(false, false);
  if (selected && !selected->empty()) {
    // The user asked for this window by hand: it opens even while paused.
    std::string text = *selected;
    put([text](TextControl& self) { self.features_.read_selection(self, text, std::nullopt); });
    return;
  }
  open_chat();
}

void TextControl::cancel_cheat() {
  std::shared_ptr<Timer> timer = cheat.with([](std::shared_ptr<Timer>& t) {
    auto was = t;
    t.reset();
    return was;
  });
  if (timer) timer->cancel();
  backend().overlays().hide_shortcuts();
}

}  // namespace core
