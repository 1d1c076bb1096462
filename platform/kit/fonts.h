#pragma once
// Text measured in the system font (NSString's sizeWithAttributes: and the text system's tail
// truncation), in points.
//
// The simulated Mac measures with pango over the fonts that resources/fonts/fonts.conf pins
// (DejaVu Sans for Latin and Hebrew, Symbola for symbols and emoji), so widths are the same on
// every machine that has those two packages.
#include <string>

#include "platform/kit/controls.h"

namespace platform::fonts {

// The width of one line of text.
double width(const std::string& text, const Font& font);
// The text as a one-line view that wide shows it: whole when it fits, else cut at its end
// (between grapheme clusters) with "…".
std::string truncated_tail(const std::string& text, const Font& font, double max_width);
// The same, cut in its middle: as many clusters as fit kept from both ends around "…", one more
// at the start when they are odd.
std::string truncated_middle(const std::string& text, const Font& font, double max_width);

}  // namespace platform::fonts
