#include "core/html_markdown.h"

#include <gtest/gtest.h>

#include "core/html_tokenizer.h"
#include "testing/hostile_text.h"

namespace core {
namespace {

struct HtmlMarkdownCase {
  const char* name;
  const char* html;
  const char* markdown;
};

class HtmlMarkdownTest : public testing::TestWithParam<HtmlMarkdownCase> {};

TEST_P(HtmlMarkdownTest, Converts) { EXPECT_EQ(html_markdown(GetParam().html), GetParam().markdown); }

const HtmlMarkdownCase kHtmlMarkdownCases[] = {
    {"BoldInParagraphThenParagraph", "<p>Hello <b>world</b></p><p>Next</p>", "Hello **world**\n\nNext"},
    {"NormalWeightWrapperBoldOnce",
     R"h(<b style="font-weight:normal;" id="docs-internal"><span style="font-weight: 700">Shared</span> doc</b>)h",
     "**Shared** doc"},
    {"EmptyBoldWritesNothing", "<p>a<b> </b>b<strong></strong></p>", "a b"},
    {"OrderedList", "<ol><li>a</li><li>b</li></ol>", "1. a\n2. b"},
    {"NestedListIndentedThreeSpaces", "<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>",
     "- a\n   - b\n- c"},
    {"ListAfterParagraphKeepsBlankLine", "<p>Intro</p><ul><li>x</li></ul><p>After</p>", "Intro\n\n- x\n\nAfter"},
    {"ScriptTextDropped", "<p>Hi<script>if (a<b) document.write('<b>x</b>')</script> there</p>", "Hi there"},
    {"HeadAndStyleDropped", "<html><head><title>T</title><style>p{}</style></head><body>Body</body></html>",
     "Body"},
    {"AmpersandReference", "<p>Fish &amp; chips</p>", "Fish & chips"},
    {"LinkWithDecodedHref", R"h(<a href="https://x.com/?a=1&amp;b=2">site</a>)h", "[site](https://x.com/?a=1&b=2)"},
    {"MailtoLink", R"h(<a href="mailto:a@b.c">mail</a>)h", "[mail](mailto:a@b.c)"},
    {"ScriptLinkIsPlainText", R"h(<a href="javascript:alert(1)">click</a>)h", "click"},
    {"RelativeLinkIsPlainText", R"h(<a href="/about">about</a>)h", "about"},
    {"HeadingThenBody", "<h2>Title</h2><p>Body</p>", "## Title\n\nBody"},
    {"PreKeepsWhiteSpace", "<p>x</p><pre>line 1\n  line 2</pre>", "x\n\n```\nline 1\n  line 2\n```"},
    {"InlineCode", "<p>Run <code>ls -l</code> now</p>", "Run `ls -l` now"},
    {"Blockquote", "<blockquote>Quoted</blockquote>", "> Quoted"},
    {"Image", R"h(<img src="https://x.com/y.png" alt="pic">)h", "![pic](https://x.com/y.png)"},
    {"ImageWithoutWebSourceDropped", R"h(<p>a<img src="data:image/png;base64,xx">b</p>)h", "ab"},
    {"ItalicTagAndStyle", R"h(<i>it</i> <em style="font-style: normal">up</em> <span style="font-style:italic">sl</span>)h",
     "*it* up *sl*"},
    {"BoldAndItalic", R"h(<span style="font-weight: bold; font-style: italic">both</span>)h", "***both***"},
    {"SpacesMoveAfterClosingMark", "<p><b>word </b>next</p>", "**word** next"},
    {"LineBreak", "<p>one<br>two</p>", "one\ntwo"},
    {"SelfClosingBreakKeepsBold", "<p><b>one<br/>two</b></p>", "**one\ntwo**"},
    {"StrayEndTagClosesAll", "<b>x</i>y", "**x**y"},
    {"WhiteSpaceCollapsed", "<p>\n  lots   of\n\tspace&nbsp;here </p>", "lots of space here"},
    {"HorizontalRule", "<p>a</p><hr><p>b</p>", "a\n\n---\n\nb"},
    {"TableRowsPerLine", "<table><tr><td>a</td> <td>b</td></tr>\n<tr><td>c</td> <td>d</td></tr></table>",
     "a b\nc d"},
    {"HebrewText", "<p dir=\"rtl\">שלום <b>עולם</b></p>", "שלום **עולם**"},
    {"CommentDropped", "<p>a<!-- <b>hidden</b> -->b</p>", "ab"},
    {"LoneLessThanIsText", "<p>a < b</p>", "a < b"},
    {"UnclosedTagAtEnd", "<p>text</p><a href=", "text"},
    {"UpperCaseTagsAndScript", "<P>a<SCRIPT>x</b></SCRIPT><B>b</B></P>", "a**b**"},
    {"Garbage", "<<>> </ <!-- unclosed", "<<>>"},
    {"InvalidUtf8Replaced", "<p>a\xFF" "b</p>", "a\xEF\xBF\xBD" "b"},
};

INSTANTIATE_TEST_SUITE_P(Cases, HtmlMarkdownTest, testing::ValuesIn(kHtmlMarkdownCases),
                         [](const testing::TestParamInfo<HtmlMarkdownCase>& info) { return info.param.name; });

// About 100 KB each; nested lists deeper than the indent bound are indented no further, so the
// answer grows with the page, not with its square.
TEST(HtmlMarkdownTest, HostilePagesGiveTextOfTheirOwnSize) {
  for (const auto& [name, html] : ::testing::hostile_html()) {
    std::string markdown;
    EXPECT_NO_THROW(markdown = html_markdown(html)) << name;
    EXPECT_LT(markdown.size(), 16 * html.size()) << name;
  }
}

TEST(HtmlUnescapeTest, DecodesReferencesAsHtmlDoes) {
  EXPECT_EQ(html_unescape("&lt;&gt;&amp;&quot;&#39;"), "<>&\"'");
  EXPECT_EQ(html_unescape("&#x1F600; &#128512;"), "😀 😀");
  EXPECT_EQ(html_unescape("&amp"), "&");                  // legacy name without ";"
  EXPECT_EQ(html_unescape("&notit;"), "¬it;");            // longest accepted name wins
  EXPECT_EQ(html_unescape("&#128;&#150;"), "€–");         // C1 numbers read as Windows-1252
  EXPECT_EQ(html_unescape("&#0;&#xD800;&#99999999999;"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(html_unescape("&#1;"), "");
  EXPECT_EQ(html_unescape("&nosuch; & ;"), "&nosuch; & ;");
  EXPECT_EQ(html_unescape("&NotEqualTilde;"), "\u2242\u0338");
}

}  // namespace
}  // namespace core
