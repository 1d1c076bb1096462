#pragma once
// JSON a model or a peer sent, read and written as text: the string an object holds under a
// key, and the text of a result the model reads.
#include <string>
#include <string_view>

#include "base/json.h"

namespace agent {

// The string the object holds under the key; "" when it is not an object or holds anything
// else there.
std::string string_at(const base::Json& object, std::string_view key);
// A result as the JSON text the model reads, non-ASCII kept; indented when `indent` is not -1.
std::string json_text(const base::Json& value, int indent = -1);

}  // namespace agent
