#pragma once
// The invisible marks applications and engines put into names and texts (WhatsApp's name
// begins with one, tesseract writes them into Hebrew lines), taken out before a text is
// compared with the user's own words or shown.
#include <string>
#include <string_view>

namespace base::text {

inline constexpr std::string_view LEFT_TO_RIGHT_MARK = "\u200E";
inline constexpr std::string_view RIGHT_TO_LEFT_MARK = "\u200F";

enum class MarksRemoved {
  direction,                 // U+200E and U+200F
  direction_and_zero_width,  // those, the zero-width space U+200B and the byte-order mark U+FEFF
};

// The text without every such mark, wherever it stands.
std::string without_marks(std::string_view text, MarksRemoved marks = MarksRemoved::direction);
// The text without the right-to-left marks at its two ends; those inside stay.
std::string without_outer_right_to_left_marks(std::string_view text);

}  // namespace base::text
