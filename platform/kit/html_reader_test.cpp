#include "platform/kit/html_reader.h"

#include <gtest/gtest.h>

#include "base/base64.h"
#include "platform/kit/image.h"
#include "platform/kit/test_attributed_string.h"

namespace platform {
namespace {

ParagraphStyle style_of(const AttributedString& s, std::string_view text) {
  return s.paragraph_style_at(index_of(s, text));
}

// The text each page gives, in the shape the clean-ups of drawn Markdown expect.
TEST(HtmlReader, ShapesOfThePlatformsReader) {
  struct Case {
    const char* name;
    std::string html;
    std::string text;
  } cases[] = {
      {"nested lists", "<ul><li>one<ul><li>inner</li></ul></li><li>two</li></ul>",
       "\t\u2022\tone\n\t\u25E6\tinner\n\t\u2022\ttwo\n"},
      {"numbered list from its start", "<ol start=\"3\"><li><p>a</p></li><li>b</li></ol>",
       "\t3\ta\n\t4\tb\n"},
      {"task box keeps the bullet",
       "<ul><li style=\"list-style-type: none\">\u2610 buy</li></ul>", "\t\u2022\t\u2610 buy\n"},
      {"table cells are paragraphs",
       "<table><tr><th>A</th><th>B</th></tr><tr><td>1</td><td></td></tr></table>",
       "A\nB\n1\n\n"},
      {"code keeps its lines", "<pre><code>x = 1\n\n  y</code></pre>", "x = 1\n\n  y\n"},
      {"heading and body", "<h1>Title</h1><p>body</p>", "Title\nbody\n"},
      {"link", "<p>see <a href=\"https://a.example\">here</a>.</p>", "see here.\n"},
      {"white space collapses", "<p>  a \n  b  </p>\n<p>c</p>", "a b\nc\n"},
      {"line break", "<p>a<br>b</p>", "a\u2028b\n"},
      {"broken markup", "<p><b>bold<i>both</p>after", "boldboth\nafter\n"},
      {"remote picture left out", "<p>x<img src=\"https://example.com/a.png\">y</p>", "xy\n"},
      {"script and style left out",
       "<style>p{color:red}</style><script>alert(1)</script><p>t</p>", "t\n"},
      {"entities", "<p>a &amp; b &lt;c&gt;</p>", "a & b <c>\n"},
      {"invalid bytes replaced", "<p>a\xff</p>", "a\uFFFD\n"},
      {"empty page", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(html::read(c.html).string(), c.text) << c.name;
}

TEST(HtmlReader, ListsAreInTheParagraphStyle) {
  auto s = html::read("<ol><li>first<ul><li>inner</li></ul></li></ol><p>after</p>");
  auto outer = style_of(s, "first");
  ASSERT_EQ(outer.text_lists.size(), 1u);
  EXPECT_EQ(outer.text_lists[0].marker_format, "{decimal}");
  auto inner = style_of(s, "inner");
  ASSERT_EQ(inner.text_lists.size(), 2u);
  EXPECT_EQ(inner.text_lists[1].marker_format, "{disc}");
  EXPECT_GT(inner.head_indent, outer.head_indent);
  EXPECT_TRUE(style_of(s, "after").text_lists.empty());
}

TEST(HtmlReader, TablesBecomeTextTableBlocks) {
  auto s = html::read(
      "<style>th, td { border: 1px solid #3a3f60; padding: 4px 10px }"
      " th { background: #262a46 }</style>"
      "<table><thead><tr><th>Name</th><th>Age</th></tr></thead>"
      "<tbody><tr><td>Dana</td><td>7</td></tr></tbody></table>");
  auto head = style_of(s, "Name"), cell = style_of(s, "7");
  ASSERT_EQ(head.text_blocks.size(), 1u);
  ASSERT_EQ(cell.text_blocks.size(), 1u);
  const TextBlock& h = *head.text_blocks[0];
  const TextBlock& c = *cell.text_blocks[0];
  ASSERT_TRUE(h.table);
  EXPECT_EQ(h.table, c.table);
  EXPECT_EQ(h.table->columns, 2);
  EXPECT_EQ((std::pair{h.row, h.column}), (std::pair{0L, 0L}));
  EXPECT_EQ((std::pair{c.row, c.column}), (std::pair{1L, 1L}));
  EXPECT_EQ(h.background, (Color{0x26 / 255.0, 0x2a / 255.0, 0x46 / 255.0, 1}));
  EXPECT_EQ(c.border, (Edges{1, 1, 1, 1}));
  EXPECT_EQ(c.border_color, (Color{0x3a / 255.0, 0x3f / 255.0, 0x60 / 255.0, 1}));
  EXPECT_EQ(c.padding, (Edges{4, 10, 4, 10}));
  EXPECT_TRUE(attributes_of(s, "Name").font->bold());
  EXPECT_FALSE(attributes_of(s, "Dana").font->bold());
}

TEST(HtmlReader, FontsFromElementsStyleSheetsAndStyleAttributes) {
  auto s = html::read(
      "<style>body { font-family: -apple-system; font-size: 17px }"
      " code { font-family: Menlo; font-size: 15px; color: #aac8ff }"
      " p { margin: 0 0 8px } .ignored { color: red } h2 { margin: 12px 0 6px }</style>"
      "<h2>Head</h2><p>plain <code>mono</code> <em>slanted</em> <strong>heavy</strong></p>"
      "<p style=\"color: rgb(255, 0, 0); text-align: right; direction: rtl; line-height: 1.5\">"
      "red<span style=\"font-weight: 600; background-color: #00f\">span</span></p>"
      "<pre>block</pre>");
  EXPECT_EQ(attributes_of(s, "plain").font, (Font{17, "regular", ""}));
  const auto& mono = attributes_of(s, "mono");
  EXPECT_EQ(mono.font, (Font{15, "regular", "Menlo", false, true}));
  EXPECT_EQ(mono.foreground, (Color{0xaa / 255.0, 0xc8 / 255.0, 1, 1}));
  EXPECT_TRUE(attributes_of(s, "slanted").font->italic);
  EXPECT_EQ(attributes_of(s, "heavy").font->weight, "bold");
  const auto& head = attributes_of(s, "Head");
  EXPECT_GT(head.font->size, 17);
  EXPECT_TRUE(head.font->bold());
  EXPECT_EQ(style_of(s, "Head").paragraph_spacing_before, 12);
  EXPECT_EQ(style_of(s, "Head").paragraph_spacing, 6);
  EXPECT_EQ(style_of(s, "plain").paragraph_spacing, 8);

  EXPECT_EQ(attributes_of(s, "red").foreground, (Color{1, 0, 0, 1}));
  auto red = style_of(s, "red");
  EXPECT_EQ(red.alignment, TextAlignment::Right);
  EXPECT_EQ(red.base_writing_direction, WritingDirection::RightToLeft);
  EXPECT_EQ(red.line_height_multiple, 1.5);
  EXPECT_EQ(attributes_of(s, "span").font->weight, "semibold");
  EXPECT_EQ(attributes_of(s, "span").background, (Color{0, 0, 1, 1}));
  EXPECT_TRUE(attributes_of(s, "block").font->fixed_pitch);
}

TEST(HtmlReader, LinksAndPicturesOnlyFromThePageItself) {
  Bitmap dot(2, 3);
  std::string png = dot.png();
  auto s = html::read("<p><a href=\"https://example.com/x\">go</a> <img src=\"data:image/png;base64," +
                      base::base64(png) + "\"><img src=\"file:///etc/passwd\"></p>");
  EXPECT_EQ(attributes_of(s, "go").link, "https://example.com/x");
  EXPECT_EQ(attributes_of(s, "go").underline, 1);
  EXPECT_EQ(s.string(), "go \uFFFC\n");
  const auto& picture = s.attributes_at(3);
  ASSERT_TRUE(picture.attachment && picture.attachment->image);
  EXPECT_EQ(picture.attachment->contents, png);
}

// Any application's clipboard data arrives here: the reader gives what it could read.
TEST(HtmlReader, HostilePagesEndWithWhatWasRead) {
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "<div><b>";
  deep += "deep";
  EXPECT_EQ(html::read(deep).string(), "deep\n");

  std::string lists;
  for (int i = 0; i < 5000; ++i) lists += "<ul><li>x";
  EXPECT_NO_THROW(html::read(lists));

  std::string wide = "<p>" + std::string(9u << 20, 'a') + "</p>";
  EXPECT_EQ(html::read(wide).length(), long(8u << 20) - 3 + 1);

  auto css = html::read("<style>p { font-size: 1e308px; margin: x y z w v; color: #12 }"
                        " @media print { p { color: red } } p {</style><p style=\"font-size:-4px;"
                        "line-height:\">t</p><table><td>loose cell");
  EXPECT_EQ(css.string(), "t\nloose cell\n");
  EXPECT_LE(attributes_of(css, "t").font->size, 1000);
}

}  // namespace
}  // namespace platform
