#include "mac/key_listener.h"

#include <map>

#include "base/text.h"
#include "mac/key_filter.h"
#include "platform/desktop/key_codes.h"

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
    {platform::KEY_COMMAND, {"cmd", q::DeviceLeftCommand}},      {platform::KEY_RIGHT_COMMAND, {"cmd_r", q::DeviceRightCommand}},
    {platform::KEY_SHIFT, {"shift", q::DeviceLeftShift}},      {platform::KEY_RIGHT_SHIFT, {"shift_r", q::DeviceRightShift}},
    {platform::KEY_OPTION, {"alt", q::DeviceLeftAlternate}},    {platform::KEY_RIGHT_OPTION, {"alt_r", q::DeviceRightAlternate}},
    {platform::KEY_CONTROL, {"ctrl", q::DeviceLeftControl}},     {platform::KEY_RIGHT_CONTROL, {"ctrl_r", q::DeviceRightControl}},
    {platform::KEY_CAPS_LOCK, {"caps_lock", q::FlagMaskAlphaShift}}, {platform::KEY_FUNCTION, {"fn", q::FlagMaskSecondaryFn}},
};

const std::map<int, const char*> KEY_NAMES_BY_CODE{
    {platform::KEY_RETURN, "enter"}, {platform::KEY_ENTER, "enter"},  {platform::KEY_TAB, "tab"},      {platform::KEY_SPACE, "space"}, {platform::KEY_DELETE, "backspace"},
    {platform::KEY_ESCAPE, "esc"},   {platform::KEY_FORWARD_DELETE, "delete"}, {platform::KEY_LEFT, "left"},   {platform::KEY_RIGHT, "right"}, {platform::KEY_DOWN, "down"},
    {platform::KEY_UP, "up"},   {platform::KEY_HOME, "home"},  {platform::KEY_END, "end"},     {platform::KEY_PAGE_UP, "page_up"}, {platform::KEY_PAGE_DOWN, "page_down"},
    {platform::KEY_F1, "f1"},   {platform::KEY_F2, "f2"},    {platform::KEY_F3, "f3"},       {platform::KEY_F4, "f4"},   {platform::KEY_F5, "f5"},
    {platform::KEY_F6, "f6"},    {platform::KEY_F7, "f7"},     {platform::KEY_F8, "f8"},      {platform::KEY_F9, "f9"},   {platform::KEY_F10, "f10"},
    {platform::KEY_F11, "f11"},  {platform::KEY_F12, "f12"},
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
