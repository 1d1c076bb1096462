#include "agent/acting_rules.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "testing/fixtures/temp_home.h"

namespace agent {
namespace {

using base::Json;

TEST(ActingRules, RiskyWordsWhereAWordBeginsAndHebrewStemsAnywhere) {
  struct Case {
    std::string label;
    bool risky;
  };
  const std::vector<Case> cases{
      {"Send", true},           {"sending now", true},      {"Submitted", true},     {"Place ORDERS", true},
      {"Signature", true},      {"Shut down", true},        {"shutdown", true},      {"Log out", true},
      {"logout", true},         {"Checkout", true},         {"Unsubscribe", true},   {"Reply all", true},
      {"Move to trash", true},  {"שלחו עכשיו", true},       {"נמחק", true},         {"ואשר", true},
      {"Resend", false},        {"Open", false},            {"Search", false},       {"Edit draft", false},
      {"הצג", false},           {"unsigned", false},        {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(risky(c.label), c.risky) << c.label;
}

TEST(ActingRules, AnswersReadAsTheyWereGiven) {
  EXPECT_TRUE(said_yes(true));
  EXPECT_FALSE(said_yes(std::string("always")));
  EXPECT_TRUE(said_always(std::string("always")));
  EXPECT_FALSE(said_always(true));
  EXPECT_TRUE(allowed(std::string("always")));
  EXPECT_FALSE(allowed(false));
  EXPECT_FALSE(allowed(std::string("Work")));
}

class AlwaysAnswers : public testing::TempHomeTest {};

TEST_F(AlwaysAnswers, AddedOnceAndSavedAloneWithoutLosingOthers) {
  core::save_config({{"mcp_allowed", Json::array({"https://a.example/mcp#list"})}, {"vendor", "anthropic"}});
  TurnContext turn;
  turn.config = core::load_config();
  EXPECT_TRUE(allowed_always(turn, MCP_ALLOWED, "https://a.example/mcp#list"));
  EXPECT_FALSE(allowed_always(turn, MCP_ALLOWED, "https://a.example/mcp#delete"));

  core::save_config({{"vendor", "openai"}});  // changed meanwhile, elsewhere
  keep_always(turn, MCP_ALLOWED, "https://a.example/mcp#delete");
  keep_always(turn, CONTROL_ALLOWED, "web:shop.example");
  EXPECT_TRUE(allowed_always(turn, MCP_ALLOWED, "https://a.example/mcp#delete"));
  const Json saved = core::load_config();
  EXPECT_EQ(saved["mcp_allowed"], Json::array({"https://a.example/mcp#list", "https://a.example/mcp#delete"}));
  EXPECT_EQ(saved["control_allowed"], Json::array({"web:shop.example"}));
  EXPECT_EQ(saved["vendor"], "openai");
}

TEST_F(AlwaysAnswers, NobodyToAskIsANoAndLongDetailsAreCut) {
  TurnContext turn;
  core::ConfirmRequest request;
  request.details = std::string(2000, 'x');
  EXPECT_EQ(ask(turn, request), core::ConfirmAnswer(false));
  turn.confirm = [](const core::ConfirmRequest& r) { return core::ConfirmAnswer(r.details.size() == DETAILS_ROOM); };
  EXPECT_EQ(ask(turn, request), core::ConfirmAnswer(true));
}

}  // namespace
}  // namespace agent
