#include "core/selection_toolbar.h"

#include <gtest/gtest.h>

#include "core/key_test_fixture.h"

namespace core::test {
namespace {

using Toolbar = KeyTest;

TEST_F(Toolbar, ADragOfMoreThanEightPointsShowsTheBar) {
  fake->click(100, 100, MouseButton::left, true);
  fake->click(104, 104, MouseButton::left, false);  // 8 points: no drag
  EXPECT_EQ(fake->count("selection_toolbar"), 0);
  wait(1);
  fake->click(100, 100, MouseButton::left, true);
  fake->click(105, 104, MouseButton::left, false);
  ASSERT_EQ(fake->count("selection_toolbar"), 1);
  EXPECT_EQ(fake->calls_of("selection_toolbar")[0],
            base::Json::parse(
                R"([105.0, 104.0, [["Orvessa","read_key"],["Translate","translate_selection"]],
                    "<function>"])"));
}

TEST_F(Toolbar, TwoReleasesCloseInTimeAndPlaceAreADoubleClick) {
  click(100, 100);
  wait(0.39);
  click(103, 102);  // 5 points away
  EXPECT_EQ(fake->count("selection_toolbar"), 1);
  wait(0.41);
  click(103, 102);  // too late
  wait(0.1);
  click(106, 102);  // 3 points from the release before it
  EXPECT_EQ(fake->count("selection_toolbar"), 2);
  wait(0.1);
  click(112, 102);  // 6 points from the release before it: too far
  EXPECT_EQ(fake->count("selection_toolbar"), 2);
}

TEST_F(Toolbar, AButtonRunsItsActionByName) {
  write_settings({{"toolbar", "all"}});
  click(100, 100);
  wait(0.1);
  click(100, 100);
  auto run = fake->callback<void(const std::string&)>(Op::selection_toolbar, 0);
  ASSERT_TRUE(run);
  run("revise_key");
  run("translate_selection");
  EXPECT_EQ(run_jobs(), (std::vector<std::string>{"revise:Revision", "revise:Translation"}));
}

TEST_F(Toolbar, AllShowsTheFiveActionsAndTheFirstThreeCommands) {
  base::Json commands = base::Json::array();
  for (const char* name : {"One", "Two", "Three", "Four", "Five"})
    commands.push_back({{"name", name}, {"prompt", "do it"}});
  write_settings({{"toolbar", "all"}, {"commands", commands}});
  Combos expected{{"Revise", "revise_key"},  {"Translate", "translate_selection"},
                  {"Summarize", "summarize_key"}, {"Ask", "ask_key"},
                  {"Reply", "reply_key"},     {"One", "command:0"},
                  {"Two", "command:1"},       {"Three", "command:2"}};
  EXPECT_EQ(toolbar_actions(), expected);
}

TEST_F(Toolbar, NoBarWhenOffPausedOrInAnOffOrEnglishApplication) {
  auto double_click = [this] {
    wait(1);
    click(100, 100);
    wait(0.1);
    click(100, 100);
  };
  write_settings({{"toolbar", "off"}});
  double_click();
  write_settings({{"toolbar", "button"}});
  control->paused = true;
  double_click();
  control->paused = false;
  for (const char* app : {"UTM", "Terminal"}) {
    fake->set_front_app(app);
    double_click();
  }
  fake->set_front_app("TextEdit");
  fake->lack(Op::selection_toolbar);
  double_click();
  EXPECT_EQ(fake->count("selection_toolbar"), 0);
  fake->restore(Op::selection_toolbar);
  double_click();
  EXPECT_EQ(fake->count("selection_toolbar"), 1);
}

}  // namespace
}  // namespace core::test
