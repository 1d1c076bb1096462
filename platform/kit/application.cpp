#include "platform/kit/application.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "base/log.h"
#include "base/text.h"
#include "platform/desktop/quartz_events.h"
#include "platform/desktop/run_loop.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/window.h"

namespace platform::application {
namespace {

std::atomic<ActivationPolicy> policy{ActivationPolicy::Regular};
std::atomic<int> beep_count{0};
std::atomic<EventType> current_event{EventType::none};
std::atomic<double> click_interval{0.5};

struct State {
  std::mutex mu;
  bool hidden = false;
  pid_t previous_front = 0;  // who was in front when the program came forward
  std::vector<std::pair<long, KeyMonitor>> monitors;
  long next_monitor = 1;
  // Modal sessions, innermost last, with the code each was stopped with.
  struct Session {
    std::weak_ptr<Window> window;
    std::optional<long> stopped;
  };
  std::vector<std::shared_ptr<Session>> modal;
  Delegate delegate;
  std::string icon;
  std::shared_ptr<Menu> main_menu;
};
State& state() {
  static auto* s = new State;
  return *s;
}

}  // namespace

void set_activation_policy(ActivationPolicy p) { policy = p; }
ActivationPolicy activation_policy() { return policy; }

void activate(bool ignoring_other_apps) {
  const bool was_active = is_active();
  auto front = workspace::frontmost_application();
  auto& s = state();
  std::function<void()> became_active;
  {
    std::lock_guard lock(s.mu);
    s.hidden = false;
    if (front && front->pid != ::getpid()) s.previous_front = front->pid;
    became_active = s.delegate.did_become_active;
  }
  workspace::activate(::getpid(), ignoring_other_apps);
  // AppKit tells the delegate after the activation, from the run loop.
  if (!was_active && became_active) main_run_loop().perform(became_active);
}

void hide() {
  auto& s = state();
  pid_t back_to = 0;
  {
    std::lock_guard lock(s.mu);
    s.hidden = true;
    back_to = s.previous_front;
  }
  if (back_to) workspace::activate(back_to, true);
}

bool is_hidden() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  return s.hidden;
}

bool is_active() {
  auto front = workspace::frontmost_application();
  return front && front->pid == ::getpid() && !is_hidden();
}

void _tell_will_terminate() {
  std::function<void()> tell;
  {
    auto& s = state();
    std::lock_guard lock(s.mu);
    tell = s.delegate.will_terminate;
  }
  if (!tell) return;
  // Whatever fails here, the application still ends.
  try {
    tell();
  } catch (const std::exception& e) {
    base::log::failed("Ending the application", e);
  }
}

void terminate() { main_run_loop().stop(); }

long run_modal(const std::shared_ptr<Window>& window) {
  RunLoop& loop = main_run_loop();
  if (!loop.is_main_thread()) throw std::logic_error("a modal window runs on the main thread");
  auto session = std::make_shared<State::Session>();
  session->window = window;
  auto& s = state();
  {
    std::lock_guard lock(s.mu);
    s.modal.push_back(session);
  }
  window->make_key_and_order_front();
  loop.run_in_mode_until(ModalPanelRunLoopMode, [&] {
    std::lock_guard lock(s.mu);
    return session->stopped.has_value();
  });
  std::lock_guard lock(s.mu);
  std::erase(s.modal, session);
  return session->stopped.value_or(ModalResponseAbort);  // the application ended first
}

void stop_modal(long code) {
  auto& s = state();
  {
    std::lock_guard lock(s.mu);
    if (s.modal.empty()) return;
    s.modal.back()->stopped = code;
  }
  main_run_loop().wake();
}

std::shared_ptr<Window> modal_window() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  return s.modal.empty() ? nullptr : s.modal.back()->window.lock();
}

long add_local_key_monitor(KeyMonitor monitor) {
  auto& s = state();
  std::lock_guard lock(s.mu);
  s.monitors.emplace_back(s.next_monitor, std::move(monitor));
  return s.next_monitor++;
}

void remove_monitor(long monitor) {
  auto& s = state();
  std::lock_guard lock(s.mu);
  std::erase_if(s.monitors, [monitor](const auto& m) { return m.first == monitor; });
}

bool dispatch_key(const AppEvent& event) {
  std::vector<std::pair<long, KeyMonitor>> monitors;
  {
    auto& s = state();
    std::lock_guard lock(s.mu);
    monitors = s.monitors;
  }
  // A key down belongs to the key window, also as the monitors see it.
  std::optional<AppEvent> passed = event;
  if (passed->window.expired()) passed->window = key_window();
  for (auto it = monitors.rbegin(); it != monitors.rend() && passed; ++it)
    passed = it->second(*passed);
  if (!passed) return true;
  auto window = key_window();
  if (!window) return false;
  // While a modal window runs, only it and the windows that work over it take keys.
  auto modal = modal_window();
  if (modal && modal != window && !window->works_when_modal()) {
    beep();
    return true;
  }
  passed->window = window;
  window->send_event(*passed);
  return true;
}

namespace {
// The keys the event system routes to this process reach its windows through here.
const bool own_keys_dispatched = [] {
  quartz::set_own_key_dispatch([](const quartz::Event& e) {
    AppEvent key;
    key.key_code = e.keycode;
    key.modifier_flags = e.flags & (quartz::FlagMaskShift | quartz::FlagMaskControl |
                                    quartz::FlagMaskAlternate | quartz::FlagMaskCommand);
    key.characters = base::text::from_u16(e.unicode);
    key.characters_ignoring_modifiers = key.characters;
    dispatch_key(key);
  });
  return true;
}();
}  // namespace

void beep() { ++beep_count; }

EventType current_event_type() { return current_event; }
double double_click_interval() { return click_interval; }

void set_delegate(Delegate delegate) {
  auto& s = state();
  std::lock_guard lock(s.mu);
  s.delegate = std::move(delegate);
}

void set_main_menu(std::shared_ptr<Menu> menu) {
  auto& s = state();
  std::lock_guard lock(s.mu);
  s.main_menu = std::move(menu);
}

std::shared_ptr<Menu> main_menu() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  return s.main_menu;
}

void set_application_icon(const std::string& path) {
  auto& s = state();
  std::lock_guard lock(s.mu);
  s.icon = path;
}

namespace sim {
int beeps() { return beep_count; }

void with_current_event(EventType type, const std::function<void()>& handle) {
  current_event = type;
  try {
    handle();
  } catch (...) {
    current_event = EventType::none;
    throw;
  }
  current_event = EventType::none;
}

void set_double_click_interval(double seconds) { click_interval = seconds; }

void reopen() {
  main_run_loop().perform([] {
    std::function<bool(bool)> ask;
    {
      auto& s = state();
      std::lock_guard lock(s.mu);
      ask = s.delegate.should_handle_reopen;
    }
    if (ask) ask(false);
  });
}

std::string application_icon() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  return s.icon;
}

void reset_application() {
  policy = ActivationPolicy::Regular;
  beep_count = 0;
  current_event = EventType::none;
  click_interval = 0.5;
  auto& s = state();
  std::lock_guard lock(s.mu);
  s.delegate = {};
  s.icon.clear();
  s.main_menu.reset();
  s.hidden = false;
  s.previous_front = 0;
  s.monitors.clear();
  s.modal.clear();
}
}  // namespace sim

}  // namespace platform::application
