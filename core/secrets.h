#pragma once
// The pattern of a text that may hold a secret: such a text is never kept in the memory, in
// either language.
#include <string_view>

#include "base/regex.h"

namespace core {

// Case-insensitive. It finds a labelled credential ("password: x", "api-key=x", "pin 1234" is
// not one: a label needs its colon or equals sign), the words passport and social security, a
// lone nine-digit number, a lone card number in four groups of four, and the Hebrew words for
// password, user name, passport, identity card and account number.
const base::Regex& SECRETS();

// Whether SECRETS finds something in the text. Most texts are plain ASCII without any of the
// pattern's words or nine digits, which it cannot match: those are passed without running it,
// which costs several microseconds a text.
bool holds_secret(std::string_view text);

}  // namespace core
