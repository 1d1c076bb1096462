#pragma once
// The page scripts run in a tab of the user's browser to read its page and act on its numbered
// controls. Every value reaches a script only as a JSON literal written into it, so no text of
// the page's, the user's or the model's ever becomes code.
#include <string>

#include "base/json.h"

namespace mac {

// The text as a JSON string literal, every quote, control and non-ASCII character escaped
// (line and paragraph separators included, which JavaScript once read as line ends).
std::string js_literal(const base::Json& value);

// Numbers every visible, enabled control in document order (attribute data-orvessa) and gives
// the page reading result as JSON text: the title, the address, 8000 characters of the visible
// text from the offset, and, at offset 0, the controls whose name and link hold the find text.
std::string _PAGE_READ(long offset, const std::string& find);
// Acts on the numbered control: "click", "type", "select" or "submit"; gives the action result
// as JSON text.
std::string _PAGE_ACT(const std::string& action, const std::string& ref, const std::string& text);
// Whether the expectation holds now: JSON text {"ok": bool, "observed": value}.
std::string _PAGE_CHECK(const base::Json& expect);

}  // namespace mac
