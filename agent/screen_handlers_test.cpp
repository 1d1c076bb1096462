#include "agent/screen_handlers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent/chat_tools_fixture.h"
#include "agent/feed_handler.h"
#include "core/chat_data.h"
#include "core/settings.h"
#include "platform/system/system_programs.h"
#include "testing/eventually.h"

namespace agent {
namespace {

using base::Json;
using core::Op;
using ::testing::HasSubstr;

const std::string BLOCKED_NOTE =
    "\n(Orvessa is kept out of some browsers' data: blocked for Arc, by a security agent such as Nordvale or "
    "macOS's Privacy & Security. searchMyMessages has pages kept as they were visited.)";

class ScreenTools : public ChatTools {
 protected:
  void SetUp() override {
    ChatTools::SetUp();
    detail::_forget_feeds();
  }
  void TearDown() override {
    detail::_forget_feeds();
    ChatTools::TearDown();
  }
  void history(core::Texts lines, const std::string& access = "allowed") {
    fake->script<core::Texts(const std::string&, const int&, const int&, const std::string&)>(
        Op::browser_history, [lines, access](const std::string&, const int&, const int&, const std::string&) {
          core::save_config({{"browser_history", access}});
          return lines;
        });
  }
};

TEST_F(ScreenTools, TheScreenIsReadAsTextOrSeenAsAPicture) {
  fake->answer(Op::read_screen, std::string("## Mail — Inbox\nHello"));
  EXPECT_EQ(call("readScreen"), "## Mail — Inbox\nHello");
  EXPECT_TRUE(facts().fetched);
  EXPECT_EQ(said.back(), "Reading your screen…");

  TurnTools tools(false, {});
  add_local_handlers(tools, turn);
  fake->answer(Op::look_at_screen, std::optional<std::string>("\x89PNG-bytes"));
  const ToolResult seen = (*tools.handler("lookAtScreen"))(Json::object(), {});
  EXPECT_EQ(seen.text, "The screenshot.");
  EXPECT_EQ(seen.png, std::optional<std::string>("\x89PNG-bytes"));

  turn->hebrew = true;
  fake->answer(Op::look_at_screen, std::optional<std::string>());
  EXPECT_EQ(call("lookAtScreen"),
            "No screenshot: Screen Recording is off, which the user may leave so. Use readScreen for the text.");
  EXPECT_EQ(said.back(), "מסתכל על המסך…");
}

TEST_F(ScreenTools, TabsAreListedUpToOneHundredAndFifty) {
  EXPECT_EQ(call("openTabs"), "No tabs open in Chrome or Safari.");
  core::Texts tabs;
  for (int i = 1; i <= 400; ++i) tabs.push_back("Google Chrome · Tab " + std::to_string(i) + " · https://x.test/" + std::to_string(i));
  fake->answer(Op::open_tabs, tabs);
  const std::string listed = call("openTabs");
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 149);
  EXPECT_TRUE(listed.ends_with("Tab 150 · https://x.test/150"));
  EXPECT_EQ(said.back(), "Looking at your tabs…");
  EXPECT_FALSE(facts().fetched);
}

TEST_F(ScreenTools, HistoryKindAndDaysAreHeldToWhatTheBrowsersKeep) {
  history({"Mon 15 Jun 2025 10:00 · Recipes · https://food.test"});
  EXPECT_EQ(call("browserHistory", {{"kind", " History "}, {"days", 365}, {"search", " soup "}}),
            "Mon 15 Jun 2025 10:00 · Recipes · https://food.test");
  call("browserHistory", {{"kind", "Downloads"}});
  call("browserHistory");
  const std::vector<Json> reads = fake->calls_of("browser_history");
  EXPECT_EQ(reads[0], Json::parse(R"(["soup", 90, 60, "visits"])"));
  EXPECT_EQ(reads[1], Json::parse(R"(["", 7, 60, "downloads"])"));
  EXPECT_EQ(reads[2], Json::parse(R"(["", 7, 60, "visits"])"));
  EXPECT_EQ(said.front(), "Reading your browser…");
}

TEST_F(ScreenTools, NothingFoundIsSaidWithTheNoteOfBrowsersKeptOut) {
  history({}, "blocked for Arc");
  EXPECT_EQ(call("browserHistory", {{"search", "zanzibar"}}), "Nothing like that in the browsers Orvessa can read." + BLOCKED_NOTE);
  history({"Mon 15 Jun 2025 10:00 · Recipes · https://food.test"}, "blocked for Arc");
  EXPECT_EQ(call("browserHistory"), "Mon 15 Jun 2025 10:00 · Recipes · https://food.test" + BLOCKED_NOTE);
  history({});
  EXPECT_EQ(call("browserHistory", {{"search", "zanzibar"}}), "Nothing like that in the browsers Orvessa can read.");
}

TEST_F(ScreenTools, PagesTheMemoryKeptStandInForAnEmptyHistory) {
  keep_row("Browser", "Google Chrome", "", "visited", "Zanzibar travel guide\nhttps://travel.test/zanzibar", NOW - 2 * DAY);
  keep_row("WhatsApp", "Dana", "Dana", "received", "zanzibar was lovely", NOW - DAY);
  history({}, "blocked for Arc");
  EXPECT_EQ(call("browserHistory", {{"search", "zanzibar"}}),
            "Not in the browsers' history now; kept by Orvessa as they were visited:\n"
            "[Fri 13 Jun 15:06] Zanzibar travel guide https://travel.test/zanzibar")
      << "the memory keeps a row's text on one line";
  turn->typed = "that zanzibar page";
  EXPECT_THAT(call("browserHistory"), HasSubstr("[Fri 13 Jun 15:06] Zanzibar travel guide")) << "the message's words";
}

TEST_F(ScreenTools, SafarisHistoryOffersFullDiskAccess) {
  history({});
  answering({false});
  turn->typed = "what did I read in Safari yesterday?";
  call("browserHistory");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].details,
            "Reading Safari's history needs it. System Settings opens on Full Disk Access: turn Orvessa on there.");
  clock_->advance(2 * DAY);
  turn->typed = "what did I read yesterday?";
  call("browserHistory", {{"search", "safari"}});
  EXPECT_EQ(asked.size(), 1u) << "the arguments do not count";
}

