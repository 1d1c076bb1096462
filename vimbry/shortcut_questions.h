#pragma once
// The checks before the model, asked of the program's own calendar and place helpers.
#include "vimbry/shortcuts.h"

namespace vimbry {

// A check whose tool the program has no tool for (getDirections for a trip, getEvents for the
// calendar checks) stays quiet, so the model answers instead of the round failing on a tool
// it cannot find. Tools are looked up at each message, never cached.
ShortcutQuestions programQuestions();

// Gives the shortcuts programQuestions() and puts the calendar's count of next events back
// before each message of a streamed chat. Run once at start, before any message is read.
void useProgramQuestions();

}  // namespace vimbry
