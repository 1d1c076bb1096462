#pragma once
// Which tools the on-device model is offered for one message: keyword groups over what the
// user typed, or, when none matches and the message is more than small talk, the kinds of help
// a quick tool-less generation names. Tools are found by name among the program's tools, so a
// name the build has no tool for brings nothing.
#include <string_view>

#include "vimbry/tools.h"

namespace vimbry {

// The tools of every keyword group that matches, each name once, after searchWeb and
// readWikipedia; empty when no group matches.
Tools toolsFor(std::string_view text);

// The tools of each kind of help one generation on the default model names, in its order and
// with repeats; empty whenever the generation fails.
Tools neededTools(std::string_view text);

// Whether the typed words are only greetings, thanks or acknowledgements.
bool smallTalk(std::string_view typedWords);

}  // namespace vimbry
