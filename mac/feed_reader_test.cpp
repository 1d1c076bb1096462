// The feed reader on LinkedIn- and X-shaped pages served from loopback into the real Chromium
// behind the simulated Chrome.
#include "mac/feed_reader.h"

#include <sys/stat.h>

#include <ctime>
#include <limits>

#include "base/clock.h"
#include "base/files.h"
#include "core/chat_data.h"
#include "mac/browser_control.h"
#include "mac/user_browser_fixture.h"
#include "platform/system/system_programs.h"

namespace mac::testing {
namespace {

using base::Json;

struct LinkedInPost {
  int id;
  std::string age = "3h";
  std::string likes = "";
  std::string comments = "";
  std::string reposts = "";
  std::string text = "";
};

std::string linkedin_post(const LinkedInPost& post) {
  const std::string words = post.text.empty() ? "Post number " + std::to_string(post.id) : post.text;
  return "<div data-urn=\"urn:li:activity:" + std::to_string(post.id) +
         "\" style=\"height: 220px\"><div>Author " + std::to_string(post.id) + "</div><div>" + post.age +
         " \u2022 Edited</div><div>" + words + "</div><div></div><div></div>" +
         "<button aria-label=\"Reaction button state: no reaction\">" + post.likes + "</button>" +
         "<button aria-label=\"Comment on the post\">" + post.comments + "</button>" +
         "<button aria-label=\"Repost the post\">" + post.reposts + "</button></div>";
}

// A feed page showing the first posts, which shows ten more once it has been scrolled further
// (a timer looks, as a background tab draws no frames to send scroll events from).
std::string linkedin_page(const std::vector<LinkedInPost>& posts, std::size_t first) {
  std::string shown, later = "[";
  for (std::size_t i = 0; i < posts.size(); ++i) {
    if (i < first) shown += linkedin_post(posts[i]);
    else later += Json(linkedin_post(posts[i])).dump() + ",";
  }
  later += "]";
  return "<!doctype html><html><head><meta charset=\"utf-8\"><title>Feed</title></head><body><main id=\"feed\">" +
         shown + "</main><script>const later = " + later +
         ";\nlet seen = 0;\nsetInterval(() => { if (scrollY <= seen) return; seen = scrollY; "
         "for (const html of later.splice(0, 10)) "
         "document.getElementById('feed').insertAdjacentHTML('beforeend', html); }, 100);</script></body></html>";
}

std::vector<LinkedInPost> numbered(int from, int to) {
  std::vector<LinkedInPost> posts;
  for (int i = from; i <= to; ++i) posts.push_back({i});
  return posts;
}

std::string x_post(int id, const std::string& when, const std::string& counts) {
  return "<article data-testid=\"tweet\"><div>Someone</div><a href=\"/someone/status/" + std::to_string(id) +
         "\"><time datetime=\"" + when + "\">then</time></a><div>Tweet " + std::to_string(id) +
         "</div><div role=\"group\" aria-label=\"" + counts + "\"></div></article>";
}

std::string x_page(const std::string& articles) {
  return "<!doctype html><html><head><title>Home</title></head><body><main>" + articles + "</main></body></html>";
}

class FeedReader : public UserBrowserTest {
 protected:
  void SetUp() override {
    UserBrowserTest::SetUp();
    if (IsSkipped()) return;
    detail::_forget_feeds();
    set_feed_origin("linkedin", url(""));
    set_feed_origin("x", url(""));
    launch_browser(CHROME_NAME);
  }
  void TearDown() override {
    detail::_forget_feeds();
    UserBrowserTest::TearDown();
  }
  static Json history() {
    auto text = base::files::read(base::files::expand("~/.kelbrin_feed.json"));
    return text ? Json::parse(*text) : Json::object();
  }
  static int runs_named(const std::string& name) {
    int count = 0;
    for (const auto& argv : platform::sim::program_runs("osascript"))
      if (argv.size() > 1 && argv[1].starts_with("-- chrome " + name + "\n")) ++count;
    return count;
  }
};

TEST_F(FeedReader, CountsAreReadAsShown) {
  serve("/feed/", linkedin_page({{1, "3h", "1,139", "2.5K", "3M"}, {2, "1d", "", "7 comments", "12"}}, 2));
  const std::string read = read_feed("linkedin", 2);
  EXPECT_TRUE(read.starts_with("New in the LinkedIn feed since the last read. " + std::string(FEED_LINKS) + "\n\n[1] "))
      << read;
  const Json kept = history()["linkedin"];
  const Json first = kept[url("/feed/update/urn:li:activity:1/")];
  EXPECT_EQ(first["likes"], 1139);
  EXPECT_EQ(first["comments"], 2500);
  EXPECT_EQ(first["reposts"], 3000000);
  const Json second = kept[url("/feed/update/urn:li:activity:2/")];
  EXPECT_EQ(second["likes"], 0) << "no number shown";
  EXPECT_EQ(second["comments"], 7);
  EXPECT_NE(read.find("\n1139 likes \u00b7 3000000 reposts \u00b7 2500 comments \u00b7 posted "), std::string::npos) << read;
  EXPECT_NE(read.find("\n" + url("/feed/update/urn:li:activity:1/")), std::string::npos);
  EXPECT_EQ(read_feed("facebook"), "No feed facebook: linkedin or x.");
}

TEST_F(FeedReader, ASecondReadGivesOnlyNewPosts) {
  server_->answers("/feed/", {{.body = linkedin_page(numbered(1, 3), 3), .contentType = "text/html"},
                              {.body = linkedin_page(numbered(1, 3), 3), .contentType = "text/html"},
                              {.body = linkedin_page(numbered(1, 5), 5), .contentType = "text/html"}});
  EXPECT_NE(read_feed("linkedin", 3).find("[3] "), std::string::npos);
  EXPECT_EQ(read_feed("linkedin", 3), "No new posts in the LinkedIn feed since the last read.");
  const std::string third = read_feed("linkedin", 5);
  EXPECT_NE(third.find("[1] Author 4"), std::string::npos) << third;
  EXPECT_NE(third.find("[2] Author 5"), std::string::npos) << third;
  EXPECT_EQ(third.find("[3] "), std::string::npos) << third;
  EXPECT_EQ(runs_named("feed new tab"), 1) << "the feed's tab is reloaded, not made again";
}

TEST_F(FeedReader, PostsLeftOverComeFirstNextTime) {
  serve("/feed/", linkedin_page(numbered(1, 30), 30));
  const std::string first = read_feed("linkedin", 20);
  EXPECT_TRUE(first.starts_with("New in the LinkedIn feed since the last read (10 more, for another read). "))
      << first.substr(0, 200);
  const std::string next = read_feed("linkedin", 20);
  EXPECT_TRUE(next.starts_with("New in the LinkedIn feed since the last read. ")) << next.substr(0, 200);
  EXPECT_NE(next.find("[1] Author 21"), std::string::npos);
  EXPECT_NE(next.find("[10] Author 30"), std::string::npos);
}

TEST_F(FeedReader, PostsScrolledIntoThePageAreCollected) {
  serve("/feed/", linkedin_page(numbered(1, 30), 10));
  const std::string read = read_feed("linkedin", 25);
  EXPECT_NE(read.find("[25] Author 25"), std::string::npos) << read.substr(0, 300);
}

TEST_F(FeedReader, AFirstTimeReadIsKept) {
  server_->answers("/feed/", {{.body = linkedin_page({{1, "3h"}}, 1), .contentType = "text/html"},
                              {.body = linkedin_page({{1, "4h"}}, 1), .contentType = "text/html"}});
  read_feed("linkedin", 1);
  const std::string key = url("/feed/update/urn:li:activity:1/");
  const Json at = history()["linkedin"][key]["at"];
  ASSERT_TRUE(at.is_string());
  read_feed("linkedin", 1);
  EXPECT_EQ(history()["linkedin"][key]["at"], at) << "an age drifts between reads";
}

TEST_F(FeedReader, ASignedOutFeedIsShownToTheUser) {
  server_->answer("/feed/", {.redirect = "/login"});
  serve("/login", "<!doctype html><title>Sign in</title><p>Sign in</p>");
  EXPECT_EQ(read_feed("linkedin"),
            "Not signed in to LinkedIn: it is open in Chrome now for the user to sign in. Tell them, and "
            "to ask again once they have.");
  auto front = page_tab();
  ASSERT_TRUE(front);
  EXPECT_EQ(detail::_js(*front, "location.pathname"), "/login");
  EXPECT_EQ(platform::browsers::sim::activations(CHROME_NAME), 1);
}

TEST_F(FeedReader, AProfileBringsItsWindowForwardForTheNewTab) {
  platform::sim::reset_workspace();
  launch_chrome_with_menus(true);
  const pid_t user_app = platform::sim::launch({0, "TextEdit", "com.apple.TextEdit", ""});
  platform::workspace::activate(user_app);
  serve("/feed/", linkedin_page(numbered(1, 2), 2));
  EXPECT_NE(read_feed("linkedin", 2, "Home").find("[2] Author 2"), std::string::npos);
  EXPECT_EQ(platform::ax::sim::titled(menus, "Home")->performed, std::vector<std::string>{"AXPress"});
  EXPECT_TRUE(platform::ax::sim::titled(menus, "Work")->performed.empty());
  EXPECT_EQ(platform::workspace::frontmost_application()->pid, user_app) << "the user's application is in front again";
}

TEST_F(FeedReader, RefusedScriptsGiveTheTextForTheModel) {
  serve("/feed/", linkedin_page(numbered(1, 2), 2));
  platform::browsers::sim::set_allow_javascript(CHROME_NAME, false);
  EXPECT_EQ(read_feed("linkedin"), core::CHROME_JS_OFF);
}

TEST_F(FeedReader, TheWatcherLeavesAClosedTabAndAQuitChromeAlone) {
  serve("/feed/", linkedin_page(numbered(1, 2), 2));
  read_feed("linkedin", 2);
  const int reads = runs_named("feed read");
  detail::_watch_pass();
  EXPECT_GT(runs_named("feed read"), reads) << "an open tab is read again";

  {
    platform::browsers::Browser chrome(CHROME_NAME);
    for (auto& window : chrome.windows())
      for (auto& tab : window.tabs)
        if (tab.url.ends_with("/feed/")) {
          chrome.close(window, tab.id);
          break;
        }
  }
  const int after_close = runs_named("feed read");
  detail::_watch_pass();
  EXPECT_EQ(runs_named("feed read"), after_close);
  EXPECT_EQ(runs_named("feed new tab"), 1) << "no tab is made again";

  platform::sim::reset_workspace();
  const auto runs = platform::sim::program_runs("osascript").size();
  detail::_watch_pass();
  EXPECT_EQ(platform::sim::program_runs("osascript").size(), runs) << "Chrome is never started";
}

TEST_F(FeedReader, TopPostsRankTheKeptPostsOfTheLastDays) {
  const std::time_t hour_ago = static_cast<std::time_t>(base::clock().time()) - 3600;
  std::tm utc{};
  gmtime_r(&hour_ago, &utc);
  char recent[32];
  std::strftime(recent, sizeof recent, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
  serve("/home", x_page(x_post(1, "2020-01-01T10:00:00.000Z", "500 likes")));
  EXPECT_EQ(top_posts("x"),
            "No X posts of the last 7 days kept yet: Orvessa keeps those it reads, every 15 minutes while its "
            "Chrome tab is open.");
  serve("/home", x_page(x_post(2, recent, "12 replies, 5 reposts, 30 likes, 3 bookmarks, 1,000 views") +
                        x_post(3, recent, "1 reply, 2.5K likes")));
  const std::string top = top_posts("x", 7, 1);
  EXPECT_TRUE(top.starts_with("The top X posts of the last 7 days, by likes + reposts + comments, of the 2 "
                              "Orvessa has read (counts as last seen). " + std::string(FEED_LINKS) + "\n\n[1] "))
      << top;
  EXPECT_NE(top.find("Tweet 3\n2500 likes \u00b7 0 reposts \u00b7 1 comments"), std::string::npos) << top;
  EXPECT_EQ(top.find("Tweet 2"), std::string::npos);
  EXPECT_EQ(history()["x"][url("/someone/status/2")]["comments"], 12);
}

// Counts past a whole number's range, from the page (digits that read as 1e23, or as Infinity,
// which the script's JSON gives as null) or from an edited history (1e300, negative), are held
// to 0 and the largest whole number, and a score that would pass the largest stays there.
TEST_F(FeedReader, CountsOutOfRangeSaturate) {
  const std::time_t hour_ago = static_cast<std::time_t>(base::clock().time()) - 3600;
  std::tm utc{};
  gmtime_r(&hour_ago, &utc);
  char recent[32];
  std::strftime(recent, sizeof recent, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
  const auto post = [&](const std::string& text, Json counts) {
    counts["text"] = text;
    counts["link"] = "";
    counts["at"] = recent;
    return counts;
  };
  const long long near_max = 9'000'000'000'000'000'000LL;
  const Json old{{"Huge", post("Huge", {{"likes", 1e300}})},
                 {"Twice near the top", post("Twice near the top", {{"likes", near_max}, {"reposts", near_max}})},
                 {"Ten", post("Ten", {{"likes", 10}})},
                 {"Negative", post("Negative", {{"likes", -5}, {"comments", 3}})},
                 {"Words", post("Words", {{"likes", "many"}, {"comments", 2}})}};
  base::files::write_atomic(base::files::expand("~/.kelbrin_feed.json"), base::dump(Json{{"x", old}}), 0600);
  serve("/home", x_page(x_post(1, recent, "99999999999999999999999 likes, 1" + std::string(400, '0') + " reposts")));

  const std::string top = top_posts("x", 7, 10);
  const std::string largest = std::to_string(std::numeric_limits<long long>::max());
  const auto at = [&](const std::string& shown) {
    const std::size_t found = top.find(shown);
    EXPECT_NE(found, std::string::npos) << shown << " in " << top;
    return found;
  };
  const std::size_t ten = at("Ten\n10 likes \u00b7 0 reposts \u00b7 0 comments");
  // The three at the top tie, so keep the history's order among them.
  for (const std::string& topmost : {"Tweet 1\n" + largest + " likes \u00b7 0 reposts \u00b7 0 comments",
                                     "Huge\n" + largest + " likes \u00b7 0 reposts \u00b7 0 comments",
                                     std::string("Twice near the top\n9000000000000000000 likes \u00b7 "
                                                 "9000000000000000000 reposts \u00b7 0 comments")})
    EXPECT_LT(at(topmost), ten) << topmost << " in " << top;
  const std::size_t negative = at("Negative\n0 likes \u00b7 0 reposts \u00b7 3 comments");
  const std::size_t words = at("Words\n0 likes \u00b7 0 reposts \u00b7 2 comments");
  EXPECT_LT(ten, negative) << top;
  EXPECT_LT(negative, words) << top;
}

TEST_F(FeedReader, TheHistoryKeepsTheLatestPostsPrivately) {
  Json old = Json::object();
  for (int i = 0; i < 2000; ++i)
    old["old" + std::to_string(i)] = {{"text", "old"}, {"link", ""}, {"likes", 0}, {"comments", 0},
                                      {"reposts", 0}, {"at", "2025-01-01T00:00:" + std::string(i % 60 < 10 ? "0" : "") + std::to_string(i % 60) + ".000Z"}};
  old["undated"] = {{"text", "undated"}, {"at", nullptr}};
  base::files::write_atomic(base::files::expand("~/.kelbrin_feed.json"), base::dump(Json{{"linkedin", old}}), 0644);
  serve("/feed/", linkedin_page({{1, "3h", "", "", "", "\u05e9\u05dc\u05d5\u05dd world"}}, 1));
  read_feed("linkedin", 1);
  const Json kept = history()["linkedin"];
  EXPECT_EQ(kept.size(), 2000u);
  EXPECT_FALSE(kept.contains("undated")) << "a post without a time goes first";
  EXPECT_TRUE(kept.contains(url("/feed/update/urn:li:activity:1/")));
  auto text = base::files::read(base::files::expand("~/.kelbrin_feed.json"));
  EXPECT_NE(text->find("\u05e9\u05dc\u05d5\u05dd world"), std::string::npos) << "non-ASCII kept as it is";
  EXPECT_EQ(base::files::mode_of(base::files::expand("~/.kelbrin_feed.json")), 0600);
}

TEST_F(FeedReader, AnUnreadableHistoryIsSetAsideNotOverwritten) {
  const auto file = base::files::expand("~/.kelbrin_feed.json");
  base::files::write_atomic(file, "{\"linkedin\": {", 0600);
  serve("/feed/", linkedin_page(numbered(1, 1), 1));
  read_feed("linkedin", 1);
  std::vector<std::string> aside;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
    if (entry.path().filename().string().starts_with(".kelbrin_feed.json.bad"))
      aside.push_back(*base::files::read(entry.path()));
  EXPECT_EQ(aside, std::vector<std::string>{"{\"linkedin\": {"});
  EXPECT_EQ(history()["linkedin"].size(), 1u);
}

TEST_F(FeedReader, APostIsShownWithWhatItHas) {
  EXPECT_EQ(_shown(2, {{"text", "Only words"}, {"link", ""}, {"likes", 0}, {"at", nullptr}}), "[2] Only words");
  EXPECT_EQ(_key({{"text", std::string(250, 'a')}, {"link", nullptr}}), std::string(200, 'a'));
  EXPECT_EQ(_key({{"text", "t"}, {"link", "https://x.com/a/status/1"}}), "https://x.com/a/status/1");
}

}  // namespace
}  // namespace mac::testing
