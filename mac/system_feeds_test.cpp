// Notification banners read once each, the menu bar's Live Activities.
#include "mac/system_feeds.h"

#include <gtest/gtest.h>

#include "mac/test_desktop.h"
#include "platform/desktop/accessibility_trees.h"

namespace mac {
namespace {

namespace sim = platform::ax::sim;

class SystemFeeds : public testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    reset_notified();
  }
};

TEST_F(SystemFeeds, EachBannerIsReadOnceAndNeverOneWithoutABodyOrOfOurOwn) {
  EXPECT_TRUE(notifications().empty()) << "Notification Center is not running";
  sim::show_banners({
      {"b1", "Messages, Dana, Hi there", "Dana", "", "Hi there"},
      {"b2", "Calendar, Standup", "Standup", "", ""},
      {"b3", "Orvessa, Done, Saved", "Done", "", "Saved"},
      {"", "Mail, Bank, Statement, Your statement is ready", "Bank", "Statement",
       "Your statement is ready"},
      {"b5", "Kelbrin, Tip", "Tip", "", "Try the chat"},
  });
  auto rows = notifications();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].app, "Messages");
  EXPECT_EQ(rows[0].channel, "Dana");
  EXPECT_EQ(rows[0].sender, "Dana") << "no subtitle: the title";
  EXPECT_EQ(rows[0].direction, "received");
  EXPECT_EQ(rows[0].text, "Hi there");
  EXPECT_EQ(rows[0].context, (base::Json{{"app", "Messages"}, {"read", "notification"},
                                         {"title", "Dana"}, {"subtitle", ""}}));
  EXPECT_EQ(rows[1].app, "Mail");
  EXPECT_EQ(rows[1].sender, "Statement");
  EXPECT_TRUE(notifications().empty()) << "read already";
}

TEST_F(SystemFeeds, TheReadSetStartsOverPastAThousand) {
  std::vector<sim::Banner> banners;
  for (int i = 0; i <= NOTIFIED_KEPT; ++i)
    banners.push_back({"n" + std::to_string(i), "Messages, Dana, hi", "Dana", "", "hi"});
  sim::show_banners(banners);
  EXPECT_EQ(notifications().size(), banners.size());
  EXPECT_EQ(notifications().size(), banners.size()) << "forgotten, so read once more";
}

TEST_F(SystemFeeds, LiveActivitiesByTitleAndCompactWords) {
  EXPECT_TRUE(live_activities().empty());
  sim::show_live_activities({});
  EXPECT_TRUE(live_activities().empty()) << "the agent runs with no activity";
  sim::show_live_activities({{"Food order", "", {"Arriving", "", "12:40"}},
                             {"", "Timer", {"04:59"}}});
  EXPECT_EQ(live_activities(), (core::Texts{"Food order: Arriving 12:40", "Timer: 04:59"}));
}

}  // namespace
}  // namespace mac