// ---- Feeds

TEST_F(ScreenTools, TwitterIsTheXFeedAndASecondReadWithinTenMinutesIsKept) {
  fake->answer(Op::read_feed, std::string("3 new posts"));
  EXPECT_EQ(call("readFeed", {{"site", " Twitter "}}), "3 new posts");
  EXPECT_EQ(said.back(), "Reading your X feed…");
  EXPECT_EQ(fake->calls_of("read_feed").back(), Json::parse(R"(["x", 20, ""])"));
  EXPECT_TRUE(facts().fetched);

  clock_->advance(FEED_FOR - 1);
  EXPECT_EQ(call("readFeed", {{"site", "x"}}), "3 new posts");
  EXPECT_EQ(fake->count("read_feed"), 1);
  EXPECT_EQ(call("readFeed", {{"site", "x"}, {"count", 5}}), "3 new posts");
  EXPECT_EQ(fake->count("read_feed"), 2) << "another count is another read";
  clock_->advance(1);
  call("readFeed", {{"site", "x"}});
  EXPECT_EQ(fake->count("read_feed"), 3) << "ten minutes on";

  fake->answer(Op::top_posts, std::string("Top: a post"));
  EXPECT_EQ(call("topPosts", {{"site", "linkedin"}}), "Top: a post");
  EXPECT_EQ(fake->calls_of("top_posts").back(), Json::parse(R"(["linkedin", 7, 10, ""])"));
  turn->hebrew = true;
  call("topPosts", {{"site", "mastodon"}, {"days", 3}});
  EXPECT_EQ(said.back(), "קורא את הפיד שלך ב-mastodon…");
}

TEST_F(ScreenTools, AFeedThatFailedIsReadAgain) {
  fake->answer(Op::read_feed, std::string("  Could not read the feed in Chrome."));
  call("readFeed", {{"site", "linkedin"}});
  call("readFeed", {{"site", "linkedin"}});
  EXPECT_EQ(fake->count("read_feed"), 2);
}

TEST_F(ScreenTools, TheProfileIsAskedOnceWhenChromeHasSeveral) {
  fake->answer(Op::read_feed, std::string("posts"));
  fake->answer(Op::chrome_profiles, core::Combos{{"Work", "Work (w@x.com)"}});
  answering({std::string("Home")});
  call("readFeed", {{"site", "x"}});
  EXPECT_TRUE(asked.empty()) << "one profile";
  EXPECT_EQ(fake->calls_of("read_feed").back(), Json::parse(R"(["x", 20, ""])"));

  fake->answer(Op::chrome_profiles, core::Combos{{"Work", "Work (w@x.com)"}, {"Home", "Home"}});
  call("readFeed", {{"site", "x"}, {"count", 3}});
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Which Chrome profile is signed in to X?");
  EXPECT_EQ(asked[0].details, "Asked once: Orvessa remembers it.");
  EXPECT_EQ(asked[0].choices, (std::vector<std::string>{"Work", "Home"}));
  EXPECT_EQ(fake->calls_of("read_feed").back(), Json::parse(R"(["x", 3, "Home"])"));
  EXPECT_EQ(core::load_config()["feed_profiles"], Json::parse(R"({"x": "Home"})"));

  call("readFeed", {{"site", "x"}, {"count", 4}});
  EXPECT_EQ(asked.size(), 1u) << "remembered";
  EXPECT_EQ(call("readFeed", {{"site", "linkedin"}}), "The user picked no Chrome profile, so the feed was not read.");
  EXPECT_EQ(fake->count("read_feed"), 3);
}

TEST_F(ScreenTools, ChromeRefusingScriptsIsOfferedAndElseBroughtForward) {
  const std::string off(core::CHROME_JS_OFF);
  fake->answer(Op::read_feed, off);
  answering({false});
  EXPECT_EQ(call("readFeed", {{"site", "x"}}), off);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Let Orvessa read pages in Chrome?");
  EXPECT_EQ(asked[0].button, "Turn on");
  EXPECT_EQ(fake->count("allow_chrome_js"), 0);
  EXPECT_TRUE(testing::eventually([] { return !platform::sim::program_runs("open").empty(); }));
  EXPECT_EQ(platform::sim::program_runs("open").back(), (std::vector<std::string>{"-a", "Google Chrome"}));

  int reads = 0;
  fake->script<std::string(const std::string&, const int&, const std::string&)>(
      Op::read_feed, [&](const std::string&, const int&, const std::string&) {
        return ++reads == 1 ? off : std::string("posts at last");
      });
  fake->answer(Op::allow_chrome_js, true);
  answering({true});
  EXPECT_EQ(call("readFeed", {{"site", "x"}}), "posts at last");
  EXPECT_EQ(call("readFeed", {{"site", "x"}}), "posts at last");
  EXPECT_EQ(reads, 3) << "the read after allowing is not kept";
}

}  // namespace
}  // namespace agent
