#include "base/html_escape.h"

#include <gtest/gtest.h>

namespace base::text {
namespace {

TEST(HtmlEscape, MarkupCharactersBecomeReferences) {
  EXPECT_EQ(html_escape(R"(<a href="x">Tom & Jerry's</a> שלום)"),
            "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#x27;s&lt;/a&gt; שלום");
  EXPECT_EQ(html_escape(R"(<"'&>)", false), R"(&lt;"'&amp;&gt;)");
}

}  // namespace
}  // namespace base::text
