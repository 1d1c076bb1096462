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
#include "core/keys.h"
#include "core/live_correction.h"
#include "core/selection_toolbar.h"
#include "core/settings.h"
#include "core/shortcuts.h"

namespace core {
namespace text = base::text;
namespace {

bool is_undo_key(const Key& key) {
  if (key.key_code == Z_KEY_CODE) return true;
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

}  // namespace

void on_press(TextControl& c, const Key& key, bool injected) {
  if (injected) return;
  if (c.typing.with([](const TypingState& t) { return t.picking; })) return;
  Backend& b = backend();

  if (!is_command_key(key)) {
    if (std::optional<Modifiers> held = b.held_modifiers()) {
      c.typing.with([&](TypingState& t) {
        t.cmd_pressed = held->command;
        t.control_pressed = held->control;
      });
    }
  }
  const auto [cmd, control, shifted] = c.typing.with([](const TypingState& t) {
    return std::tuple(t.cmd_pressed, t.control_pressed, !t.shifts.empty());
  });
  const bool modified = cmd || control;

  const bool enter = key.is_named("enter"), esc = key.is_named("esc");
  // The back end's filter drives an open fixes menu and takes ghost text with these keys.
  if ((key.is_named("up") || key.is_named("down") || enter || esc) && !modified && !shifted &&
      b.fixes_shown())
    return;
  if (key.is_named("tab") && b.suggestion_shown()) return;
  b.hide_toolbar();
  if (esc || enter) drop_fixes(c);
  c.features().wait_to_suggest(c, key);

  if (is_off_app(b.front_app())) {
    c.typing.with([](TypingState& t) {
      t.last_tap = 0.0;
      t.pending = nullptr;
      t.word.clear();
      t.typed.clear();
    });
    return;
  }

  // Double taps: armed by the second press, run when that key comes up.
  const std::optional<std::string> tap = tap_action(key);
  const double now = base::clock().monotonic();
  const bool repeat = c.typing.with([&](TypingState& t) {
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
  if (repeat) return;  // the shortcut key's auto-repeat

  c.cancel_cheat();
  if (key.is_named("cmd_r") && !c.paused && b.offers(Op::show_shortcuts) &&
      setting_on("cheat_sheet")) {
    c.cheat.set(Timer::start(CHEAT_HOLD, [] { backend().show_shortcuts(); }));
  }

  const bool typing_char = is_character_key(key) && !modified;
  const std::optional<std::string>& ch = key.character;
  bool undo = false, check_now = false;
  c.typing.with([&](TypingState& t) {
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

    undo = t.fixed && !c.paused && modified && is_undo_key(key);

    if (typing_char && ch) {
      t.fixed.reset();  // the fix can no longer be taken back with Command-Z
      // "ץ" is what "." types on the Hebrew layout: a Hebrew letter after it in one word
      // means English typed on the Hebrew layout, checked without waiting for the word's end.
      check_now = t.dotted && is_hebrew_character(*ch);
      if (*ch == "\u05E5") t.dotted = true;
    }

    if (key.is_named("cmd")) {
      t.cmd_pressed = true;
    } else if (key.is_named("ctrl")) {
      t.control_pressed = true;
    } else if (esc) {
      t.context_menu_visible = false;
    }

    if (is_shift_or_option(key)) {
      t.shifts.insert(key.name);
    } else if (!enter) {
      t.last_char = typing_char ? ch : std::nullopt;
    }
  });

  if (undo) undo_fix(c);
  if (typing_char && ch) {
    c.queue_layout(*ch);
    if (check_now) c.queue_check(*ch);
  }
  if (esc) {
    c.cancel->set();
    c.stop_dictation();
    b.stop_speaking();
  }

  if (enter && cmd != control) {
    if (hold_send(c, cmd ? "cmd" : "ctrl")) return;
  }

  const bool space = key.is_named("space");
  if (!(space || enter || (is_character_key(key) && ends_sentence(ch))) || modified) return;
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
  c.queue_check(space ? std::string(" ") : enter ? std::string("\n") : *ch);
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
    if (b.toolbar_contains(x, y) || b.fixes_contains(x, y)) return;  // the click is theirs
    if (pressed) {
      drop_fixes(c);
      b.hide_toolbar();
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
