#include "core/reports.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/files.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/day_counts.h"
#include "core/debug_log.h"
#include "core/permission_report.h"
#include "core/settings.h"
#include "core/usage.h"
#include "testing/fake_backend.h"
#include "testing/fixtures/temp_home.h"

namespace core {
namespace {

class ReportsTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    clock = std::make_shared<base::TestClock>(1'750'000'000.0);
    base::set_clock(clock);
    drop_caches();
  }
  void TearDown() override {
    base::set_clock(nullptr);
    drop_caches();
  }
  std::string day(int back) { return base::local_day_key(now() - back * 86'400.0); }
  double now() { return clock->time(); }
  void write(const std::filesystem::path& p, const base::Json& j) {
    base::files::write_atomic(p, j.dump());
  }

  std::shared_ptr<base::TestClock> clock;
};

TEST_F(ReportsTest, TimeReportComparesTheLastDaysWithTheDaysBefore) {
  write(TIME_PATH(), {{day(0), {{"Mail", 3600}, {"Safari", 5400}}},
                      {day(6), {{"Mail", 1800}}},
                      {day(7), {{"Mail", 7200}, {"Xcode", 360}}},
                      {day(13), {{"Slack", 720}}},
                      {day(14), {{"Old", 99999}}}});
  base::Json meetings = base::Json::array(
      {{{"start", 1000}, {"end", 4600}, {"free", false}, {"declined", false}, {"allDay", false}},
       {{"start", 0}, {"end", 86400}, {"allDay", true}},
       {{"start", 0}, {"end", 600}, {"declined", true}},
       {{"start", 0}, {"end", 600}, {"free", true}},
       {{"start", 900}, {"end", 100}}});
  EXPECT_EQ(time_report(7, meetings),
            "In front of the Mac: **3.0h** in the last 7 days, 2.3h the days before.\n"
            "| App | Last 7 days | 7 days before |\n"
            "|---|---:|---:|\n"
            "| Mail | 1.5h | 2.0h |\n"
            "| Safari | 1.5h | 0.0h |\n"
            "| Meetings (calendar) | 1.0h | |");
}

TEST_F(ReportsTest, TimeReportWithNothingRecentIsOneSentence) {
  write(TIME_PATH(), {{day(10), {{"Mail", 100}}}});
  EXPECT_EQ(time_report(7), "No time kept yet: Orvessa counts the app in front as you work.");
  base::files::write_atomic(TIME_PATH(), "not json");
  EXPECT_EQ(time_report(7), "No time kept yet: Orvessa counts the app in front as you work.");
}

TEST_F(ReportsTest, StatsLinesShowCountedKindsAndTheTimeSaved) {
  write(STATS_PATH(), {{day(0), {{"spelling", 1000}, {"completion_shown", 5}}},
                       {day(6), {{"layout", 10}}},
                       {day(8), {{"spelling", 500}, {"mystery", 3}}}});
  write(USAGE_PATH(), {{day(0), {{"m", {1200, 34}}}}, {day(9), {{"m", {1000000, 1}}}}});
  EXPECT_EQ(stats_lines(7),
            (std::vector<std::string>{
                "## What Orvessa did for you",
                "About **1.1 hours** saved in the last 7 days, **1.7 hours** since " + day(8) + ".",
                "",
                "| | Last 7 days | Ever |",
                "|---|---:|---:|",
                "| Spelling fixes | 1,000 | 1,500 |",
                "| Hebrew/English layout fixes | 10 | 10 |",
                "| Word completions offered | 5 | 5 |",
                "| Tokens in | 1,200 | 1,001,200 |",
                "| Tokens out | 34 | 35 |",
                ""}));
}

TEST_F(ReportsTest, StatsLinesOfANewUserCountMinutesSinceToday) {
  write(STATS_PATH(), {{day(0), {{"calc", 5}}}});
  auto lines = stats_lines(7);
  EXPECT_EQ(lines.at(1), "About **1 min** saved in the last 7 days, **1 min** since " + day(0) + ".");
  EXPECT_EQ(lines.at(5), "| Sums and conversions | 5 | 5 |");
}

TEST_F(ReportsTest, HealthReportGathersToolsRepliesTokensAndRatings) {
  double t = now();
  auto line = [&](base::Json j) { return base::dump(j, {}) + "\n"; };
  std::string trace_text =
      line({{"ts", t - 100}, {"tool", "getWeather"}, {"ms", 1000}, {"error", nullptr}}) +
      line({{"ts", t - 90}, {"tool", "getWeather"}, {"ms", 3000}, {"error", "HTTP 500 | upstream"}}) +
      line({{"ts", t - 80}, {"tool", "findPlace"}, {"ms", 200}, {"error", nullptr}}) +
      line({{"ts", t - 70}, {"tool", "findPlace"}, {"ms", 400}, {"error", ""}}) +
      line({{"ts", t - 60}, {"tool", "findPlace"}, {"ms", 600}}) +
      line({{"ts", t - 8 * 86400}, {"tool", "old"}, {"ms", 1}}) +
      line({{"ts", t - 50}, {"chat", "1"}, {"model", "claude-opus-5"}, {"ms", 2000}, {"error", nullptr}}) +
      line({{"ts", t - 40}, {"model", "gpt-5-mini"}, {"ms", 1500}, {"error", "timeout"}}) +
      line({{"ts", t - 30}, {"model", "claude-opus-5"}, {"ms", 4000}}) + "cut off {\n" +
      line({{"ts", t - 10}, {"tool", "afterwards"}, {"ms", 1}});
  base::files::write_atomic(TRACE_PATH(), trace_text);
  base::files::write_atomic(FEEDBACK_PATH(),
                            "{\"good\": true}\n{\"good\": false, \"chat\": \"x\"}\n\n{\"good\": true}\n");
  write(USAGE_PATH(), {{day(1), {{"m", {1000, 234}}}}, {day(0), {{"m", {10, 5}}, {"n", {1, 1}}}}});
  bool same_month = day(1).substr(0, 7) == day(0).substr(0, 7);
  ASSERT_TRUE(same_month);
  EXPECT_EQ(health_report(7),
            "## What Orvessa did for you\n"
            "About **0 min** saved in the last 7 days, **0 min** since " + day(0) + ".\n"
            "\n"
            "| | Last 7 days | Ever |\n"
            "|---|---:|---:|\n"
            "| Tokens in | 1,011 | 1,011 |\n"
            "| Tokens out | 240 | 240 |\n"
            "\n"
            "## Where your time went\n"
            "No time kept yet: Orvessa counts the app in front as you work.\n"
            "\n"
            "## Tools, last 7 days\n"
            "| Tool | Calls | Failed | Typical | Last error |\n"
            "|---|---:|---:|---:|---|\n"
            "| getWeather | 2 | 1 | 3.0s | HTTP 500 / upstream |\n"
            "| findPlace | 3 | 0 | 0.4s |  |\n"
            "\n"
            "## Chat replies\n"
            "- claude-opus-5: 2 replies, 0 failed, typically 4.0s, slowest tenth 4.0s\n"
            "- gpt-5-mini: 1 replies, 1 failed, typically 1.5s, slowest tenth 1.5s\n"
            "\n"
            "## Tokens, last 7 days\n"
            "- " + day(1) + ": m 1,234 (1,000 in, 234 out)\n"
            "- " + day(0) + ": m 15 (10 in, 5 out), n 2 (1 in, 1 out)\n"
            "- This month: 1,251, no cap (Settings \u2192 AI)\n"
            "\n"
            "## Ratings: 2 \U0001F44D, 1 \U0001F44E");
}

TEST_F(ReportsTest, HealthReportWithoutFilesAndWithACapAndBadFeedback) {
  base::files::write_atomic(FEEDBACK_PATH(), "{\"good\": true}\nnot json\n");
  save_config({{"monthly_token_cap", 2000000}});
  std::string report = health_report(7);
  EXPECT_NE(report.find("|---|---:|---:|---:|---|\n\n## Chat replies\n\n## Tokens"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("- This month: 0 of a 2,000,000 cap\n"), std::string::npos) << report;
  EXPECT_NE(report.find("## Ratings: 0 \U0001F44D, 0 \U0001F44E"), std::string::npos) << report;
}

TEST_F(ReportsTest, ErrorsAreCutToEightyCharacters) {
  std::string error = std::string(70, 'x') + "שגיאה ארוכה | מאוד";
  base::files::write_atomic(
      TRACE_PATH(), base::dump({{"ts", now()}, {"tool", "t"}, {"ms", 50}, {"error", error}}, {}) + "\n");
  std::string cut = base::text::replace_all(base::text::slice(error, 0, 80), "|", "/");
  EXPECT_NE(health_report(7).find("| t | 1 | 1 | 0.1s | " + cut + " |\n"), std::string::npos);
}

TEST(WithCommas, GroupsThousands) {
  EXPECT_EQ(with_commas(0), "0");
  EXPECT_EQ(with_commas(999), "999");
  EXPECT_EQ(with_commas(1234), "1,234");
  EXPECT_EQ(with_commas(1234567), "1,234,567");
  EXPECT_EQ(with_commas(-1000), "-1,000");
}

class PermissionsTest : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    fake = std::make_shared<testing::FakeBackend>();
    set_backend(fake);
    forget_granted();
  }
  void TearDown() override {
    set_backend(nullptr);
    ReportsTest::TearDown();
  }
  std::shared_ptr<testing::FakeBackend> fake;
};

TEST_F(PermissionsTest, OneLinePerPermissionSortedWithoutCaseThenTheHint) {
  fake->answer(Op::permissions,
               TextMap{{"Accessibility", "denied"},
                       {"Screen Recording", "allowed"},
                       {"Notifications",
                        "off: System Settings \u2192 Notifications \u2192 Orvessa \u2192 Allow "
                        "notifications"},
                       {"The helper (vimbry)", "failed: timed out"},
                       {"Browser history", "blocked for Arc, Brave"},
                       {"Apple Intelligence", "unavailable: device not eligible"},
                       {"calendar", "not asked"}});
  EXPECT_EQ(
      permission_lines(),
      (std::vector<std::string>{
          "[\u274C](kelbrin-permission:Accessibility?denied) **Accessibility**\n",
          "\u2B1C **Apple Intelligence**: Apple's on-device model (unavailable: device not "
          "eligible)\n",
          "\u2B1C **Browser history**: Chrome, Arc, Brave and Edge pages, bookmarks, downloads "
          "(blocked for Arc, Brave)\n",
          "[\u2B1C](kelbrin-permission:calendar?not%20asked) **calendar**: some tools\n",
          "[\u2B1C](kelbrin-permission:Notifications?off%3A%20System%20Settings%20%E2%86%92%20"
          "Notifications%20%E2%86%92%20Orvessa%20%E2%86%92%20Allow%20notifications) "
          "**Notifications**: nudges, reminders and tasks' answers\n",
          "[\u2705](kelbrin-permission:Screen%20Recording?allowed) **Screen Recording**: Select "
          "Text from Screen, the chat seeing your screen\n",
          "[\u2B1C](kelbrin-permission:The%20helper%20%28vimbry%29?failed%3A%20timed%20out) "
          "**The helper (vimbry)**: some tools (failed: timed out)\n",
          "Click a box to turn it on, or to turn it off in System Settings: macOS lets no app "
          "turn one off itself. Accessibility is the one Orvessa needs; the rest are optional, "
          "each asked the first time a feature needs it."}));
}

TEST_F(PermissionsTest, TheLinkKeepsOnlyTheSafeCharacters) {
  EXPECT_EQ(permission_quote("a-Z_0.9~/ ?&=%ש"), "a-Z_0.9~/%20%3F%26%3D%25%D7%A9");
}

TEST_F(PermissionsTest, GrantedAsksTheBackEndAtMostEveryTenMinutes) {
  fake->answer(Op::permissions, TextMap{{"Calendar", "allowed"}, {"Contacts", "not asked"}});
  EXPECT_TRUE(granted("Calendar"));
  EXPECT_FALSE(granted("Contacts"));
  EXPECT_FALSE(granted("Photos"));
  EXPECT_EQ(fake->count("permissions"), 1);
  fake->answer(Op::permissions, TextMap{{"Calendar", "denied"}});
  clock->advance(600);
  EXPECT_TRUE(granted("Calendar"));
  clock->advance(1);
  EXPECT_FALSE(granted("Calendar"));
  EXPECT_EQ(fake->count("permissions"), 2);
  fake->answer(Op::permissions, TextMap{{"Calendar", "allowed"}});
  forget_granted();
  EXPECT_TRUE(granted("Calendar"));
  fake->lack(Op::permissions);
  forget_granted();
  EXPECT_FALSE(granted("Calendar"));  // no permission counts as given
}

}  // namespace
}  // namespace core
