#include "agent/tool_topics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "agent/cards.h"
#include "build_paths.h"
#include "testing/tool_names.h"
#include "testing/vimbry_run.h"

namespace agent {
namespace {

using testing::tool_names;

std::set<std::string> topic_tool_names() {
  std::set<std::string> named;
  for (const auto& [topic, tools] : TOOL_TOPICS()) named.insert(tools.begin(), tools.end());
  return named;
}

TEST(ToolTopics, TenTopicsInOrderEachToolUnderOne) {
  std::vector<std::string> topics;
  std::size_t tools = 0;
  for (const auto& [topic, named] : TOOL_TOPICS()) {
    topics.push_back(topic);
    tools += named.size();
  }
  EXPECT_EQ(topics, (std::vector<std::string>{"memory", "web", "browser", "files", "notes", "places",
                                              "calendar", "communication", "computer", "tasks"}));
  EXPECT_EQ(topic_tool_names().size(), tools) << "a tool under two topics";
  const auto& browser = TOOL_TOPICS()[2].second;
  ASSERT_EQ(browser.size(), 3 + BROWSER_TOOLS().size());
  EXPECT_EQ(std::vector<std::string>(browser.begin() + 3, browser.end()), tool_names(BROWSER_TOOLS()));
}

TEST(ToolTopics, EveryCatalogueToolIsAlwaysSentOrUnderATopicButTheLiveMeeting) {
  std::vector<ToolSpec> catalogue = {MEMORY_TOOL(),        PROMISES_TOOL(),  THREADS_TOOL(), PERSON_TOOL(),
                                     NOTIFICATIONS_TOOL(), REMEMBER_TOOL(),  LEARN_TOOL(),   FORGET_TOOL(),
                                     PAST_CHATS_TOOL(),    CATCH_UP_TOOL(),  DAY_TOOL(),     TIME_TOOL(),
                                     FEED_TOOL(),          TOP_POSTS_TOOL(), TABS_TOOL(),    HISTORY_TOOL(),
                                     CALLS_TOOL(),         ASK_TOOL(),       CARDS_TOOL(),   PLAN_TOOL(),
                                     RUN_PYTHON_TOOL(),    DOC_TOOL()};
  for (const auto* group : {&READ_LATER_TOOLS(), &SCREEN_TOOLS(), &INBOX_TOOLS(), &MEETING_TOOLS(),
                            &TASK_TOOLS(), &GOAL_TOOLS(), &ACTION_TOOLS(), &CONTROL_TOOLS(), &TARGET_TOOLS(),
                            &PAGE_TOOLS(), &BROWSER_TOOLS(), &WORKFLOW_TOOLS()})
    catalogue.insert(catalogue.end(), group->begin(), group->end());
  const std::set<std::string> named = topic_tool_names();
  for (const std::string& name : tool_names(catalogue)) {
    const bool always = std::find(ALWAYS_TOOLS.begin(), ALWAYS_TOOLS.end(), name) != ALWAYS_TOOLS.end();
    EXPECT_NE(always, named.count(name) == 1) << name;
  }
  EXPECT_EQ(named.count(LIVE_MEETING_TOOL()["name"]), 0u);
}

TEST(ToolTopics, EveryToolTheHelperListsFallsUnderATopic) {
  const auto listed = ::testing::listedToolParameters(VIMBRY_BINARY);
  ASSERT_FALSE(listed.empty());
  const std::set<std::string> named = topic_tool_names();
  for (const auto& [name, parameters] : listed) EXPECT_EQ(named.count(name), 1u) << name;
}

TEST(Held, AlwaysToolsAndToolsOfNoTopicAreSentTheRestHeldByTopicInFirstToolOrder) {
  std::vector<ToolSpec> tools;
  for (const char* name :
       {"askUser", "getWeather", "findPromises", "kiwi__search_flights", "liveMeeting", "myDay",
        "trivago__find", "useSkill", "kiwi__book", "showCards", "searchMyMessages", "findPlace"})
    tools.push_back(_tool(name, "A tool."));
  const auto [sent, held] = _held(tools);
  EXPECT_EQ(tool_names(sent), (std::vector<std::string>{"askUser", "liveMeeting", "useSkill", "showCards",
                                                   "searchMyMessages"}));
  std::vector<std::pair<std::string, std::vector<std::string>>> topics;
  for (const auto& [topic, specs] : held) topics.emplace_back(topic, tool_names(specs));
  EXPECT_EQ(topics, (std::vector<std::pair<std::string, std::vector<std::string>>>{
                        {"places", {"getWeather", "findPlace"}},
                        {"memory", {"findPromises", "myDay"}},
                        {"kiwi", {"kiwi__search_flights", "kiwi__book"}},
                        {"trivago", {"trivago__find"}},
                    }));
  EXPECT_EQ(sent[0], tools[0]) << "the specs themselves pass through";
}

TEST(Held, NothingGivenNothingHeld) {
  const auto [sent, held] = _held({});
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(held.empty());
}

}  // namespace
}  // namespace agent
