#pragma once
// Texts of about 100 KB shaped to make a careless reader take quadratic time or memory: what
// a page, a model's answer or a pasted line may hold. The tests check what comes out; the
// benchmarks (bench/hostile_text_bench.cpp) show each is read in well under a second.
#include <string>
#include <vector>

namespace testing {

struct HostileText {
  std::string name;
  std::string text;
};

inline std::string repeated(const std::string& piece, std::size_t bytes = 100'000) {
  std::string out;
  out.reserve(bytes + piece.size());
  while (out.size() < bytes) out += piece;
  return out;
}

// For markdown_html.
inline std::vector<HostileText> hostile_markdown() {
  return {
      {"unclosed_bold", "a " + repeated("**")},
      {"unclosed_bold_words", repeated("**a ")},
      {"unclosed_italic", repeated("*a ")},
      {"unclosed_struck", repeated("~~a ")},
      {"table_rule", "| a | b |\n" + repeated("-") + "x"},
      {"table_rule_cells", "| a | b |\n" + repeated("|- ") + "x"},
      {"open_tag_lines", "<Note\n" + repeated("line\n")},
      {"bare_urls", repeated("http://a.b/")},
      {"links", repeated("[a](")},
      {"rules", repeated("- ") + "x"},
  };
}

// For html_markdown.
inline std::vector<HostileText> hostile_html() {
  return {
      {"nested_lists", repeated("<ul><li>a")},
      {"nested_ordered_lists", repeated("<ol><li>")},
      {"unclosed_tags", repeated("<b><i>")},
      {"open_attribute", "<a href=\"" + repeated("x")},
  };
}

// For the inline calculator: lines ending where it answers.
inline std::vector<HostileText> hostile_calculator_lines() {
  return {
      {"digits", repeated("1") + "="},
      {"grouped_digits", repeated("1,1") + " usd in eur="},
      {"digits_and_points", repeated("1.") + "5 km in miles="},
      {"operators", repeated("1+") + "1="},
  };
}

}  // namespace testing
