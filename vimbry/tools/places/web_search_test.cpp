#include "vimbry/tools/places/web_search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/files.h"
#include "vimbry/tools/places/test_web.h"

namespace vimbry::places {
namespace {

using ::testing::HasSubstr;

// One DuckDuckGo result as the results page writes it.
std::string resultMarkup(const std::string& href, const std::string& title, const std::string& snippet) {
  return R"(<div class="result"><h2><a rel="nofollow" class="result__a" href=")" + href + R"(">)" + title +
         R"(</a></h2><a class="result__snippet" href=")" + href + R"(">)" + snippet + "</a></div>\n";
}

std::string resultsPage(int count) {
  std::string page = "<html><body>";
  for (int i = 1; i <= count; ++i) {
    page += resultMarkup("https://r" + std::to_string(i) + ".example/", "Title <b>" + std::to_string(i) + "</b>",
                         "About " + std::to_string(i));
  }
  return page + "</body></html>";
}

class SearchWebTest : public WebToolsTest {
 protected:
  std::string searched(const std::string& query) { return called(*tool, {{"query", query}}); }
  void key(const char* value) { setenv("TAVILY_API_KEY", value, 1); }
  std::shared_ptr<Tool> tool = makeSearchWeb();
};

TEST_F(SearchWebTest, WithoutAKeyOnlyTheResultsPageIsAsked) {
  web.answer("/ddg/html/", {.body = resultsPage(1), .contentType = "text/html"});
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    if (value) key(value);
    EXPECT_EQ(searched("rain in Haifa"), "Title 1\nhttps://r1.example/\nAbout 1");
  }
  EXPECT_TRUE(requestsTo("/tavily/search").empty());
  const auto page = requestsTo("/ddg/html/").back();
  EXPECT_EQ(page.param("q"), "rain in Haifa");
  EXPECT_EQ(page.param("kl"), "wt-wt");
  EXPECT_EQ(page.header("User-Agent"), browserAgent);
  EXPECT_TRUE(fetched);
}

TEST_F(SearchWebTest, TavilyGivesTheAnswerAndEachResultAsBlocks) {
  key("tvly-secret-1");
  const std::string longContent(1000, 'c');
  web.answer("/tavily/search", {.body = base::dump(base::Json{
                                    {"answer", "It rains."},
                                    {"results",
                                     {{{"title", "Forecast"}, {"url", "https://w.example/"}, {"content", "Wet."}},
                                      {{"title", "No address"}, {"content", longContent}}}}})});
  EXPECT_EQ(searched("rain \"Haifa\""), "It rains.\n\nForecast\nhttps://w.example/\nWet.\n\nNo address\n\n" +
                                             std::string(300, 'c'));
  const auto request = requestsTo("/tavily/search").back();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.header("Authorization"), "Bearer tvly-secret-1");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(base::parse_json(request.body),
            base::Json({{"query", "rain \"Haifa\""}, {"max_results", 5}, {"include_answer", true}}));
  EXPECT_TRUE(requestsTo("/ddg/html/").empty());

  // A result cut in the middle of what a reader sees as one character keeps it whole.
  std::string flags;
  for (int i = 0; i < 301; ++i) flags += "🇮🇱";
  web.answer("/tavily/search", {.body = base::dump(base::Json{{"results", {{{"content", flags}}}}})});
  EXPECT_EQ(base::text::grapheme_count(searched("flags")), 2u + 300u);
}

TEST_F(SearchWebTest, ATavilyAnswerWithNothingOrNoJsonIsEmptyAndFinal) {
  key("k");
  for (const char* body : {"{}", R"({"answer": 7, "results": [{"title": "x"}, 3]})", "<html>busy</html>", "[1]"}) {
    web.answer("/tavily/search", {.body = body});
    EXPECT_EQ(searched("q"), "") << body;
  }
  EXPECT_TRUE(requestsTo("/ddg/html/").empty());
}

