#pragma once
// What the browser session's reading and acting halves both need: the protocol's values as the
// model reads them, cut texts, and the user's question.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/json.h"
#include "memory/browser_sessions.h"

namespace memory::browser_detail {

inline constexpr std::size_t NAME_LIMIT = 350;

// The text of a protocol value as the model reads it: booleans as True and False.
std::string value_text(const base::Json& value);
// The `value` of an AXValue entry of a node ("name", "value", "role", "chromeRole"), or null.
base::Json ax_value(const base::Json& node, const char* key);
// At most `limit` characters of the text.
std::string cut(std::string_view text, std::size_t limit);
// The accessible name a snapshot records for a node.
std::string node_name(const base::Json& node);

core::ConfirmRequest question(std::string title, std::string details, std::string button);
// Whether the user allowed it; no callback allows nothing.
bool allowed(const Confirm& confirm, const core::ConfirmRequest& request);

}  // namespace memory::browser_detail
