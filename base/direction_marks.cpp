#include "base/direction_marks.h"

#include <array>

#include "base/text.h"

namespace base::text {

std::string without_marks(std::string_view text, MarksRemoved marks) {
  static constexpr std::array<std::string_view, 4> ALL = {LEFT_TO_RIGHT_MARK, RIGHT_TO_LEFT_MARK,
                                                          "\u200B", "\uFEFF"};
  const std::size_t count = marks == MarksRemoved::direction ? 2 : ALL.size();
  std::string out(text);
  for (std::size_t i = 0; i < count; ++i) out = replace_all(out, ALL[i], "");
  return out;
}

std::string without_outer_right_to_left_marks(std::string_view text) {
  while (text.starts_with(RIGHT_TO_LEFT_MARK)) text.remove_prefix(RIGHT_TO_LEFT_MARK.size());
  while (text.ends_with(RIGHT_TO_LEFT_MARK)) text.remove_suffix(RIGHT_TO_LEFT_MARK.size());
  return std::string(text);
}

}  // namespace base::text
