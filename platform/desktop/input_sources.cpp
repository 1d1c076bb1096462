#include "platform/desktop/input_sources.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

#include "base/text.h"
#include "platform/desktop/run_loop.h"

namespace platform::tis {

struct InputSource {
  std::string id;
};

namespace {

// The US layout by key position: the unshifted and the shifted character of each key code.
struct UsKey {
  int keycode;
  char plain;
  char shifted;
};
constexpr std::array<UsKey, 48> US_KEYS{{
    {0, 'a', 'A'},   {1, 's', 'S'},   {2, 'd', 'D'},   {3, 'f', 'F'},   {4, 'h', 'H'},
    {5, 'g', 'G'},   {6, 'z', 'Z'},   {7, 'x', 'X'},   {8, 'c', 'C'},   {9, 'v', 'V'},
    {11, 'b', 'B'},  {12, 'q', 'Q'},  {13, 'w', 'W'},  {14, 'e', 'E'},  {15, 'r', 'R'},
    {16, 'y', 'Y'},  {17, 't', 'T'},  {18, '1', '!'},  {19, '2', '@'},  {20, '3', '#'},
    {21, '4', '$'},  {22, '6', '^'},  {23, '5', '%'},  {24, '=', '+'},  {25, '9', '('},
    {26, '7', '&'},  {27, '-', '_'},  {28, '8', '*'},  {29, '0', ')'},  {30, ']', '}'},
    {31, 'o', 'O'},  {32, 'u', 'U'},  {33, '[', '{'},  {34, 'i', 'I'},  {35, 'p', 'P'},
    {37, 'l', 'L'},  {38, 'j', 'J'},  {39, '\'', '"'}, {40, 'k', 'K'},  {41, ';', ':'},
    {42, '\\', '|'}, {43, ',', '<'},  {44, '/', '?'},  {45, 'n', 'N'},  {46, 'm', 'M'},
    {47, '.', '>'},  {49, ' ', ' '},  {50, '`', '~'},
}};

const UsKey* us_key(int keycode) {
  for (const UsKey& k : US_KEYS)
    if (k.keycode == keycode) return &k;
  return nullptr;
}

struct State {
  std::mutex mu;
  std::vector<std::string> enabled{US_LAYOUT};
  std::string current = US_LAYOUT;
  std::map<std::string, std::function<std::optional<char32_t>(char32_t)>> maps;
  std::vector<std::string> selections;
  std::map<const void*, std::function<void()>> observers;
};

State& state() {
  static State s;
  return s;
}

InputSourceRef source_of(const std::string& id) { return std::make_shared<InputSource>(InputSource{id}); }

// Tells every observer on the main run loop, each while its token still lives.
void notify_changed() {
  State& s = state();
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard lock(s.mu);
    for (auto& [key, fn] : s.observers) calls.push_back(fn);
  }
  for (auto& fn : calls) main_run_loop().perform(fn);
}

void select(const std::string& id, bool by_program) {
  State& s = state();
  {
    std::lock_guard lock(s.mu);
    if (by_program) s.selections.push_back(id);
    s.current = id;
  }
  notify_changed();
}

}  // namespace

InputSourceRef copy_current_keyboard_input_source() {
  std::lock_guard lock(state().mu);
  return source_of(state().current);
}

std::vector<InputSourceRef> create_input_source_list(bool) {
  std::lock_guard lock(state().mu);
  std::vector<InputSourceRef> out;
  for (const std::string& id : state().enabled) out.push_back(source_of(id));
  return out;
}

bool select_input_source(const InputSourceRef& source) {
  if (!source) return false;
  {
    std::lock_guard lock(state().mu);
    const auto& en = state().enabled;
    if (std::find(en.begin(), en.end(), source->id) == en.end()) return false;
  }
  select(source->id, true);
  return true;
}

std::optional<std::string> input_source_id(const InputSourceRef& source) {
  if (!source) return std::nullopt;
  return source->id;
}

Observer observe_selected_source_changes(std::function<void()> fn) {
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> alive = token;
  auto guarded = [alive, fn = std::move(fn)] {
    if (alive.lock()) fn();
  };
  std::lock_guard lock(state().mu);
  state().observers[token.get()] = std::move(guarded);
  // The observer leaves the table with its token.
  return std::shared_ptr<void>(token.get(), [token](void* key) mutable {
    std::lock_guard lock(state().mu);
    state().observers.erase(key);
    token.reset();
  });
}

std::u16string translate_key(int keycode, bool shift) {
  const UsKey* k = us_key(keycode);
  if (!k) return {};
  const char32_t us = static_cast<unsigned char>(shift ? k->shifted : k->plain);
  std::function<std::optional<char32_t>(char32_t)> map;
  {
    std::lock_guard lock(state().mu);
    auto it = state().maps.find(state().current);
    if (it != state().maps.end()) map = it->second;
  }
  std::optional<char32_t> typed = map ? map(us) : std::nullopt;
  return base::text::to_u16(base::text::from_cp(typed.value_or(us)));
}

std::optional<char> us_character(int keycode, bool shift) {
  const UsKey* k = us_key(keycode);
  if (!k) return std::nullopt;
  return shift ? k->shifted : k->plain;
}

std::optional<std::pair<int, bool>> us_key_for(char c) {
  for (const UsKey& k : US_KEYS) {
    if (k.plain == c) return std::pair{k.keycode, false};
    if (k.shifted == c) return std::pair{k.keycode, true};
  }
  return std::nullopt;
}

namespace sim {

void reset() {
  State& s = state();
  std::lock_guard lock(s.mu);
  s.enabled = {US_LAYOUT};
  s.current = US_LAYOUT;
  s.maps.clear();
  s.selections.clear();
  s.observers.clear();
}

void set_enabled(const std::vector<std::string>& ids) {
  State& s = state();
  std::lock_guard lock(s.mu);
  s.enabled = ids;
  if (!ids.empty() && std::find(ids.begin(), ids.end(), s.current) == ids.end())
    s.current = ids.front();
}

void set_layout_map(const std::string& id, std::function<std::optional<char32_t>(char32_t)> map) {
  std::lock_guard lock(state().mu);
  state().maps[id] = std::move(map);
}

void select_by_hand(const std::string& id) { select(id, false); }

std::string current_id() {
  std::lock_guard lock(state().mu);
  return state().current;
}

std::vector<std::string> selections() {
  std::lock_guard lock(state().mu);
  return state().selections;
}

}  // namespace sim

}  // namespace platform::tis
