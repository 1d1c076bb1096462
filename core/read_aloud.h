#pragma once
// Reading a text out loud, each stretch in its own language's voice, so that a sentence that
// mixes Hebrew and English is read by a Hebrew and an English voice in turn.
#include <optional>
#include <string>

#include "core/backend_types.h"

namespace core {

class TextControl;

// Stops a reading that goes on; otherwise queues the reading of `given` (or of the selection).
// Returns at once on any thread.
void toggle_speaking(TextControl& c, const std::optional<std::string>& given = std::nullopt);
// The reading itself (job): the given text or the selection, when not blank.
void read_aloud(TextControl& c, const std::optional<std::string>& given);
// The text cut into (language, text) runs, the language "he" or "en", in reading order.
Combos speech_runs(const std::string& text);

}  // namespace core
