#pragma once
// Small text helpers every tool uses to word its result and read its input.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace vimbry {

// The Hebrew text when inHebrew, else the English one.
std::string say(std::string_view english, std::string_view hebrew);

// Whether the text holds a character of the Hebrew script.
bool hebrew(std::string_view text);

// Whether the text holds the search, by a comparison that ignores case. An empty search is in
// every text.
bool holds(std::string_view text, std::string_view search);

// The user's own words in the message the main program composed: what follows the last
// "My message: ", cut before "\n\n(Now:".
std::string typed(std::string_view message);

// The values that are not empty, joined by " · " as the cards' lines are.
std::string joinedPresent(const std::vector<std::string>& values);

// The key's value when it is text, else empty.
std::string text(const base::Json& object, std::string_view key);

// The parsed value when the bytes are a JSON object or array, else nothing.
std::optional<base::Json> json(std::string_view bytes);

// The work's text, or "Failed: " and the error's description: a tool's failure reaches the
// model as text, never as an error.
std::string told(const std::function<std::string()>& work);

}  // namespace vimbry
