#pragma once
// Markdown as styled lines (headings, bullets and styled runs) that the native windows draw
// without HTML.
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct StyledRun {
  std::string text;
  std::string style;  // "", "bold", "italic", "code", or "link:" followed by the address

  bool operator==(const StyledRun&) const = default;
};

struct StyledLine {
  bool heading = false;
  std::string bullet;  // "", "•", or a number marker as typed ("1." or "1)")
  std::vector<StyledRun> runs;

  bool operator==(const StyledLine&) const = default;
};

// Links are made only to web addresses and the program's own kelbrin- addresses. Blank
// lines are dropped (the window spaces paragraphs itself).
std::vector<StyledLine> markdown_lines(std::string_view text);

}  // namespace core
