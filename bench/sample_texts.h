#pragma once
// Texts the benchmarks of the typing core and of the tool offer read.
#include <string>

#include "base/text.h"

namespace bench {

// Hebrew, English and an emoji in one sentence, as the user types them.
inline const std::string kSentence = "אני הולך הבייתה, and then 😀 to the park מחר בבוקר.";

// Mixed Hebrew and English words that ask for no tool, so that every pattern reads the whole
// message, as it does for most messages; `ending` is added at the very end. 2,000 characters.
inline std::string longMessage(const std::string& ending = "") {
  const std::string words = "שלום לכולם, the quarterly plan looks good and ננסה שוב עם הצוות before lunch. ";
  std::string message;
  while (base::text::length(message) + base::text::length(words) + base::text::length(ending) <= 2000)
    message += words;
  message += ending;
  while (base::text::length(message) < 2000) message += ' ';
  return message;
}

}  // namespace bench
