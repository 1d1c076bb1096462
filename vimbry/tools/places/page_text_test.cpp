#include "vimbry/tools/places/page_text.h"

#include <gtest/gtest.h>

#include "base/regex.h"
#include "base/text.h"
#include "vimbry/tools/places/web_search.h"

namespace vimbry::places {
namespace {

struct Case {
  const char* html;
  const char* text;
};

TEST(PageText, TheSevenStepsInOrder) {
  for (const Case& c : {
           Case{"<html><head><title>T</title></head><body><p>One</p><p>Two</p></body></html>", "One\nTwo"},
           Case{"<p>a</p><SCRIPT type=x>\nvar s = '</p>';\n</script><p>b</p>", "a\nb"},
           Case{"x<!-- <p>hidden</p>\n -->y<style>p{}</style>z<noscript>n</noscript>", "x y z"},
           Case{"<svg><path/></SVG>text", "text"},
           Case{"<scripts>k</scripts><header>Top</header>", "kTop"},
           Case{"<p>a</p><script>var x", "a\nvar x"},
           Case{"a&amp;nbsp;b a&nbsp;&nbsp; b &lt;i&gt; &#39;q&#x27; &quot;", "a&nbsp;b a b <i> 'q' \""},
           Case{"a<br/>b<BR >c<brx>d", "a\nb\ncd"},
           Case{"<h2>T</h2><ul><li>x</li></ul><table><tr><td>1</td></tr></table>", "T\nx\n1"},
           Case{"<div>a</div>\n\n \n<div>b \t c</div>", "a\nb c"},
           Case{"   \n\t", ""},
           Case{"<script>only()</script><style>a{}</style><div><span></span></div>", ""},
           Case{"תוכן <b>עברי</b> 🇮🇱", "תוכן עברי 🇮🇱"},
       }) {
    EXPECT_EQ(pageText(c.html), c.text) << c.html;
  }
}

// The seven steps as their patterns read, each over the whole text.
std::string readAsWritten(std::string_view html) {
  std::string text = base::Regex(R"re((?is)<(script|style|noscript|svg|head)\b.*?</\1>|<!--.*?-->)re").sub(html, " ");
  text = base::Regex(R"re((?i)<(br|/p|/div|/li|/h\d|/tr)\b[^>]*>)re").sub(text, "\n");
  text = base::Regex(R"re(<[^>]+>)re").sub(text, "");
  text = base::text::strip_chars(entitiesDecoded(text), " \t\n\r");
  text = base::Regex(R"re([ \t]+)re").sub(text, " ");
  return base::Regex(R"re(\s*\n\s*)re").sub(text, "\n");
}

TEST(PageText, OpeningsThatNeverCloseGiveWhatThePatternsGive) {
  for (const char* html : {
           "<script>a<style>b</style>c</script>d", "<style>a<script>b</script>c", "<script>a<!-- b --></script>c",
           "<!-- a <script> -->b</script>c", "<!-->a-->b", "<!---->c", "<!-- never closed <p>a</p>",
           "<head>a</head></head>b", "<svg a>1</svg><svg>2", "<ScRiPt>x</sCrIpT>y", "<script>x</script >y</script>z",
           "<script\n>x</script>y", "<script>1</script><script>2", "a<script>b<script>c</script>d<script>e",
           "<noscript><script>x</script></noscript>y", "<style>x</script></style>y</script>z",
           "<head ><script>h</script></head><p>body</p><script>tail",
       }) {
    EXPECT_EQ(pageText(html), readAsWritten(html)) << html;
  }
}

}  // namespace
}  // namespace vimbry::places