TEST_F(SearchWebTest, AFailingTavilyFallsToTheResultsPage) {
  key("k");
  web.answer("/ddg/html/", {.body = resultsPage(1), .contentType = "text/html"});
  web.answer("/tavily/search", {.status = 500, .body = "{}"});
  EXPECT_EQ(searched("q"), "Title 1\nhttps://r1.example/\nAbout 1");
  tavilyTimeLimit = 0.2;
  web.answer("/tavily/search", {.body = R"({"answer": "late"})", .delay = 5});
  EXPECT_EQ(searched("q"), "Title 1\nhttps://r1.example/\nAbout 1");
  EXPECT_EQ(requestsTo("/ddg/html/").size(), 2u);

  web.answer("/ddg/html/", {.status = 503});
  const std::string failed = searched("q");
  EXPECT_EQ(failed, "Failed: HTTP 503");
}

TEST_F(SearchWebTest, TheResultsPageGivesFiveBlocksAtMost) {
  web.answer("/ddg/html/", {.body = resultsPage(8), .contentType = "text/html"});
  std::string said = searched("q");
  EXPECT_EQ(base::text::split(said, "\n\n").size(), 5u);
  EXPECT_THAT(said, ::testing::EndsWith("Title 5\nhttps://r5.example/\nAbout 5"));

  web.answer("/ddg/html/", {.body = "<html>nothing</html>", .contentType = "text/html"});
  EXPECT_EQ(searched("q"), "No results.");
  inHebrew = true;
  EXPECT_EQ(searched("גשם"), "No results.");
  EXPECT_EQ(requestsTo("/ddg/html/").back().param("kl"), "il-he");
}

TEST_F(SearchWebTest, PiecesKeepTheirPlaceWhenAPatternFindsNothing) {
  std::string page = R"(<a class="result__a" href="https://a.example/">Ben &amp;#39; &amp;&#39;s
   &eacute;t&eacute;
</a><a class="result__snippet" x>A &quot;quote&quot; &lt;b&gt;
over lines</a>)";
  page += R"(<a class="result__a" >No address or snippet)";
  web.answer("/ddg/html/", {.body = page + "\xff", .contentType = "text/html"});
  EXPECT_EQ(searched("q"), "Ben &#39; &'s\n   &eacute;t&eacute;\nhttps://a.example/\nA \"quote\" <b>\nover lines"
                           "\n\n\n\n");
}

TEST(SearchWebHelpers, MatchedAndPlain) {
  EXPECT_EQ(SearchWeb::matched("a(.)c", "xa\ncx"), "\n");
  EXPECT_EQ(SearchWeb::matched("a.c", "abc"), "") << "no group";
  EXPECT_EQ(SearchWeb::matched("(", "abc"), "") << "no pattern";
  EXPECT_EQ(SearchWeb::matched("z(.)", "abc"), "");
  EXPECT_EQ(SearchWeb::plain("  <b>Tom</b> &amp;amp; &#x27;Jerry&#39;&nbsp;\n"), "Tom &amp; 'Jerry'");
  EXPECT_EQ(entitiesDecoded("&amp;lt; &lt;&amp;gt;&gt; &amp;quot;"), "&lt; <&gt;> &quot;");
}

class WikipediaTest : public WebToolsTest {
 protected:
  std::string read(const std::string& topic) { return called(*tool, {{"topic", topic}}); }
  void article(const std::string& path, const std::string& extract, const std::string& thumbnail = "") {
    base::Json page = {{"pageid", 7}, {"title", "Haifa"}, {"extract", extract}};
    if (!thumbnail.empty()) page["thumbnail"] = {{"source", thumbnail}, {"width", 640}};
    web.answer(path, {.body = base::dump(base::Json{{"query", {{"pages", {{"7", page}}}}}})});
  }
  std::shared_ptr<Tool> tool = makeWikipedia();
};

