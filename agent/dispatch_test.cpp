#include "agent/dispatch.h"

#include <gtest/gtest.h>

#include "agent/cards.h"
#include "agent/chat_control.h"
#include "agent/saved_chats.h"
#include "base/log.h"
#include "core/backend.h"
#include "memory/actions.h"
#include "testing/fake_backend.h"
#include "testing/fixtures/temp_home.h"

namespace agent {
namespace {

using base::Json;

// The dispatcher over a turn whose handlers each give a fixed result.
class Dispatch : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    core::set_backend(std::make_shared<testing::FakeBackend>());
    base::log::set_sink([](std::string_view) {});
    turn->chat_id = "1";
  }
  void TearDown() override {
    base::log::set_sink({});
    core::set_backend(nullptr);
  }

  RunTool run_tool(bool cards_offered) {
    if (cards_offered) tools->list()->add(CARDS_TOOL());
    return dispatcher({turn, tools, records, control, control->chat.get().chat, "the message"});
  }
  void gives(const std::string& name, const std::string& result) {
    tools->add_handler(name, [result](const Json&, const Status&) { return ToolResult(result); });
  }

  std::shared_ptr<TurnContext> turn = std::make_shared<TurnContext>();
  std::shared_ptr<TurnTools> tools = std::make_shared<TurnTools>(false, nullptr);
  std::shared_ptr<TurnRecords> records = std::make_shared<TurnRecords>();
  std::shared_ptr<core::TextControl> control = core::TextControl::create();
};

TEST_F(Dispatch, WhatFollowsACallDependsOnItsResult) {
  struct Case {
    std::string name;
    Json arguments;
    std::string result;
    bool cards_offered;
    std::string returned;  // "" for the result as it was
    bool logged;
    bool noted;
    bool checkpointed;
  } cases[] = {
      {"getWeather", Json::object(), "Sunny", true, "Sunny\n\n(Show these to the user with showCards, not as a list in your reply.)", false, true, true},
      {"getWeather", Json::object(), "Sunny", false, "", false, true, true},
      {"getWeather", Json::object(), "  couldn't reach the service", true, "", false, true, false},
      {"reminders", {{"action", "list"}}, "Milk", false, "", false, true, true},
      {"reminders", {{"action", "add"}}, "Added: Milk", false, "", true, true, true},
      {"createNote", Json::object(), "Not made: no title", false, "", false, true, false},
      {"web_search", Json::object(), "", false, "", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.result);
    std::filesystem::remove(memory::actions::ACTIONS_PATH());
    tools = std::make_shared<TurnTools>(false, nullptr);
    records = std::make_shared<TurnRecords>();
    gives(c.name, c.result);
    std::vector<std::string> statuses;
    const ToolResult result = run_tool(c.cards_offered)(c.name, c.arguments, [&](const std::string& words) {
      statuses.push_back(words);
    });
    EXPECT_EQ(result.text, c.returned.empty() ? c.result : c.returned);
    EXPECT_EQ(statuses, std::vector<std::string>{"Thinking…"});
    EXPECT_EQ(memory::actions::load().size(), c.logged ? 1u : 0u);
    EXPECT_EQ(records->used().size(), c.noted ? 1u : 0u);
    EXPECT_EQ(records->checkpointed().size(), c.checkpointed ? 1u : 0u);
  }
}

TEST_F(Dispatch, NoCheckpointOnceTheTurnClosedOrItsChatWasSwitched) {
  gives("getWeather", "Sunny");
  const RunTool run = run_tool(false);
  new_chat(*control);
  run("getWeather", Json::object(), {});
  EXPECT_TRUE(records->checkpointed().empty());

  records = std::make_shared<TurnRecords>();
  const RunTool later = run_tool(false);
  records->close();
  later("getWeather", Json::object(), {});
  EXPECT_TRUE(records->checkpointed().empty());
  EXPECT_TRUE(load_chats().empty());
}

TEST_F(Dispatch, ToolsThatReadTextsOfferFullDiskAccessWhenTextsAreAsked) {
  std::vector<core::ConfirmRequest> asked;
  turn->confirm = [&](const core::ConfirmRequest& request) {
    asked.push_back(request);
    return core::ConfirmAnswer(false);
  };
  gives("searchMyMessages", "Nothing found.");
  gives("getWeather", "Sunny");
  const auto run = [&](const std::string& typed, const std::string& name) {
    return dispatcher({turn, tools, records, control, control->chat.get().chat, typed})(name, Json::object(), {});
  };
  EXPECT_EQ(run("what's the weather? check my texts", "getWeather").text, "Sunny");
  EXPECT_EQ(run("what did Dana say?", "searchMyMessages").text, "Nothing found.");
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(run("check my texts", "searchMyMessages").text, "Nothing found.");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].details,
            "Reading all your texts needs it. System Settings opens on Full Disk Access: turn Orvessa on there.");
  run("check my texts again", "searchMyMessages");
  EXPECT_EQ(asked.size(), 1u) << "once a day";
}

TEST_F(Dispatch, NoteLinesCutArgumentsAndResults) {
  const std::string line = note_line("searchMyMessages", {{"query", std::string(400, 'q')}}, std::string(2000, 'r'));
  EXPECT_TRUE(line.starts_with("searchMyMessages({\"query\": \"qqq"));
  EXPECT_EQ(line, "searchMyMessages(" + std::string("{\"query\": \"") + std::string(289, 'q') + ") → " +
                      std::string(NOTE_ROOM, 'r'));
}

}  // namespace
}  // namespace agent
