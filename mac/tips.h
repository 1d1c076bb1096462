#pragma once
// Tips: a notification that tells the user, once ever, of a feature they would use.
#include <string>

namespace mac {

// On a thread of its own: posts "💡 Tip" with the text (already in the interface language,
// placeholders filled) unless Orvessa is paused, tips are off, or the key was told before. The
// told-once store is asked last, so a tip is not used up while it cannot be shown.
void tip(const std::string& key, const std::string& text);

}  // namespace mac
