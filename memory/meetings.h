#pragma once
// Recording a meeting: `vimbry --meeting` listens while a follower thread writes every settled
// line to the transcript at once (a quit or a crash loses nothing) and shows every line as it
// is heard; when the recording ends the model writes the notes. Later the user asks about a
// meeting, translates its notes, or has them written again. Each of these is the controller's
// work, so each takes the controller; the results reach the meetings window through the back
// end.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/process.h"
#include "memory/helper_lines.h"
#include "memory/meeting_notes.h"

namespace core {
class TextControl;
}

namespace memory::meetings {

// The recording under way, as the controller's `meeting` holds it.
struct Recording {
  std::filesystem::path base;
  std::shared_ptr<HelperLines> helper;
  std::unique_ptr<base::Child> keep_awake;  // keeps the Mac from idle sleep; may be missing
  std::atomic<bool> quitting{false};
  base::Event followed;  // set once the follower has written all that was heard
};

// The controller's recording, or null.
std::shared_ptr<Recording> recording_of(core::TextControl& c);

// Starts a recording in `lang` ("he" or "en"; the setting `meeting_lang` when none), or stops
// the one under way. Nothing happens while dictating or paused.
void toggle_meeting(core::TextControl& c, const std::optional<std::string>& lang = std::nullopt);
// Ends the recording; quitting, waits up to 20 s for the follower and leaves the marker so the
// next start offers the notes.
void stop_meeting(core::TextControl& c, bool quitting = false);
// The follower's body: reads the helper's lines until its output ends, then finishes the
// recording. toggle_meeting runs it on a thread of its own.
void follow_meeting(core::TextControl& c, const std::shared_ptr<Recording>& recording);

// Writes and shows the notes of a meeting; blocking.
void summarize_meeting(core::TextControl& c, const std::filesystem::path& base);
// summarize_meeting on a thread of its own.
void resummarize(core::TextControl& c, const std::filesystem::path& base);

// Reports once: the answer (or translation) and none, or none and the error to show.
using Done = std::function<void(const std::optional<std::string>& result,
                                const std::optional<std::string>& error)>;
// Answers a question about a meeting on a thread of its own; partial, when given, gets the
// answer as it grows, at most ten times a second, and the whole answer last.
void ask_meeting(core::TextControl& c, const std::filesystem::path& base,
                 const std::string& question, const std::vector<QA>& history, Done done,
                 OnText partial = {});
// Translates a meeting's notes on a thread of its own; the translation is not kept.
void translate_meeting(core::TextControl& c, const std::filesystem::path& base, Done done,
                       OnText partial = {});

// What runs after a meeting's notes are written: the follow-up email. Nothing until set.
using FollowUp = std::function<void(core::TextControl& c, const std::filesystem::path& base)>;
void set_follow_up(FollowUp follow_up);

}  // namespace memory::meetings
