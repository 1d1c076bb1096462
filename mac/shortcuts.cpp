#include "mac/shortcuts.h"

#include <fmt/format.h>

#include <atomic>
#include <charconv>
#include <memory>

#include "base/clock.h"
#include "base/guarded.h"
#include "base/log.h"
#include "base/text.h"
#include "core/daemon.h"
#include "core/layout.h"
#include "mac/key_filter.h"
#include "platform/desktop/carbon_hot_keys.h"
#include "platform/desktop/key_codes.h"

namespace mac {

namespace q = platform::quartz;
namespace carbon = platform::carbon;

const std::map<int, std::string> KEY_NAMES{
    {platform::KEY_SPACE, "Space"}, {platform::KEY_RETURN, "↩"},  {platform::KEY_TAB, "⇥"},  {platform::KEY_DELETE, "⌫"},  {platform::KEY_FORWARD_DELETE, "⌦"}, {platform::KEY_ESCAPE, "⎋"},  {platform::KEY_LEFT, "←"},
    {platform::KEY_RIGHT, "→"},    {platform::KEY_DOWN, "↓"}, {platform::KEY_UP, "↑"}, {platform::KEY_HOME, "↖"}, {platform::KEY_END, "↘"}, {platform::KEY_PAGE_UP, "⇞"}, {platform::KEY_PAGE_DOWN, "⇟"},
    {platform::KEY_F1, "F1"},   {platform::KEY_F2, "F2"}, {platform::KEY_F3, "F3"},  {platform::KEY_F4, "F4"}, {platform::KEY_F5, "F5"},  {platform::KEY_F6, "F6"},  {platform::KEY_F7, "F7"},
    {platform::KEY_F8, "F8"},   {platform::KEY_F9, "F9"}, {platform::KEY_F10, "F10"}, {platform::KEY_F11, "F11"}, {platform::KEY_F12, "F12"},
};

namespace {

constexpr int AFTER_MODIFIERS_TRIES = 250;
constexpr double AFTER_MODIFIERS_PAUSE = 0.02;

struct Provider {
  std::function<void(const std::string&)> handler;
  std::function<core::Combos()> combos = [] { return core::Combos{}; };
};

// The handler and list are set once at the controller's start and read on every key event;
// the pending name is written on the tap thread and cleared by the recorder on the main thread.
base::Guarded<std::shared_ptr<const Provider>> provider{std::make_shared<const Provider>()};
base::Guarded<std::optional<std::string>> pending;
std::atomic<bool> recording_now{false};

// Main thread only.
struct HotKeys {
  std::map<std::string, std::pair<carbon::HotKeyRef, std::string>> by_combo;
  std::map<std::uint32_t, std::string> names;
  bool handler_in = false;
};
HotKeys& hot_keys() {
  static HotKeys h;
  return h;
}

std::shared_ptr<const Provider> current() { return provider.get(); }

std::optional<long> number(std::string_view s) {
  long n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return n;
}

// Waits (at most 5 s) until none of the four modifiers is held, then runs the action: an
// action that types while Command is still down would give Command shortcuts, not text.
void after_modifiers(const std::string& name) {
  for (int i = 0; i < AFTER_MODIFIERS_TRIES && (q::flags_state() & MODIFIER_MASK); ++i)
    base::clock().sleep(AFTER_MODIFIERS_PAUSE);
  auto p = current();
  if (p->handler) p->handler(name);
}

int hot_key_pressed(const carbon::HotKeyId& id) {
  auto& h = hot_keys();
  auto it = h.names.find(id.id);
  auto p = current();
  if (it != h.names.end() && p->handler) {
    const std::string name = it->second;
    core::start_daemon("kelbrin_hotkey", [name] { after_modifiers(name); });
  }
  return carbon::NO_ERR;
}

std::uint32_t carbon_modifiers(std::uint64_t mask) {
  std::uint32_t m = 0;
  if (mask & q::FlagMaskCommand) m |= carbon::CMD_KEY;
  if (mask & q::FlagMaskShift) m |= carbon::SHIFT_KEY;
  if (mask & q::FlagMaskAlternate) m |= carbon::OPTION_KEY;
  if (mask & q::FlagMaskControl) m |= carbon::CONTROL_KEY;
  return m;
}

// The mask and key code of a combo text, and where its label starts; read on every key event,
// so nothing is copied.
std::optional<std::pair<std::uint64_t, int>> combo_fields(std::string_view text,
                                                          std::string_view* label = nullptr) {
  constexpr std::string_view head = "combo:";
  if (!text.starts_with(head)) return std::nullopt;
  text.remove_prefix(head.size());
  const auto first = text.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = text.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  auto mask = number(text.substr(0, first));
  auto code = number(text.substr(first + 1, second - first - 1));
  if (!mask || !code) return std::nullopt;
  if (label) *label = text.substr(second + 1);
  return std::pair{static_cast<std::uint64_t>(*mask), static_cast<int>(*code)};
}

}  // namespace

std::optional<Combo> parse_combo(std::string_view text) {
  std::string_view label;
  auto fields = combo_fields(text, &label);
  if (!fields) return std::nullopt;
  return Combo{fields->first, fields->second, std::string(label)};
}

void set_combo_handler(std::function<void(const std::string&)> handler,
                       std::function<core::Combos()> combos) {
  auto p = std::make_shared<Provider>();
  p->handler = std::move(handler);
  if (combos) p->combos = std::move(combos);
  provider.set(std::move(p));
}

void set_recording(bool on) {
  recording_now = on;
  pending.set(std::nullopt);
}

bool recording() { return recording_now.load(std::memory_order_relaxed); }

std::optional<std::string> combo_of(std::uint64_t flags, int keycode,
                                    std::string_view characters_ignoring_modifiers) {
  if (!(flags & (q::FlagMaskCommand | q::FlagMaskControl | q::FlagMaskAlternate))) return std::nullopt;
  const std::uint64_t mask = flags & MODIFIER_MASK;
  std::string name;
  if (auto it = KEY_NAMES.find(keycode); it != KEY_NAMES.end()) {
    name = it->second;
  } else {
    const std::u32string chars = base::text::to_u32(characters_ignoring_modifiers);
    if (chars.empty()) return std::nullopt;
    char32_t c = chars[0];
    if (base::text::is_hebrew_letter(c)) c = core::HE_TO_EN.get(c).value_or(c);
    name = base::text::upper(base::text::from_cp(c));
  }
  std::string label;
  if (mask & q::FlagMaskControl) label += "⌃";
  if (mask & q::FlagMaskAlternate) label += "⌥";
  if (mask & q::FlagMaskShift) label += "⇧";
  if (mask & q::FlagMaskCommand) label += "⌘";
  return fmt::format("combo:{}:{}:{}{}", mask, keycode, label, name);
}

bool combo_key(q::EventType type, const q::Event& event, std::uint64_t flags) {
  if (type == q::FlagsChanged) {
    if (flags & MODIFIER_MASK) return false;
    auto name = pending.with([](std::optional<std::string>& p) { return std::exchange(p, {}); });
    auto p = current();
    if (name && p->handler) {
      auto handler = p->handler;
      core::start_daemon("kelbrin_combo", [handler, n = *name] { handler(n); });
    }
    return false;
  }
  auto p = current();
  const std::uint64_t held = flags & MODIFIER_MASK;
  for (const auto& [name, text] : p->combos()) {
    auto combo = combo_fields(text);
    if (!combo || combo->second != event.keycode || combo->first != held) continue;
    if (type == q::KeyDown) pending.set(name);
    return true;
  }
  return false;
}

void sync_hot_keys(bool paused, bool off_app_in_front) {
  auto p = current();
  std::map<std::string, std::string> wanted;
  if (p->handler && !paused && !recording() && carbon::is_secure_event_input_enabled() &&
      !off_app_in_front) {
    for (const auto& [name, text] : p->combos())
      if (parse_combo(text)) wanted[text] = name;
  }
  HotKeys& h = hot_keys();
  std::map<std::string, std::string> now;
  for (const auto& [text, entry] : h.by_combo) now[text] = entry.second;
  if (wanted == now) return;
  if (!h.handler_in) {
    carbon::install_hot_key_handler(hot_key_pressed);
    h.handler_in = true;
  }
  for (const auto& [text, entry] : h.by_combo) carbon::unregister_event_hot_key(entry.first);
  h.by_combo.clear();
  h.names.clear();
  std::uint32_t number = 0;
  for (const auto& [text, name] : wanted) {
    ++number;
    const Combo combo = *parse_combo(text);
    carbon::HotKeyRef ref;
    const int status = carbon::register_event_hot_key(
        static_cast<std::uint32_t>(combo.keycode), carbon_modifiers(combo.mask),
        {HOT_KEY_SIGNATURE, number}, ref);
    if (status != carbon::NO_ERR) {
      base::log::line(fmt::format("Hot key {} not registered", text));
      continue;
    }
    h.by_combo[text] = {ref, name};
    h.names[number] = name;
  }
}

void reset_shortcuts() {
  provider.set(std::make_shared<const Provider>());
  pending.set(std::nullopt);
  recording_now = false;
  hot_keys() = HotKeys{};
}

}  // namespace mac
