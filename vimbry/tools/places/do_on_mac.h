#pragma once
// The tool doOnMac: a task in words, written as AppleScript by a session of the on-device model
// of its own, checked by the AppleScript compiler (and written again when it does not
// compile), shown to the user word for word, and run only once the user allows it. It never
// runs in a message that read outside content, so a page cannot have the Mac act for it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vimbry/tools.h"

namespace vimbry::places {

// The instructions of the script-writing session.
extern const std::string_view doOnMacInstructions;

// The model's reply as a script: every "```applescript" and then every "```" taken out (the
// case as written), spaces, tabs and line breaks trimmed.
std::string scriptIn(std::string_view reply);

// Nothing when the script compiles; else "not a script", the compiler's message, or "does not
// compile" when it gives none. Call it on the main thread (onMain).
std::optional<std::string> compileError(const std::string& script);

std::shared_ptr<Tool> makeDoOnMac();

}  // namespace vimbry::places