TEST_F(WikipediaTest, TheLanguageFollowsTheMessageOrTheTopicsLetters) {
  struct Case {
    const char* topic;
    bool hebrewMessage;
    const char* path;
  };
  article("/wiki-en/w/api.php", "A city.");
  article("/wiki-he/w/api.php", "עיר.");
  for (const Case& c : {Case{"Haifa", false, "/wiki-en/w/api.php"}, Case{"חיפה", false, "/wiki-he/w/api.php"},
                        Case{"Haifa", true, "/wiki-he/w/api.php"}, Case{"Haifa 2026 ב", false, "/wiki-he/w/api.php"}}) {
    inHebrew = c.hebrewMessage;
    read(c.topic);
    EXPECT_EQ(web.requests().back().path, c.path) << c.topic;
  }
  const auto request = web.requests().back();
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"action", "query"}, {"generator", "search"}, {"gsrsearch", "Haifa 2026 ב"}, {"gsrlimit", "1"},
           {"prop", "extracts|pageimages"}, {"exintro", "1"}, {"explaintext", "1"}, {"pithumbsize", "640"},
           {"format", "json"}}) {
    EXPECT_EQ(request.param(name), value) << name;
  }
  EXPECT_EQ(request.header("User-Agent"), "Orvessa");
}

TEST_F(WikipediaTest, TheOpeningIsCutAt1500WithNoMark) {
  std::string extract;
  for (int i = 0; i < 1000; ++i) extract += "אב🇮🇱ד";
  article("/wiki-en/w/api.php", extract);
  std::string said = read("Haifa");
  EXPECT_TRUE(said.starts_with("Haifa\n")) << said;
  EXPECT_EQ(base::text::grapheme_count(said), 6u + 1500u);
  EXPECT_EQ(said.substr(6), base::text::grapheme_prefix(extract, 1500));
  EXPECT_TRUE(pictures.get().empty());
}

TEST_F(WikipediaTest, AThumbnailThatDownloadsIsShownAndNoted) {
  article("/wiki-en/w/api.php", "A city.", web.url("/img/haifa.png"));
  web.answer("/img/haifa.png", {.body = "PNG bytes", .contentType = "image/png"});
  EXPECT_EQ(read("Haifa"), "Haifa\nA city.\n(Its photo is shown to the user under your reply.)");
  ASSERT_EQ(pictures.get().size(), 1u);
  EXPECT_THAT(pictures.get()[0], ::testing::EndsWith(".png"));
  EXPECT_EQ(base::files::read(pictures.get()[0].substr(7)), std::optional<std::string>("PNG bytes"));

  inHebrew = true;
  article("/wiki-he/w/api.php", "עיר.", web.url("/img/haifa.png"));
  EXPECT_EQ(read("Haifa"), "Haifa\nעיר.\n(התמונה שלו מוצגת למשתמש מתחת לתשובה.)");
}

TEST_F(WikipediaTest, APictureThatFailsIsLeftOutSilently) {
  article("/wiki-en/w/api.php", "A city.", web.url("/img/gone.jpg"));
  EXPECT_EQ(read("Haifa"), "Haifa\nA city.");
  EXPECT_TRUE(pictures.get().empty());
}

TEST_F(WikipediaTest, NoArticleOrAFailedFetch) {
  for (const char* body : {R"({"batchcomplete": ""})", R"({"query": {"pages": {}}})", R"({"query": {"pages": [1]}})",
                           "not json"}) {
    web.answer("/wiki-en/w/api.php", {.body = body});
    EXPECT_EQ(read("Qwzx"), "No article.") << body;
  }
  inHebrew = true;
  web.answer("/wiki-he/w/api.php", {.body = "{}"});
  EXPECT_EQ(read("Qwzx"), "No article.");
  web.answer("/wiki-he/w/api.php", {.status = 500});
  EXPECT_EQ(read("Qwzx"), "Failed: HTTP 500");
}

}  // namespace
}  // namespace vimbry::places
