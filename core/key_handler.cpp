#include "core/key_handler.h"

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "base/clock.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/controller.h"
#include "core/focused_field.h"
#include "core/keys.h"
#include "core/keys_role.h"
#include "core/live_correction.h"
#include "core/notices.h"
#include "core/overlays.h"
#include "core/selection_toolbar.h"
#include "core/settings.h"
#include "core/shortcuts.h"
#include "platform/desktop/key_codes.h"

namespace core {
namespace text = base::text;
namespace {

bool is_undo_key(const Key& key) {
  if (key.key_code == platform::KEY_Z) return true;
  if (!key.character) return false;
  const std::string& ch = *key.character;
  return ch == "z" || ch == "Z" || ch == "\u05D6" || ch == "\x1A";
}

bool ends_sentence(const std::optional<std::string>& ch) {
  return ch && (*ch == "." || *ch == "?" || *ch == "!");
}

bool is_hebrew_character(const std::string& ch) {
  return text::length(ch) == 1 && text::is_hebrew_letter(text::at(ch, 0));
}

// Drops the last code point of s.
void pop_back(std::string& s) {
  if (!s.empty()) s.erase(text::byte_offset(s, text::length(s) - 1));
}

struct HeldModifiers {
  bool cmd = false, control = false, shifted = false;
};

// The modifiers held as the key goes down, with the back end's word on Command and Control
// unless the key is one of them.
HeldModifiers modifiers_at_press(TextControl& c, Backend& b, const Key& key) {
  if (!is_command_key(key)) {
    if (std::optional<Modifiers> held = b.keys().held_modifiers()) {
      c.typing.with([&](TypingState& t) {
        t.cmd_pressed = held->command;
        t.control_pressed = held->control;
      });
    }
  }
  return c.typing.with([](const TypingState& t) {
    return HeldModifiers{t.cmd_pressed, t.control_pressed, !t.shifts.empty()};
  });
}

// The back end's filter drives an open fixes menu and takes ghost text with these keys.
bool taken_by_overlay(Backend& b, const Key& key, bool modified, bool shifted) {
  const bool enter = key.is_named("enter"), esc = key.is_named("esc");
  if ((key.is_named("up") || key.is_named("down") || enter || esc) && !modified && !shifted &&
      b.overlays().fixes_shown())
    return true;
  return key.is_named("tab") && b.overlays().suggestion_shown();
}

// In an app the user turned off, nothing typed is followed.
bool forgotten_off_app(TextControl& c, Backend& b) {
  if (!is_off_app(b.field().front_app())) return false;
  c.typing.with([](TypingState& t) {
    t.last_tap = 0.0;
    t.pending = nullptr;
    t.word.clear();
    t.typed.clear();
  });
  return true;
}

// True for the auto-repeat of a held shortcut key.
bool tap_repeated(TextControl& c, const Key& key, const std::optional<std::string>& tap, double now) {
  return c.typing.with([&](TypingState& t) {
    if (!tap) {
      t.last_tap = 0.0;
      t.pending = nullptr;
      return false;
    }
    if (t.held == key) return true;
    t.held = key;
    if (t.last_tap > 0.0 && t.last_tap_key == key && now - t.last_tap <= DOUBLE_TAP) {
      t.last_tap = 0.0;
      t.pending = [&c, setting = *tap] { run_combo(c, setting); };
    } else {
      t.last_tap = now;
      t.last_tap_key = key;
    }
    return false;
  });
}

// Holding the right Command key shows the shortcuts; any other key cancels the wait.
void arm_cheat_sheet(TextControl& c, Backend& b, const Key& key) {
  c.cancel_cheat();
  if (key.is_named("cmd_r") && !c.paused && b.offers(Op::show_shortcuts) &&
      setting_on("cheat_sheet")) {
    c.cheat.set(Timer::start(CHEAT_HOLD, [] { backend().overlays().show_shortcuts(); }));
  }
}

// The word and the text typed so far.
void follow_word(TypingState& t, const Key& key, bool typing_char) {
  const std::optional<std::string>& ch = key.character;
  if (typing_char) {
    if (ch) {
      t.word += *ch;
      append_typed(t.typed, *ch);
    }
  } else if (key.is_named("backspace")) {
    pop_back(t.word);
    pop_back(t.typed);
  } else if (key.is_named("space")) {
    append_typed(t.typed, " ");  // the word stays for the snippet check at its end
  } else if (!is_shift_or_option(key) && !key.is_named("caps_lock")) {
    t.word.clear();
    t.typed.clear();
  }
}

// A character typed; true when the text is to be checked now.
bool follow_character(TypingState& t, const std::string& ch) {
  t.fixed.reset();  // the fix can no longer be taken back with Command-Z
  // "ץ" is what "." types on the Hebrew layout: a Hebrew letter after it in one word
  // means English typed on the Hebrew layout, checked without waiting for the word's end.
  const bool check_now = t.dotted && is_hebrew_character(ch);
  if (ch == "\u05E5") t.dotted = true;
  return check_now;
}

// The modifiers, the context menu and the last character typed.
void follow_keys_held(TypingState& t, const Key& key, bool typing_char) {
  if (key.is_named("cmd")) {
    t.cmd_pressed = true;
  } else if (key.is_named("ctrl")) {
    t.control_pressed = true;
  } else if (key.is_named("esc")) {
    t.context_menu_visible = false;
  }

  if (is_shift_or_option(key)) {
    t.shifts.insert(key.name);
  } else if (!key.is_named("enter")) {
    t.last_char = typing_char ? key.character : std::nullopt;
  }
}

struct PressFollowed {
  bool undo = false, check_now = false;
};

// The typing state as the key changes it, in one hold of its lock.
PressFollowed follow_typing(TextControl& c, const Key& key, bool typing_char, bool modified) {
  const std::optional<std::string>& ch = key.character;
  PressFollowed followed;
  c.typing.with([&](TypingState& t) {
    follow_word(t, key, typing_char);
    followed.undo = t.fixed && !c.paused && modified && is_undo_key(key);
    if (typing_char && ch) followed.check_now = follow_character(t, *ch);
    follow_keys_held(t, key, typing_char);
  });
  return followed;
}

// What the key asks for at once: the fix taken back, the layout and Hebrew-dot checks queued,
// and with Esc the work under way, dictation and speech stopped.
void act_on_press(TextControl& c, Backend& b, const Key& key, bool typing_char, const PressFollowed& followed) {
  const std::optional<std::string>& ch = key.character;
  if (followed.undo) undo_fix(c);
  if (typing_char && ch) {
    c.queue_layout(*ch);
    if (followed.check_now) c.queue_check(*ch);
  }
  if (key.is_named("esc")) {
    c.cancel->set();
    c.stop_dictation();
    b.notices().stop_speaking();
  }
}

bool ends_word(const Key& key) {
  return key.is_named("space") || key.is_named("enter") || (is_character_key(key) && ends_sentence(key.character));
}

// A word or sentence ended: typing kept going now and then, a snippet expanded, a held send,
// else the text checked.
void at_word_end(TextControl& c, const Key& key, double now) {
  const bool space = key.is_named("space"), enter = key.is_named("enter");
  const bool keep = setting_on("keep_typing") && !c.paused;
  const bool keep_now = c.typing.with([&](TypingState& t) {
    t.context_menu_visible = false;
    t.dotted = false;
    if (!keep || now - t.typing_kept <= KEEP_PAUSE) return false;
    t.typing_kept = now;
    return true;
  });
  if (keep_now) {
    auto self = c.shared_from_this();
    c.task_queue->put([self] { keep_typing(*self); });
  }
  if (space && expand(c)) return;
  if (enter && hold_send(c, std::nullopt)) return;
  c.queue_check(space ? std::string(" ") : enter ? std::string("\n") : *key.character);
}

}  // namespace

void on_press(TextControl& c, const Key& key, bool injected) {
  if (injected) return;
  if (c.typing.with([](const TypingState& t) { return t.picking; })) return;
  Backend& b = backend();
  const auto [cmd, control, shifted] = modifiers_at_press(c, b, key);
  const bool modified = cmd || control;
  if (taken_by_overlay(b, key, modified, shifted)) return;
  b.overlays().hide_toolbar();
  if (key.is_named("esc") || key.is_named("enter")) drop_fixes(c);
  c.features().wait_to_suggest(c, key);
  if (forgotten_off_app(c, b)) return;

  // Double taps: armed by the second press, run when that key comes up.
  const std::optional<std::string> tap = tap_action(key);
  const double now = base::clock().monotonic();
  if (tap_repeated(c, key, tap, now)) return;  // the shortcut key's auto-repeat
  arm_cheat_sheet(c, b, key);

  const bool typing_char = is_character_key(key) && !modified;
  act_on_press(c, b, key, typing_char, follow_typing(c, key, typing_char, modified));
  if (key.is_named("enter") && cmd != control) {
    if (hold_send(c, cmd ? "cmd" : "ctrl")) return;
  }
  if (!ends_word(key) || modified) return;
  at_word_end(c, key, now);
}

void on_release(TextControl& c, const Key& key, bool injected) {
  if (injected) return;
  std::function<void()> armed = c.typing.with([&](TypingState& t) -> std::function<void()> {
    if (t.held != key) return nullptr;
    t.held.reset();
    return std::exchange(t.pending, nullptr);
  });
  if (armed) armed();
  c.typing.with([&](TypingState& t) {
    if (key.is_named("cmd")) {
      t.cmd_pressed = false;
    } else if (key.is_named("ctrl")) {
      t.control_pressed = false;
    }
  });
  if (key.is_named("cmd") || key.is_named("cmd_r")) c.cancel_cheat();
  if (!key.name.empty()) c.typing.with([&](TypingState& t) { t.shifts.erase(key.name); });
}

void on_click(TextControl& c, double x, double y, MouseButton button, bool pressed) {
  Backend& b = backend();
  if (button == MouseButton::left) {
    Overlays& overlays = b.overlays();
    // The click is theirs.
    if (overlays.toolbar_contains(x, y) || overlays.fixes_contains(x, y)) return;
    if (pressed) {
      drop_fixes(c);
      overlays.hide_toolbar();
      c.typing.with([&](TypingState& t) { t.pressed_at = ScreenPoint{x, y}; });
      c.features().wait_to_suggest(c, std::nullopt);
    } else {
      selected_by_mouse(c, x, y);
    }
  }
  // The caret may have moved; after a context menu or a paste the field may have changed.
  const bool recheck = c.typing.with([&](TypingState& t) {
    t.dotted = false;
    t.word.clear();
    t.typed.clear();
    const bool again = t.context_menu_visible || button == MouseButton::middle;
    t.context_menu_visible = button == MouseButton::right;
    return again;
  });
  c.cancel_cheat();
  if (recheck) c.queue_check();
}

void install_key_handler(Features& f) {
  f.on_press = [](TextControl& c, const Key& key, bool injected) { on_press(c, key, injected); };
  f.on_release = [](TextControl& c, const Key& key, bool injected) {
    on_release(c, key, injected);
  };
  f.on_click = [](TextControl& c, double x, double y, MouseButton button, bool pressed) {
    on_click(c, x, y, button, pressed);
  };
  f.run_combo = [](TextControl& c, const std::string& name) { run_combo(c, name); };
  f.combos = [](TextControl& c) { return combos(c); };
}

}  // namespace core
