#pragma once
// Translation of a whole text, line by line, with the system's translation service.
#include <string>

namespace vimbry {

// A translation that could not be made: the message for standard error and the exit status.
struct Untranslated {
  std::string message;
  int status;
};

// The text in the target language (a language identifier such as "he" or "en"). Throws
// Untranslated.
std::string translated(const std::string& text, const std::string& target);

// --translate <language>: standard input to its end, translated, on standard output with
// nothing appended.
void translate(const std::string& language);

}  // namespace vimbry
