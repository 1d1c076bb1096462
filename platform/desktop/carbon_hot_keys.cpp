#include "platform/desktop/carbon_hot_keys.h"

#include <mutex>
#include <set>
#include <vector>

#include "platform/desktop/run_loop.h"

namespace platform::carbon {

struct HotKey {
  std::uint32_t keycode;
  std::uint32_t modifiers;
  HotKeyId id;
};

namespace {

using Combo = std::pair<std::uint32_t, std::uint32_t>;

struct State {
  std::mutex mu;
  bool secure = false;
  std::vector<std::function<int(const HotKeyId&)>> handlers;
  std::map<Combo, HotKeyRef> registered;
  std::set<Combo> refused;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

bool is_secure_event_input_enabled() {
  std::lock_guard lock(state().mu);
  return state().secure;
}

void install_hot_key_handler(std::function<int(const HotKeyId&)> handler) {
  std::lock_guard lock(state().mu);
  state().handlers.push_back(std::move(handler));
}

int register_event_hot_key(std::uint32_t keycode, std::uint32_t modifiers, HotKeyId id,
                           HotKeyRef& out) {
  State& s = state();
  std::lock_guard lock(s.mu);
  const Combo combo{keycode, modifiers};
  if (s.refused.count(combo) || s.registered.count(combo)) return EVENT_HOT_KEY_EXISTS_ERR;
  out = std::make_shared<HotKey>(HotKey{keycode, modifiers, id});
  s.registered[combo] = out;
  return NO_ERR;
}

int unregister_event_hot_key(const HotKeyRef& ref) {
  if (!ref) return -50;
  std::lock_guard lock(state().mu);
  auto it = state().registered.find({ref->keycode, ref->modifiers});
  if (it == state().registered.end() || it->second != ref) return -50;
  state().registered.erase(it);
  return NO_ERR;
}

namespace sim {

void reset() {
  std::lock_guard lock(state().mu);
  state().secure = false;
  state().handlers.clear();
  state().registered.clear();
  state().refused.clear();
}

void set_secure_event_input(bool on) {
  std::lock_guard lock(state().mu);
  state().secure = on;
}

void refuse(std::uint32_t keycode, std::uint32_t modifiers) {
  std::lock_guard lock(state().mu);
  state().refused.insert({keycode, modifiers});
}

std::map<std::pair<std::uint32_t, std::uint32_t>, HotKeyId> registered() {
  std::lock_guard lock(state().mu);
  std::map<Combo, HotKeyId> out;
  for (const auto& [combo, ref] : state().registered) out[combo] = ref->id;
  return out;
}

bool press(std::uint32_t keycode, std::uint32_t modifiers) {
  HotKeyId id;
  std::vector<std::function<int(const HotKeyId&)>> handlers;
  {
    std::lock_guard lock(state().mu);
    auto it = state().registered.find({keycode, modifiers});
    if (it == state().registered.end()) return false;
    id = it->second->id;
    handlers = state().handlers;
  }
  for (auto& h : handlers) main_run_loop().perform([h, id] { h(id); });
  return true;
}

int handlers_installed() {
  std::lock_guard lock(state().mu);
  return static_cast<int>(state().handlers.size());
}

}  // namespace sim

}  // namespace platform::carbon
