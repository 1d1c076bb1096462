#pragma once
// A bare prompt: the request's bytes, answered by a session with no tools and no instructions.
#include <string_view>

namespace vimbry {

// Invalid UTF-8 in the bytes becomes U+FFFD. The model's failure is thrown unchanged.
void answerPrompt(std::string_view bytes);

}  // namespace vimbry
