#pragma once
// The filter every key event passes through before any application sees it, and synthetic
// typing: retyping a field's tail, holding the user's keys back meanwhile, the held Return and
// the claim by which the core takes the key it is handling.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/backend_types.h"
#include "mac/focused_field.h"
#include "platform/desktop/quartz_events.h"

namespace core {
class TextControl;
}

namespace mac {

// Written into the user-data field of the events the program posts and wants every filter to
// let through; ordinary events carry 0 there.
inline constexpr std::int64_t OURS = 0x6B6C626E'6F757273;
inline constexpr std::uint64_t MODIFIER_MASK =
    platform::quartz::FlagMaskCommand | platform::quartz::FlagMaskShift |
    platform::quartz::FlagMaskControl | platform::quartz::FlagMaskAlternate;
inline constexpr double HOLD = 0.5;  // seconds Fn is held before dictation starts

// The English character each of the 29 letter and punctuation keys types on the US layout.
std::optional<char> english_key(int keycode);

// The ghost-text suggestion showing now: its choices (the first one drawn), a menu title for
// each, what accepting a choice does, and the caret rectangle it was placed by. Replaced whole,
// never changed in place, since the tap thread reads it while the main thread writes it.
struct Suggestion {
  std::vector<std::string> choices;
  std::vector<std::string> labels;
  std::function<void(const std::string&)> accept;
  ScreenRect rect;
};

// What the filter reads of, and hands to, the rest of the program. Unset members answer as a
// program that shows nothing of its own: not paused, no pop-up, no suggestion, no controller.
struct KeyFilterHooks {
  std::function<bool()> paused{};
  std::function<bool()> fixes_shown{};
  // Called on the tap thread with a key for the fixes pop-up: takes the pop-up showing then
  // with the key, and gives what to run on the main thread, which acts only while that pop-up
  // still shows.
  std::function<std::function<void()>(int keycode)> fixes_key{};
  std::function<std::shared_ptr<const Suggestion>()> suggestion{};
  std::function<void()> hide_suggestion{};
  std::function<std::optional<std::size_t>(const ScreenRect&, const std::vector<std::string>&)>
      menu_pick{};                                  // blocking; none when dismissed
  std::function<void(int step)> move_window{};      // run on the main thread
  std::function<void()> maximize_window{};          // run on the main thread
  std::function<std::shared_ptr<core::TextControl>()> control{};
};
void set_key_filter_hooks(KeyFilterHooks hooks);

// The event to pass on (the same, possibly with its character changed) or none to swallow it.
// Runs on the keyboard listener's tap thread and never waits.
platform::quartz::EventRef intercept(platform::quartz::EventType type,
                                     platform::quartz::EventRef event);

// Types `count` Deletes, then `text`, into whatever has the keyboard focus; with `whole`, over
// the field's whole text when it can be selected. The user's keys wait meanwhile.
void retype(int count, const std::string& text, bool whole = false);
// Moves the caret of whatever has the keyboard focus `count` characters left.
void caret_left(int count);
// Command and the key (8 C, 9 V: the positions Command shortcuts follow on every layout), down
// then up, from a private source and marked as the program's own. Any thread but the main one.
void post_command_key(int keycode);
// Keys typed while the scope lives reach the applications after it ends, in order; nested
// scopes replay once, at the outer end.
std::unique_ptr<core::HoldScope> holding();
// The Return the core held back: held is none, "cmd" or "ctrl".
void press_enter(const std::optional<std::string>& held);
// The key-down being handled, and its key-up, never reach the application.
bool take_undo();
core::Modifiers held_modifiers();
// Monotonic times of the last 8 Deletes, newest last.
std::vector<double> recent_deletes();

// A listener's tap callback made to survive macOS turning the tap off after a late callback.
platform::quartz::TapCallback keep_taps_on(platform::quartz::TapCallback callback);

// Forgets every key held, claimed or swallowed and the hooks, for a fresh simulated Mac.
void reset_key_filter();

}  // namespace mac
