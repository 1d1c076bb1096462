#pragma once
// A dictation under way: `vimbry --dictate` listens while a follower thread types what it
// hears into the focused field, retyping only the end that changed; a hands-free dictation
// also has a watcher that stops it once the user stops talking. The controller holds the
// session in its `dictation` field from start to stop.
#include <atomic>
#include <memory>

#include "memory/helper_lines.h"

namespace core {
class TextControl;
}

namespace memory::dictation {

struct DictationSession {
  std::shared_ptr<HelperLines> process;
  std::atomic<bool> cancelled{false};  // Esc took the dictation back
  // Monotonic seconds the typed text last changed; negative until it first does.
  std::atomic<double> heard_at{-1};
};

// The controller's dictation, or null.
std::shared_ptr<DictationSession> dictation_of(core::TextControl& c);

// Starts a dictation, or stops the one under way (what it typed stays). Nothing happens while
// paused or while a meeting is recorded.
void toggle_dictation(core::TextControl& c, bool hands_free = false);
// Cancels the dictation under way: what it typed is erased.
void stop_dictation(core::TextControl& c);

// The hands-free watcher: stops the session once the user went quiet, or never spoke.
void end_on_pause(core::TextControl& c, const std::shared_ptr<DictationSession>& listening);
// The follower: types what the session hears until its output ends, then finishes it.
void follow_dictation(core::TextControl& c, const std::shared_ptr<DictationSession>& listening);

}  // namespace memory::dictation
