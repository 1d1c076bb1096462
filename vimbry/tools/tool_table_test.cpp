#include "vimbry/tools/tool_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "vimbry/message_reset.h"
#include "vimbry/test_stand_in_tools.h"

namespace vimbry::tools {
namespace {

std::vector<std::string> names(const Tools& tools) {
  std::vector<std::string> out;
  for (const auto& tool : tools) out.push_back(tool->name());
  return out;
}

Tools named(std::initializer_list<const char*> names) {
  Tools tools;
  for (const char* name : names) tools.push_back(std::make_shared<NamedTool>(name));
  return tools;
}

class ToolTableTest : public ::testing::Test {
 protected:
  void TearDown() override { setTools({}, {}); }
};

TEST_F(ToolTableTest, OneListFixesTheOrderWhateverOrderTheModulesCome) {
  // The reset stays registered for the rest of the test program, so it holds its own count.
  auto resets = std::make_shared<int>(0);
  makeTools({
      {"places", [] { return named({"doOnMac", "getWeather", "searchWeb"}); }},
      {"calendar", [] { return named({"sendInvite", "getEvents", "eventsJSON"}); }, [resets] { ++*resets; }},
  });
  EXPECT_EQ(names(allTools()), (std::vector<std::string>{"searchWeb", "getWeather", "getEvents", "doOnMac"}));
  EXPECT_EQ(names(hiddenTools()), (std::vector<std::string>{"eventsJSON", "sendInvite"}));
  EXPECT_EQ(toolNamed("sendInvite")->name(), "sendInvite");
  resetMessage();
  EXPECT_EQ(*resets, 1);
}

TEST_F(ToolTableTest, AToolOutsideTheListsOrMadeTwiceIsABuildFault) {
  EXPECT_THROW(makeTools({{"odd", [] { return named({"getWeather", "fetchEverything"}); }}}), std::logic_error);
  EXPECT_THROW(makeTools({{"a", [] { return named({"getQuote"}); }}, {"b", [] { return named({"getQuote"}); }}}),
               std::logic_error);
}

TEST_F(ToolTableTest, TheListsNameEachToolOnce) {
  std::set<std::string_view> seen(listedOrder.begin(), listedOrder.end());
  seen.insert(hiddenOrder.begin(), hiddenOrder.end());
  EXPECT_EQ(seen.size(), listedOrder.size() + hiddenOrder.size());
}

TEST_F(ToolTableTest, TheProgramsModulesFitTheLists) {
  makeTools(programModules());
  for (const auto& tool : allTools()) {
    EXPECT_TRUE(std::find(listedOrder.begin(), listedOrder.end(), tool->name()) != listedOrder.end());
  }
}

}  // namespace
}  // namespace vimbry::tools
