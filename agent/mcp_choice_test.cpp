#include "agent/mcp_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/apple_helper.h"
#include "base/files.h"
#include "base/json.h"
#include "build_paths.h"
#include "core/settings.h"
#include "testing/tool_names.h"
#include "testing/model_script.h"
#include "testing/fixtures/temp_home.h"

namespace agent {
namespace {

using base::Json;

using testing::tool_names;

// A remote tool with one required and one optional argument.
ToolSpec remote(const std::string& name) {
  return Json{{"name", name},
              {"description", "d"},
              {"parameters",
               {{"type", "object"},
                {"required", {"query"}},
                {"properties", {{"query", {{"type", "string"}}}, {"limit", {{"type", "integer"}}}}}}}};
}

std::vector<std::string> server_names(const std::vector<mcp::Server>& servers) {
  std::vector<std::string> out;
  for (const mcp::Server& server : servers) out.push_back(server.name);
  return out;
}

TEST(McpWords, TokensWordsAndNameWords) {
  EXPECT_EQ(word_tokens("Ask My_Server, 2 trips! שלום"),
            (std::set<std::string>{"ask", "my_server", "2", "trips", "שלום"}));
  EXPECT_EQ(word_set({"as", "bus", "trips", "is", "calendar"}),
            (std::set<std::string>{"bu", "trip", "calendar"}));
  EXPECT_EQ(name_words("searchFlights_byCity"), (std::vector<std::string>{"search", "flight", "by", "city"}));
  EXPECT_EQ(name_words("get_events"), (std::vector<std::string>{"get", "event"}));
}

class McpChoice : public testing::TempHomeTest {
 protected:
  void know(const std::string& url, const std::vector<std::string>& tools) {
    known_[url] = tools;
    base::files::write_atomic(home / ".kelbrin_mcp_tools.json", base::dump(known_));
  }
  Json known_ = Json::object();
};

TEST_F(McpChoice, ServersListedNowForAMessage) {
  const std::string flights(core::BUILT_IN_MCP[0].url);
  know("https://cal.example/mcp", {"list_events", "createEvent"});
  know("https://code.example/mcp", {"open_issue"});
  know(flights, {"search_flight"});
  const std::vector<mcp::Server> servers = {{"My Calendar", "https://cal.example/mcp"},
                                            {"Code Host", "https://code.example/mcp"},
                                            {"Never Listed", "https://new.example/mcp"},
                                            {"Airline flights", flights}};
  struct Case {
    std::string message, previous;
    bool cloud;
    std::vector<std::string> listed;
  };
  const std::vector<Case> cases = {
      {"ask my_calendar", "", true, {"My Calendar"}},                      // the slug, as a token
      {"what does code host say", "", true, {"Code Host"}},               // the name in the text
      {"hello", "please use CODE HOST", true, {"Code Host"}},             // ... of the previous message
      {"cheap flights to Rome", "", true, {"Airline flights"}},           // a built-in's business words
      {"and then?", "cheap flights to Rome", true, {}},                   // ... never the previous message
      {"any events today?", "", true, {}},                                // cloud: kept names never list
      {"any events today?", "", false, {"My Calendar", "Never Listed"}},  // on-device: kept names and new servers
      {"open the issue", "", false, {"Code Host", "Never Listed"}},
      {"hello", "", false, {"Never Listed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + " / " + c.previous);
    EXPECT_EQ(server_names(_mcp_now(servers, c.message, c.previous, c.cloud)), c.listed);
  }
}

TEST_F(McpChoice, ChatServersLeaveOutThoseTurnedOff) {
  const Json config = {{"mcp_servers",
                        {{{"name", "A"}, {"url", "https://a/mcp"}}, {{"name", "B"}, {"url", "https://b/mcp"}}, 7}}};
  EXPECT_EQ(server_names(chat_servers(config, {"mcp:https://a/mcp", "skill:x"})), (std::vector<std::string>{"B"}));
  EXPECT_TRUE(chat_servers(Json::object(), {}).empty());
}

TEST(AppleMcp, FiveToolsAreAllOfferedWithRequiredArgumentsOnly) {
  std::vector<ToolSpec> offered;
  for (const char* name : {"A__one", "A__two", "B__three", "B__four", "C__five"}) offered.push_back(remote(name));
  const std::vector<ToolSpec> picked = _apple_mcp(offered, "nothing in common");
  ASSERT_EQ(tool_names(picked), tool_names(offered));
  for (const ToolSpec& tool : picked) {
    EXPECT_EQ(tool["parameters"]["properties"], (Json{{"query", {{"type", "string"}}}}));
    EXPECT_EQ(tool["parameters"]["required"], Json::array({"query"}));
  }
}

TEST(AppleMcp, ASlugPicksThatServersBestSixByRareWords) {
  // Ten tools of the server the message names, thirty of others (one of which shares more words
  // with the message than any of the named server's).
  const std::vector<std::string> travel = {
      "Travel__search_flights", "Travel__book_flight",  "Travel__search_hotels", "Travel__book_hotel",
      "Travel__cheap_deals",    "Travel__list_trips",   "Travel__cancel_booking", "Travel__find_car",
      "Travel__get_weather",    "Travel__hotel_flight_deals"};
  std::vector<ToolSpec> offered;
  for (int i = 0; i < 10; ++i) offered.push_back(remote("Mail__find_cheap_flight_deals_" + std::to_string(i)));
  for (const std::string& name : travel) offered.push_back(remote(name));
  for (int i = 0; i < 20; ++i) offered.push_back(remote("Docs__page_" + std::to_string(i)));
  ASSERT_EQ(offered.size(), 40u);

  // Words of the message: use, travel, find, cheap, hotel, and, flight, deal. Over the ten
  // Travel tools travel is carried by 10, flight and hotel by 3, deal by 2, cheap and find by 1:
  //   cheap_deals        1/10 + 1 + 1/2       = 1.6
  //   hotel_flight_deals 1/10 + 1/3 + 1/3 + 1/2 = 1.27
  //   find_car           1/10 + 1             = 1.1
  //   search_flights, book_flight, search_hotels, book_hotel 1/10 + 1/3 (ties: offered order)
  //   list_trips, cancel_booking, get_weather 1/10
  const std::vector<ToolSpec> picked = _apple_mcp(offered, "use travel to find cheap hotel and flight deals");
  EXPECT_EQ(tool_names(picked), (std::vector<std::string>{"Travel__cheap_deals", "Travel__hotel_flight_deals",
                                                     "Travel__find_car", "Travel__search_flights",
                                                     "Travel__book_flight", "Travel__search_hotels"}));
  EXPECT_FALSE(picked[0]["parameters"]["properties"].contains("limit"));
}

TEST(AppleMcp, ABuiltInServersToolsReplaceWebSearchWhenTheMessageIsAboutItsBusiness) {
  const std::string flights(core::BUILT_IN_MCP[0].url);
  mcp::Offer listed;
  for (const char* name : {"Kiwi_com_flights__search_flight", "Kiwi_com_flights__feedback"}) {
    listed.specs.push_back(remote(name));
    listed.run[name] = mcp::RunEntry{flights, "x", true};
  }
  listed.specs.push_back(remote("Mine__search_flight"));
  listed.run["Mine__search_flight"] = mcp::RunEntry{"https://mine/mcp", "search_flight", true};

  const std::vector<ToolSpec> about = apple_remote_tools(listed, "find me flights to Rome", "");
  ASSERT_EQ(about.size(), 3u);
  EXPECT_EQ(about[0]["replaces"], "web");
  EXPECT_EQ(about[1]["replaces"], "web");
  EXPECT_FALSE(about[2].contains("replaces"));  // a server the user added stands in for nothing
  for (const ToolSpec& tool : apple_remote_tools(listed, "hello", "find me flights to Rome"))
    EXPECT_FALSE(tool.contains("replaces"));
}

// The real helper program, bare, on the scripted on-device model.
class NeedsServers : public testing::TempHomeTest {
 protected:
  void SetUp() override { _use_vimbry(VIMBRY_BINARY); }
  void TearDown() override {
    _forget_helpers();
    _use_vimbry({});
  }
  testing::ModelScript model{home.path()};
};

TEST_F(NeedsServers, YesNoAndAnyFailureOrTooSlowCountsAsYes) {
  model.play({{{"match", {{"prompt", "Alpha"}}}, {"text", "Yes, it would."}},
              {{"match", {{"prompt", "Beta"}}}, {"text", " no"}},
              {{"match", {{"prompt", "Gamma"}}}, {"delay", 3600}, {"text", "no"}},
              {{"match", {{"prompt", "Delta"}}}, {"error", "guardrailViolation"}},
              {{"match", {{"prompt", "Epsilon"}}}, {"text", "YES"}}});
  const std::set<std::string> yes = _needs_servers("book me a table",
                                                   {{"Alpha", {"book_table"}},
                                                    {"Beta", {"send_mail"}},
                                                    {"Gamma", {"slow"}},
                                                    {"Delta", {"fails"}},
                                                    {"Epsilon", {"also"}}},
                                                   5);
  EXPECT_EQ(yes, (std::set<std::string>{"Alpha", "Gamma", "Delta", "Epsilon"}));
  EXPECT_TRUE(_needs_servers("anything", {}).empty());

  const std::string recorded = model.recorded();
  EXPECT_NE(recorded.find("The user's message: book me a table\\n\\nThe user's Alpha app can: book_table. Would "
                          "using it help with this message? Reply yes or no."),
            std::string::npos)
      << recorded;
}

TEST_F(NeedsServers, AskedOnlyTheFirstTwentyToolNames) {
  model.play({{{"match", {{"prompt", "Big"}}}, {"text", "no"}}});
  std::vector<std::string> many;
  for (int i = 0; i < 25; ++i) many.push_back("tool" + std::to_string(i));
  EXPECT_TRUE(_needs_servers("hi", {{"Big", many}}).empty());
  const std::string recorded = model.recorded();
  EXPECT_NE(recorded.find("tool18, tool19. Would"), std::string::npos) << recorded;
  EXPECT_EQ(recorded.find("tool20"), std::string::npos);
}

TEST_F(NeedsServers, WithoutASlugTheModelChoosesAmongServersSharingWords) {
  model.play({{{"match", {{"prompt", "Shop app"}}}, {"text", "yes"}},
              {{"match", {{"prompt", "Blog app"}}}, {"text", "no"}}});
  std::vector<ToolSpec> offered;
  for (int i = 0; i < 4; ++i) {
    offered.push_back(remote("Shop__order_pizza_" + std::to_string(i)));
    offered.push_back(remote("Blog__pizza_post_" + std::to_string(i)));
    offered.push_back(remote("Mail__send_" + std::to_string(i)));
  }
  const std::vector<ToolSpec> picked = _apple_mcp(offered, "order a pizza");
  EXPECT_EQ(tool_names(picked), (std::vector<std::string>{"Shop__order_pizza_0", "Shop__order_pizza_1",
                                                     "Shop__order_pizza_2", "Shop__order_pizza_3"}));
  // The question names every offered tool of the server.
  EXPECT_NE(model.recorded().find("order_pizza_0, order_pizza_1, order_pizza_2, order_pizza_3."),
            std::string::npos);
}

}  // namespace
}  // namespace agent
