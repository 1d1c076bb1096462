#include "mac/key_listener.h"

#include <map>

#include "base/text.h"
#include "mac/key_filter.h"

namespace mac {

namespace q = platform::quartz;

namespace {

// Modifier keys by key code: their name and the device bit (or flag) that is set while they
// are down.
struct ModifierName {
  const char* name;
  std::uint64_t down_bit;
};
const std::map<int, ModifierName> MODIFIER_NAMES{
    {55, {"cmd", q::DeviceLeftCommand}},      {54, {"cmd_r", q::DeviceRightCommand}},
    {56, {"shift", q::DeviceLeftShift}},      {60, {"shift_r", q::DeviceRightShift}},
    {58, {"alt", q::DeviceLeftAlternate}},    {61, {"alt_r", q::DeviceRightAlternate}},
    {59, {"ctrl", q::DeviceLeftControl}},     {62, {"ctrl_r", q::DeviceRightControl}},
    {57, {"caps_lock", q::FlagMaskAlphaShift}}, {63, {"fn", q::FlagMaskSecondaryFn}},
};

const std::map<int, const char*> KEY_NAMES_BY_CODE{
    {36, "enter"}, {76, "enter"},  {48, "tab"},      {49, "space"}, {51, "backspace"},
    {53, "esc"},   {117, "delete"}, {123, "left"},   {124, "right"}, {125, "down"},
    {126, "up"},   {115, "home"},  {119, "end"},     {116, "page_up"}, {121, "page_down"},
    {122, "f1"},   {120, "f2"},    {99, "f3"},       {118, "f4"},   {96, "f5"},
    {97, "f6"},    {98, "f7"},     {100, "f8"},      {101, "f9"},   {109, "f10"},
    {103, "f11"},  {111, "f12"},
};

constexpr std::uint64_t KEY_EVENTS =
    q::mask_bit(q::KeyDown) | q::mask_bit(q::KeyUp) | q::mask_bit(q::FlagsChanged);
constexpr std::uint64_t MOUSE_EVENTS = q::mask_bit(q::LeftMouseDown) | q::mask_bit(q::LeftMouseUp) |
                                       q::mask_bit(q::RightMouseDown) | q::mask_bit(q::RightMouseUp) |
                                       q::mask_bit(q::OtherMouseDown) | q::mask_bit(q::OtherMouseUp);

// The listeners' taps live as long as the process.
std::vector<std::shared_ptr<q::Tap>>& taps() {
  static auto* kept = new std::vector<std::shared_ptr<q::Tap>>;
  return *kept;
}

}  // namespace

std::pair<core::Key, bool> key_of(const q::Event& e) {
  if (e.type == q::FlagsChanged) {
    auto it = MODIFIER_NAMES.find(e.keycode);
    if (it == MODIFIER_NAMES.end()) return {core::Key::named("unknown"), false};
    return {core::Key::named(it->second.name), (e.flags & it->second.down_bit) != 0};
  }
  const bool down = e.type == q::KeyDown;
  if (auto it = KEY_NAMES_BY_CODE.find(e.keycode); it != KEY_NAMES_BY_CODE.end())
    return {core::Key::named(it->second), down};
  core::Key key = core::Key::typing("", e.keycode);
  if (e.unicode.empty())
    key.character.reset();
  else
    key.character = base::text::from_u16(e.unicode);
  return {key, down};
}

void listen_keys(core::KeyHandlers handlers) {
  auto callback = [handlers = std::move(handlers)](q::Tap&, q::EventType type, q::EventRef e) {
    auto [key, down] = key_of(*e);
    // Events another process (or this one) posted count as injected; the keyboard's come with
    // no source process.
    const bool injected = e->source_pid != 0;
    const auto& handler = down ? handlers.on_press : handlers.on_release;
    if (handler) handler(key, injected);
    return handlers.filter ? intercept(type, std::move(e)) : e;
  };
  taps().push_back(q::create_tap(KEY_EVENTS, keep_taps_on(std::move(callback))));
}

void listen_mouse(core::ClickHandler on_click) {
  auto callback = [on_click = std::move(on_click)](q::Tap&, q::EventType type, q::EventRef e) {
    const bool pressed =
        type == q::LeftMouseDown || type == q::RightMouseDown || type == q::OtherMouseDown;
    const core::MouseButton button =
        type == q::LeftMouseDown || type == q::LeftMouseUp     ? core::MouseButton::left
        : type == q::RightMouseDown || type == q::RightMouseUp ? core::MouseButton::right
                                                               : core::MouseButton::middle;
    if (on_click) on_click(e->x, e->y, button, pressed);
    return e;
  };
  taps().push_back(q::create_tap(MOUSE_EVENTS, keep_taps_on(std::move(callback))));
}

}  // namespace mac
