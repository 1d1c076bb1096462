#pragma once
// The part of CSS that the HTML reader honours: style sheets of element selectors, `style`
// attributes, and the values of the properties it reads (colours, lengths, font sizes).
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/view.h"

namespace platform::css {

// Declarations in the order written, names in lower case; a later one wins.
using Declarations = std::vector<std::pair<std::string, std::string>>;

// "color: red; margin: 0 0 8px" as declarations; a declaration without a name or value is
// left out.
Declarations parse_declarations(std::string_view text);

// A style sheet of rules whose selectors are element names (or "*"). Rules with any other
// selector (classes, descendants, at-rules) are skipped.
class StyleSheet {
 public:
  void add(std::string_view text);
  // The declarations for an element, in the cascade's order (earlier rules first).
  Declarations for_element(const std::string& tag) const;

 private:
  std::vector<std::pair<std::string, Declarations>> rules_;
};

std::optional<Color> parse_color(std::string_view value);
// A length in points: px and pt as points, em and % against `em`; none when not a length.
std::optional<double> parse_length(std::string_view value, double em);
// font-size: a length, or a keyword (small, medium, larger...), against the parent's size.
std::optional<double> parse_font_size(std::string_view value, double parent);
// margin and padding shorthands: one to four lengths as top, right, bottom, left.
std::optional<std::vector<double>> parse_box(std::string_view value, double em);

}  // namespace platform::css
