#include "core/markdown_html.h"

#include <gtest/gtest.h>

#include <set>

#include "base/regex.h"
#include "testing/hostile_text.h"

namespace core {
namespace {

struct MarkdownHtmlCase {
  const char* name;
  const char* markdown;
  const char* html;
};

class MarkdownHtmlTest : public testing::TestWithParam<MarkdownHtmlCase> {};

TEST_P(MarkdownHtmlTest, Converts) { EXPECT_EQ(markdown_html(GetParam().markdown), GetParam().html); }

const MarkdownHtmlCase kMarkdownHtmlCases[] = {
    {"LessThanEscaped", "a < b", "<p>a &lt; b</p>"},
    {"BareAddressWithoutFinalPeriod", "See https://example.com/a.",
     R"h(<p>See <a href="https://example.com/a">https://example.com/a</a>.</p>)h"},
    {"OneLineQuoteHasNoParagraph", "> quoted *text*", "<blockquote>quoted <i>text</i></blockquote>"},
    {"QuoteOfTwoParagraphs", "> a\n>\n> b", "<blockquote><p>a</p>\n<p>b</p></blockquote>"},
    {"TaskItems", "- [x] done\n- [ ] todo",
     "<ul>\n<li style=\"list-style-type: none\">☑ done</li>\n"
     "<li style=\"list-style-type: none\">☐ todo</li>\n</ul>"},
    {"TableDropsExtraCellsAndCentres", "| a | b |\n|:-:|---|\n| 1 | 2 | 3 |\n| x |",
     R"h(<table><tr><th align="center">a</th><th align="left">b</th></tr>)h"
     R"h(<tr><td align="center">1</td><td align="left">2</td></tr>)h"
     R"h(<tr><td align="center">x</td><td align="left"></td></tr></table>)h"},
    {"TableEscapedPipeAndRightAlign", "a | b\n--:|-\nx \\| y | **z**",
     R"h(<table><tr><th align="right">a</th><th align="left">b</th></tr>)h"
     R"h(<tr><td align="right">x | y</td><td align="left"><b>z</b></td></tr></table>)h"},
    {"HeadingWithClosingHashes", "## Title ##", "<h2>Title</h2>"},
    {"CodeBlockEscapedAndDedented", "  ```js\n  <b>x</b>\n    y\n  ```",
     "<pre><code>&lt;b&gt;x&lt;/b&gt;\n  y</code></pre>"},
    {"UnclosedCodeBlock", "```\na", "<pre><code>a</code></pre>"},
    {"NestedList", "- a\n  - b\n- c", "<ul>\n<li>a</li>\n<ul>\n<li>b</li>\n</ul>\n<li>c</li>\n</ul>"},
    {"TabIndentedItem", "- a\n\t- b", "<ul>\n<li>a</li>\n<ul>\n<li>b</li>\n</ul>\n</ul>"},
    {"ListKindChangeAtSameDepth", "1. a\n- b", "<ol>\n<li>a</li>\n</ol>\n<ul>\n<li>b</li>\n</ul>"},
    {"ParagraphBeforeListStays", "Intro\n1) one", "<p>Intro</p>\n<ol>\n<li>one</li>\n</ol>"},
    {"LineAfterListClosesIt", "- a\ntext", "<ul>\n<li>a</li>\n</ul>\n<p>text</p>"},
    {"ParagraphLines", "one\ntwo\n\nthree", "<p>one<br>two</p>\n<p>three</p>"},
    {"HorizontalRules", "a\n***\n- - -", "<p>a</p>\n<hr>\n<hr>"},
    {"InlineMarks", "**b** __u__ *i* _j_ ~~s~~ `c*d*`",
     "<p><b>b</b> <b>u</b> <i>i</i> <i>j</i> <s>s</s> <code>c*d*</code></p>"},
    {"LinkAndImage", "[site](https://x.com) ![alt](https://x.com/a.png)",
     R"h(<p><a href="https://x.com">site</a> <img alt="alt" src="https://x.com/a.png"></p>)h"},
    {"OwnLinkAndMail", "[Yes](kelbrin-confirm:1) [me](mailto:a@b.c)",
     R"h(<p><a href="kelbrin-confirm:1">Yes</a> <a href="mailto:a@b.c">me</a></p>)h"},
    {"AddressInsideLinkLabelNotLinkedTwice", "[see https://a.com](https://b.com)",
     R"h(<p><a href="https://b.com">see https://a.com</a></p>)h"},
    {"UnderscoresInTargetKept", "[init](https://x.com/__init__.py)",
     R"h(<p><a href="https://x.com/__init__.py">init</a></p>)h"},
    {"AmpersandInTarget", "[q](https://x.com/?a=1&b=2)", R"h(<p><a href="https://x.com/?a=1&amp;b=2">q</a></p>)h"},
    {"CalloutWithTitle", "<Tip title=\"Careful\">\n  Do it\n</Tip>", "<p><b>💡 Tip · Careful</b></p>\n<p>Do it</p>"},
    {"WarningCalloutLabel", "<Warning>\nHot\n</Warning>", "<p><b>⚠️ Warning</b></p>\n<p>Hot</p>"},
    {"ComponentTagsDropped", "<Steps>\n  <Step>\n    - one\n  </Step>\n</Steps>", "<ul>\n<li>one</li>\n</ul>"},
    {"TagOverSeveralLines", "<Card\n  title=\"Setup\"\n  icon=\"x\">\n  Body\n</Card>",
     "<p><b>Setup</b></p>\n<p>Body</p>"},
    {"CodeInsideComponentKept", "<Note>\n  ```\n  <Tag/>\n  ```\n</Note>",
     "<p><b>📝 Note</b></p>\n<pre><code>&lt;Tag/&gt;</code></pre>"},
    {"Hebrew", "# כותרת\n**שלום** עולם", "<h1>כותרת</h1>\n<p><b>שלום</b> עולם</p>"},
    {"BoldPairsWithTheNearestClosingThatTouchesText", "**a **b** c", "<p><b>a **b</b> c</p>"},
    {"ItalicPairsWithTheNearestClosingThatTouchesText", "*x *y* z*", "<p><i>x *y</i> z*</p>"},
    {"MarksInsideWordsAndAroundSpacesStay", "2*3*4 snake_case_name ~~ b ~~",
     "<p>2*3*4 snake_case_name ~~ b ~~</p>"},
    {"TableRuleOfOneCell", "a |\n---------|", "<table><tr><th align=\"left\">a</th></tr></table>"},
};

INSTANTIATE_TEST_SUITE_P(Cases, MarkdownHtmlTest, testing::ValuesIn(kMarkdownHtmlCases),
                         [](const testing::TestParamInfo<MarkdownHtmlCase>& info) { return info.param.name; });

// Model answers echo outside text: whatever the Markdown holds, the fragment may contain only
// the converter's own tags, attribute values that end where they should, and link or picture
// targets of the allowed schemes.
void ExpectInert(const std::string& html) {
  static const base::Regex kTag(R"re(<(/?)([a-zA-Z0-9]+)([^>]*)>)re");
  static const base::Regex kAttrs(R"re((?:\s+([a-z-]+)="([^"<>]*)")*)re");
  static const base::Regex kAttr(R"re(\s+([a-z-]+)="([^"<>]*)")re");
  static const base::Regex kTarget(R"re((?:https?|mailto|kelbrin-[a-z]+):)re", base::re::IGNORECASE);
  static const std::set<std::string> kTags = {"p", "br", "a", "img", "b", "i", "s", "code", "pre", "ul", "ol",
                                              "li", "hr", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote",
                                              "table", "tr", "th", "td"};
  static const std::set<std::string> kAttrNames = {"href", "src", "alt", "align", "style"};
  for (const auto& tag : kTag.find_all(html)) {
    EXPECT_TRUE(kTags.count(tag.group(2))) << tag.group() << " in " << html;
    const std::string attrs = tag.group(3);
    ASSERT_TRUE(kAttrs.fullmatch(attrs)) << tag.group() << " in " << html;
    for (const auto& attr : kAttr.find_all(attrs)) {
      EXPECT_TRUE(kAttrNames.count(attr.group(1))) << tag.group() << " in " << html;
      if (attr.group(1) == "href" || attr.group(1) == "src") {
        const std::string target = attr.group(2);
        EXPECT_TRUE(kTarget.match(target)) << tag.group() << " in " << html;
      }
    }
  }
  EXPECT_EQ(html.find("<script"), std::string::npos) << html;
}

class HostileMarkdownTest : public testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(HostileMarkdownTest, ComesOutInert) { ExpectInert(markdown_html(GetParam().second)); }

INSTANTIATE_TEST_SUITE_P(
    Inputs, HostileMarkdownTest,
    testing::Values(std::pair{"ScriptTag", "<script>alert(1)</script>"},
                    std::pair{"ImgOnerror", "<img src=x onerror=alert(1)>"},
                    std::pair{"ScriptLink", "[click](javascript:alert(1))"},
                    std::pair{"MixedCaseScriptLink", "[click](JaVaScRiPt:alert`1`)"},
                    std::pair{"DataImage", "![x](data:text/html;base64,PHNjcmlwdD4=)"},
                    std::pair{"VbscriptLinkInList", "- [a](vbscript:msgbox)"},
                    std::pair{"QuoteInLinkTarget", R"h([x](https://a.com/"onmouseover="alert(1)))h"},
                    std::pair{"QuoteInImageAlt", R"h(![a" onerror="alert(1)](https://a.com/p.png))h"},
                    std::pair{"QuoteInBareAddress", R"h(go https://a.com/"onclick="alert(1)"x now)h"},
                    std::pair{"CodeSpanInTarget", R"h([a](https://x.com/`"onclick="y`))h"},
                    std::pair{"QuoteInTableCell", "| a |\n|---|\n| [x](https://a.com/\"x=\"y) |"},
                    std::pair{"QuoteInHeadingLink", "# [t](https://a.com/\"on=\"1)"},
                    std::pair{"EntitySmuggledScheme", "[x](javascript&colon;alert(1))"}),
    [](const auto& info) { return std::string(info.param.first); });

TEST(MarkdownSafetyTest, DisallowedTargetsLeaveTheLabel) {
  EXPECT_EQ(markdown_html("[click me](javascript:alert)"), "<p>click me</p>");
  EXPECT_EQ(markdown_html("![a picture](file:///etc/passwd)"), "<p>a picture</p>");
  EXPECT_EQ(markdown_html("[about](/about)"), "<p>about</p>");
}

TEST(MarkdownSafetyTest, QuotesInAttributesAreEscaped) {
  EXPECT_EQ(markdown_html(R"h([x](https://a.com/"y))h"), R"h(<p><a href="https://a.com/&quot;y">x</a></p>)h");
  EXPECT_EQ(markdown_html(R"h(![say "hi"](https://a.com/p.png))h"),
            R"h(<p><img alt="say &quot;hi&quot;" src="https://a.com/p.png"></p>)h");
}

// About 100 KB each, made to take quadratic time; each converts without throwing into text of
// the same order of size (the benchmark shows the time).
TEST(MarkdownSafetyTest, HostileTextsConvertWithoutThrowing) {
  for (const auto& [name, text] : ::testing::hostile_markdown()) {
    std::string html;
    EXPECT_NO_THROW(html = markdown_html(text)) << name;
    EXPECT_GT(html.size(), text.size() / 2) << name;
    EXPECT_LT(html.size(), 8 * text.size()) << name;
  }
  const std::string unclosed = markdown_html(::testing::repeated("**a "));
  EXPECT_EQ(unclosed.find("<b>"), std::string::npos);
  EXPECT_EQ(markdown_html(::testing::repeated("**")), "<hr>");
}

TEST(MarkdownSafetyTest, DeeplyNestedQuotesStopNestingAndStayText) {
  std::string html = markdown_html(std::string(100000, '>') + " deep");
  std::size_t opened = 0;
  for (std::size_t at = html.find("<blockquote>"); at != std::string::npos; at = html.find("<blockquote>", at + 1)) {
    ++opened;
  }
  EXPECT_EQ(opened, 32u);
  EXPECT_NE(html.find("&gt;&gt;&gt; deep"), std::string::npos);
  EXPECT_EQ(markdown_html("> > a"), "<blockquote><blockquote>a</blockquote></blockquote>");
}

struct LooksCase {
  const char* name;
  const char* text;
  bool markdown;
};

class LooksMarkdownTest : public testing::TestWithParam<LooksCase> {};

TEST_P(LooksMarkdownTest, Decides) { EXPECT_EQ(looks_markdown(GetParam().text), GetParam().markdown); }

INSTANTIATE_TEST_SUITE_P(
    Cases, LooksMarkdownTest,
    testing::Values(LooksCase{"Prose", "Just a sentence, nothing more.", false},
                    LooksCase{"SingleListLine", "Shopping:\n- milk\nand that is all.", false},
                    LooksCase{"TwoListLines", "- milk\n- bread", true},
                    LooksCase{"TwoNumberedLines", "1. one\n2. two", true},
                    LooksCase{"Heading", "# Title", true},
                    LooksCase{"HashtagIsNoHeading", "#hashtag", false},
                    LooksCase{"Bold", "this is **important** here", true},
                    LooksCase{"LoneStars", "a * b * c", false},
                    LooksCase{"Link", "see [docs](https://x.com)", true},
                    LooksCase{"InlineCode", "run `ls`", true},
                    LooksCase{"Fence", "```\ncode\n```", true},
                    LooksCase{"Table", "a | b\n--- | ---\n1 | 2", true},
                    LooksCase{"TableWithOuterPipes", "| a | b |\n|:---|---:|", true},
                    LooksCase{"PipeOnlyAtLineStart", "|a\n---|", true},
                    LooksCase{"BlankLineBeforeRule", "a|b\n\n  ---|", true},
                    LooksCase{"RuleWithoutPipe", "a | b\n---", false},
                    LooksCase{"ShortRule", "a | b\n--|--", false},
                    LooksCase{"LongLinesOfPipesAndBlanks", "x" "||||||||||||||||||||||||||||||||\n          \n", false},
                    LooksCase{"HebrewList", "- חלב\n- לחם", true},
                    LooksCase{"HebrewProse", "שלום, מה שלומך?", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace core
