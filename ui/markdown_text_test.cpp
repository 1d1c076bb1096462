#include "ui/markdown_text.h"

#include <gtest/gtest.h>

#include "base/regex.h"
#include "base/text.h"
#include "platform/kit/controls.h"

namespace ui {
namespace {

using platform::AttributedString;
using platform::ParagraphStyle;
using platform::TextAlignment;
using platform::WritingDirection;

long index_of(const AttributedString& s, std::string_view text) {
  auto at = s.string().find(text);
  EXPECT_NE(at, std::string::npos) << "no \"" << text << "\" in \"" << s.string() << "\"";
  return long(base::text::u16_length(s.string().substr(0, at == std::string::npos ? 0 : at)));
}

ParagraphStyle style_of(const AttributedString& s, std::string_view text) {
  return s.paragraph_style_at(index_of(s, text));
}

// The text of the cell at a row and column of the first table.
std::string cell_text(const AttributedString& s, long row, long column) {
  for (auto p : s.paragraphs()) {
    auto style = s.paragraph_style_at(p.location);
    for (const auto& block : style.text_blocks)
      if (block->table && block->row == row && block->column == column)
        return base::text::strip(s.substring(p).string());
  }
  return "";
}

TEST(MarkdownPage, HebrewTableDrawnDarkRunsFromTheRight) {
  const std::string table =
      "\u05D8\u05D1\u05DC\u05D4\n\n"
      "| \u05E9\u05DD | \u05D2\u05D9\u05DC |\n|---|---|\n| \u05D3\u05E0\u05D4 | 7 |";
  auto dark = _markdown_page(table);
  EXPECT_EQ(cell_text(dark, 0, 0), "\u05D2\u05D9\u05DC");
  EXPECT_EQ(cell_text(dark, 1, 0), "7");
  EXPECT_EQ(style_of(dark, "7").alignment, TextAlignment::Right);

  // Pasted into another application the columns keep their order.
  auto light = _markdown_page(table, 13, _LIGHT);
  EXPECT_EQ(cell_text(light, 0, 0), "\u05E9\u05DD");
  EXPECT_NE(style_of(light, "7").alignment, TextAlignment::Right);

  // An English table drawn dark is left as it is.
  auto english = _markdown_page("| a | b |\n|---|---|\n| 1 | 2 |");
  EXPECT_EQ(cell_text(english, 0, 0), "a");
}

TEST(MarkdownPage, CodeBlockWithAnEmptyLineIsOneBox) {
  const std::string code = "Before\n\n```\nfirst\n\nthird\n```\n\nAfter";
  auto dark = _markdown_page(code);
  auto first = style_of(dark, "first"), third = style_of(dark, "third");
  ASSERT_EQ(first.text_blocks.size(), 1u);
  ASSERT_EQ(third.text_blocks.size(), 1u);
  EXPECT_EQ(first.text_blocks[0], third.text_blocks[0]);
  EXPECT_EQ(dark.paragraph_style_at(index_of(dark, "first\n") + 6).text_blocks, first.text_blocks);
  const auto& box = *first.text_blocks[0];
  EXPECT_EQ(box.background, _DARK.box);
  EXPECT_EQ(box.width_percent, 100);
  EXPECT_EQ(box.padding, (platform::Edges{10, 10, 10, 10}));
  EXPECT_EQ(box.margin, (platform::Edges{6, 0, 6, 0}));
  EXPECT_EQ(first.line_height_multiple, 1.1);
  EXPECT_EQ(first.base_writing_direction, WritingDirection::LeftToRight);
  EXPECT_TRUE(style_of(dark, "After").text_blocks.empty());

  // Without a box the lines are highlighted, spaced only after the last.
  auto light = _markdown_page(code, 13, _LIGHT);
  EXPECT_TRUE(style_of(light, "first").text_blocks.empty());
  EXPECT_EQ(light.attributes_at(index_of(light, "first")).background, _LIGHT.highlight);
  EXPECT_EQ(style_of(light, "first").paragraph_spacing, 0);
  EXPECT_EQ(style_of(light, "third").paragraph_spacing, 10);
}

TEST(MarkdownPage, SpacingByKindOfLine) {
  auto page = _markdown_page(
      "# Top\n\nIntro text\n\n## Part\n\n**Label**\n\n- one\n- two\n\nClosing\n\n"
      "| a |\n|---|\n| b |\n\nAfter table");
  struct Case {
    const char* line;
    double before, after, height;
  } cases[] = {
      {"Top", 0, 6, 1.15},   {"Intro", 0, 10, 1.15}, {"Part", 16, 6, 1.15},
      {"Label", 6, 4, 1.15}, {"one", 0, 2, 1.05},    {"two", 0, 12, 1.05},
      {"Closing", 0, 10, 1.15}, {"After table", 10, 10, 1.15},
  };
  for (const auto& c : cases) {
    auto style = style_of(page, c.line);
    EXPECT_EQ(style.paragraph_spacing_before, c.before) << c.line;
    EXPECT_EQ(style.paragraph_spacing, c.after) << c.line;
    EXPECT_EQ(style.line_height_multiple, c.height) << c.line;
    EXPECT_TRUE(style.text_lists.empty()) << c.line;
  }
  // A heading is larger than the base size; a label is all bold at it.
  EXPECT_GT(page.attributes_at(index_of(page, "Part")).font->size, 17.5);
  EXPECT_TRUE(page.attributes_at(index_of(page, "Label")).font->bold());
  EXPECT_FALSE(page.string().ends_with("\n"));
}

TEST(MarkdownPage, ListCleanUps) {
  auto numbered = _markdown_page("1. first\n2. second");
  EXPECT_EQ(numbered.string(), "\t1.\tfirst\n\t2.\tsecond");
  auto tasks = _markdown_page("- [ ] buy\n- [x] done");
  EXPECT_EQ(tasks.string(), "\t\u2610 buy\n\t\u2611 done");
  auto hebrew = _markdown_page("- \u05E9\u05DC\u05D5\u05DD\n- hello");
  EXPECT_EQ(style_of(hebrew, "\u05E9").base_writing_direction, WritingDirection::RightToLeft);
  EXPECT_EQ(style_of(hebrew, "hello").base_writing_direction, WritingDirection::LeftToRight);
}

TEST(MarkdownNative, SpacingIndentsAndDirection) {
  auto s = _markdown("# One\ntext with **bold** and `code` [site](https://example.com)\n# Two\n"
                     "- item\n10. tenth");
  EXPECT_EQ(style_of(s, "One").paragraph_spacing_before, 0);
  EXPECT_EQ(style_of(s, "Two").paragraph_spacing_before, 12);
  EXPECT_EQ(style_of(s, "text").paragraph_spacing, 6);
  EXPECT_EQ(style_of(s, "\u2022").head_indent, 20);
  EXPECT_EQ(style_of(s, "\u2022").default_tab_interval, 20);
  EXPECT_EQ(style_of(s, "10.").head_indent, 28);
  EXPECT_NE(s.string().find("\u2022\titem\n"), std::string::npos);

  const auto& heading = s.attributes_at(index_of(s, "One"));
  EXPECT_EQ(heading.font, (platform::Font{16, "semibold"}));
  EXPECT_EQ(heading.foreground, (platform::Color{245 / 255.0, 247 / 255.0, 1, 1}));
  EXPECT_EQ(s.attributes_at(index_of(s, "bold")).font, (platform::Font{15, "semibold"}));
  const auto& code = s.attributes_at(index_of(s, "code"));
  EXPECT_TRUE(code.font->fixed_pitch);
  EXPECT_EQ(code.font->size, 14);
  EXPECT_EQ(code.foreground, (platform::Color{170 / 255.0, 200 / 255.0, 1, 1}));
  EXPECT_EQ(s.attributes_at(index_of(s, "site")).link, "https://example.com");

  // Code runs take no part in a line's direction.
  auto hebrew = _markdown("\u05E9\u05DC\u05D5\u05DD `some code here`\nhello `\u05E9\u05DC\u05D5\u05DD`");
  EXPECT_EQ(style_of(hebrew, "\u05E9").base_writing_direction, WritingDirection::RightToLeft);
  EXPECT_EQ(style_of(hebrew, "hello").base_writing_direction, WritingDirection::LeftToRight);
}

TEST(MarkdownPage, StyleSheetAndTablePattern) {
  std::string css = _PAGE_CSS(13, _LIGHT);
  for (const char* line :
       {"body { font-family: -apple-system; font-size: 13px; color: #1d1d1f; }",
        "h1 { font-size: 20px; }", "h2 { font-size: 17px; }", "h3, h4, h5, h6 { font-size: 14px; }",
        "code { font-family: Menlo; font-size: 11px; color: #24292f; }",
        "th { background: #f2f4f7; color: #000000; }",
        "hr { border: 0; border-top: 1px solid #d0d7de; }"})
    EXPECT_NE(css.find(line), std::string::npos) << line;

  base::Regex table{_TABLE};
  EXPECT_TRUE(table.contains("intro\n  | a | b |\n|---|:---:|\n| 1 | 2 |"));
  EXPECT_TRUE(table.contains("| a | b |\n--- | ---"));
  EXPECT_FALSE(table.contains("| a | b |\n| -- | -- |"));
  EXPECT_FALSE(table.contains("a | b\n|---|---|"));
}

TEST(PageText, RedrawsItsWholeVisibleRectangleOnEveryScroll) {
  auto scroll = platform::ScrollView::make({0, 0, 300, 100});
  auto page = _PageText::make();
  page->set_frame({0, 0, 300, 1000});
  scroll->set_document_view(page);
  EXPECT_TRUE(scroll->content_view()->posts_bounds_changed_notifications);
  scroll->content_view()->scroll_to_point({0, 250});
  ASSERT_EQ(page->sim_needs_display().size(), 1u);
  EXPECT_EQ(page->sim_needs_display()[0], (platform::Rect{0, 250, 300, 100}));
  page->sim_displayed();
  page->remove_from_superview();
  scroll->content_view()->scroll_to_point({0, 10});
  EXPECT_EQ(page->sim_needs_display().size(), 1u) << "still observed while it lives";
}

TEST(HeaderCell, FillRulesAndTitleBand) {
  _HeaderCell cell;
  cell.title = "Name";
  platform::GraphicsContext context;
  cell.draw_with_frame({10, 0, 100, 24}, context);
  using platform::DrawnShape;
  const auto& shapes = context.shapes();
  ASSERT_EQ(shapes.size(), 4u);
  platform::Color fill{24 / 255.0, 28 / 255.0, 52 / 255.0, 1}, rule{44 / 255.0, 48 / 255.0, 80 / 255.0, 1};
  EXPECT_EQ(shapes[0].rect, (platform::Rect{10, 0, 100, 24}));
  EXPECT_EQ(shapes[0].color, fill);
  EXPECT_EQ(shapes[1].rect, (platform::Rect{10, 23, 100, 1}));
  EXPECT_EQ(shapes[2].rect, (platform::Rect{109, 5, 1, 14}));
  EXPECT_EQ(shapes[2].color, rule);
  EXPECT_EQ(shapes[3].kind, DrawnShape::Text);
  EXPECT_EQ(shapes[3].rect, (platform::Rect{10, 4.5, 100, 15}));
}

}  // namespace
}  // namespace ui
