#pragma once
// What the system shows besides the applications: the notification banners on screen, the
// Live Activities in the menu bar, and a sign-in code from a notification put on the clipboard.
#include <string>
#include <vector>

#include "core/backend_types.h"

namespace mac {

inline constexpr int NOTIFIED_KEPT = 1000;  // banner keys noted before the set starts over
inline constexpr double CODE_SHOWN = 6;     // seconds the menu bar shows a copied code

// The banners on screen not read before, as received rows; none without a body and none of the
// program's own. For the notification loop alone.
std::vector<core::MessageRow> notifications();
// One text for each Live Activity in the menu bar: its title, ": " and its compact view's words.
core::Texts live_activities();
// Puts the code on the clipboard, marked concealed so no clipboard history keeps it, and shows
// it in the menu bar for a few seconds.
void copy_code(const std::string& code);

// Forgets the banners read (a fresh process's state).
void reset_notified();

}  // namespace mac
