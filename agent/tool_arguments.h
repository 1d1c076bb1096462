#pragma once
// A model's tool arguments read the forgiving way: whatever is missing, null or of another
// type gives the reader's empty value rather than an error.
#include <string>

#include "base/json.h"

namespace agent {

// A text as it is, a number or truth value as JSON writes it; empty when absent or null.
std::string text_arg(const base::Json& arguments, const char* key);
// An integer, given as a number or as its text; 0 when absent or unreadable.
long integer_arg(const base::Json& arguments, const char* key);
// The text without the white space around it.
std::string trimmed_arg(const base::Json& arguments, const char* key);
// The integer, or the fallback when it is absent, unreadable or 0.
long number_or(const base::Json& arguments, const char* key, long fallback);

}  // namespace agent
