#include "base/url.h"

#include <gtest/gtest.h>

namespace base::url {
namespace {

TEST(Url, ParsesAbsoluteUrlsOnly) {
  auto p = parse("HTTPS://Example.com/a/b.png?x=1#f");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->scheme, "https");
  EXPECT_EQ(p->path, "/a/b.png");
  EXPECT_EQ(p->query, "x=1");
  for (const char* text : {"", "no scheme", "example.com/a", "http://exa mple.com/", "http://"}) {
    EXPECT_FALSE(parse(text)) << text;
  }
  EXPECT_TRUE(parse("file:///etc/passwd"));  // parsing is not fetching: schemes are the caller's
}

TEST(Url, QueryPairsReplaceTheQuery) {
  EXPECT_EQ(with_query("https://x.org/s?old=1#top", {{"q", "a b&c"}, {"n", "שלום"}}),
            std::string("https://x.org/s?q=a%20b%26c&n=%d7%a9%d7%9c%d7%95%d7%9d#top"));
  EXPECT_EQ(with_query("not a url", {{"q", "x"}}), std::nullopt);
}

TEST(Url, ARedirectTargetResolvesAgainstThePage) {
  struct Case {
    const char* reference;
    const char* absolute;
  };
  for (const Case& c : {Case{"/b?x=1", "https://news.example/b?x=1"}, Case{"c", "https://news.example/a/c"},
                        Case{"//other.example/d", "https://other.example/d"},
                        Case{"http://127.0.0.1:8/", "http://127.0.0.1:8/"}, Case{"file:///etc/passwd", "file:///etc/passwd"}}) {
    EXPECT_EQ(url::resolved("https://news.example/a/b", c.reference), c.absolute) << c.reference;
  }
  EXPECT_EQ(url::resolved("not a url", "/b"), std::nullopt);
}

TEST(Url, PathExtensionOfTheLastSegment) {
  struct {
    const char* path;
    const char* extension;
  } cases[] = {{"/a/b.png", "png"}, {"/a/b", ""},         {"/", ""},     {"", ""},
               {"/a.d/b", ""},       {"/a/b.tar.gz", "gz"}, {"/a/b.d/", "d"}, {"/.hidden", ""}};
  for (const auto& c : cases) EXPECT_EQ(path_extension(c.path), c.extension) << c.path;
}

TEST(Url, FileUrlEncodesWhatAPathCannotHold) {
  EXPECT_EQ(file_url("/tmp/a b/kelbrin-1.png"), "file:///tmp/a%20b/kelbrin-1.png");
  EXPECT_EQ(file_url("/tmp/ש?#"), "file:///tmp/%D7%A9%3F%23");
}

TEST(Url, PercentEscapesDecodeAndAStrayPercentStays) {
  EXPECT_EQ(percent_decoded("/Users/dana/My%20Notes%2Fa.txt"), "/Users/dana/My Notes/a.txt");
  EXPECT_EQ(percent_decoded("%D7%A9%D7%9C%D7%95%D7%9D"), "שלום");
  EXPECT_EQ(percent_decoded("100% sure %4"), "100% sure %4");
  EXPECT_EQ(percent_decoded("%zz%"), "%zz%");
}

}  // namespace
}  // namespace base::url

