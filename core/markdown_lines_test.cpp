#include "core/markdown_lines.h"

#include <gtest/gtest.h>

namespace core {

// Readable failure messages for the tables below.
void PrintTo(const StyledLine& line, std::ostream* os) {
  *os << "{" << (line.heading ? "heading" : "plain") << ", '" << line.bullet << "',";
  for (const auto& run : line.runs) *os << " ('" << run.text << "', " << run.style << ")";
  *os << "}";
}

namespace {

struct MarkdownLinesCase {
  const char* name;
  const char* text;
  std::vector<StyledLine> lines;
};

class MarkdownLinesTest : public testing::TestWithParam<MarkdownLinesCase> {};

TEST_P(MarkdownLinesTest, Styles) { EXPECT_EQ(markdown_lines(GetParam().text), GetParam().lines); }

const MarkdownLinesCase kMarkdownLinesCases[] = {
    {"NumberMarkerKept", "1) First", {{false, "1)", {{"First", ""}}}}},
    {"BoldLineWithColonIsHeading", "**Summary:**", {{true, "", {{"Summary:", ""}}}}},
    {"BoldBulletIsNoHeading", "- **Summary**", {{false, "•", {{"Summary", "bold"}}}}},
    {"HashHeading", "## Title *now*", {{true, "", {{"Title ", ""}, {"now", "italic"}}}}},
    {"BulletsBecomeDots", "- a\n* b\n• c\n2. d",
     {{false, "•", {{"a", ""}}}, {false, "•", {{"b", ""}}}, {false, "•", {{"c", ""}}}, {false, "2.", {{"d", ""}}}}},
    {"BlankLinesDropped", "a\n\n  \nb", {{false, "", {{"a", ""}}}, {false, "", {{"b", ""}}}}},
    {"Runs", "Use **bold**, _it_, *it* and `x`",
     {{false,
       "",
       {{"Use ", ""}, {"bold", "bold"}, {", ", ""}, {"it", "italic"}, {", ", ""}, {"it", "italic"}, {" and ", ""},
        {"x", "code"}}}}},
    {"Links", "See [docs](https://x.com/d) or https://y.com/a.",
     {{false,
       "",
       {{"See ", ""}, {"docs", "link:https://x.com/d"}, {" or ", ""}, {"https://y.com/a", "link:https://y.com/a"},
        {".", ""}}}}},
    {"OwnLink", "[Allow](kelbrin-permission:calendar)", {{false, "", {{"Allow", "link:kelbrin-permission:calendar"}}}}},
    {"ScriptLinkStaysText", "[bad](javascript:alert(1))", {{false, "", {{"[bad](javascript:alert(1))", ""}}}}},
    {"SnakeCaseIsNoItalic", "call my_func_name now", {{false, "", {{"call my_func_name now", ""}}}}},
    {"CodeBlockLines", "```\nint x;\n\n```\nafter",
     {{false, "", {{"int x;", "code"}}}, {false, "", {{" ", "code"}}}, {false, "", {{"after", ""}}}}},
    {"HashOnlyHeadingHasEmptyRun", "#", {{true, "", {{"", ""}}}}},
    {"Hebrew", "- **חשוב**: לקנות חלב", {{false, "•", {{"חשוב", "bold"}, {": לקנות חלב", ""}}}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, MarkdownLinesTest, testing::ValuesIn(kMarkdownLinesCases),
                         [](const testing::TestParamInfo<MarkdownLinesCase>& info) { return info.param.name; });

}  // namespace
}  // namespace core
