#include "agent/remote_tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/process.h"
#include "base/text.h"
#include "core/settings.h"
#include "memory/actions.h"
#include "testing/fixtures/temp_home.h"
#include "testing/mcp_peer.h"

namespace agent {
namespace {

using base::Json;

// The reference server over its standard input and output: echo is marked read-only,
// toggle-simulated-logging is not.
class RemoteTools : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    if (!base::find_program("node")) GTEST_SKIP() << "node is not installed: the MCP peers cannot run";
    if (auto why = testing::mcp_peers_missing()) FAIL() << *why;
    shell_.emplace();
    url = testing::everything_command();
    offer = mcp::tools({{"Everything", url}});
    ASSERT_TRUE(offer.failed.empty());
    start_turn();
  }
  void TearDown() override {
    if (!url.empty()) mcp::_drop(url);
  }

  // A new turn over the settings as they are now, asking through `answers`.
  void start_turn(const std::string& vendor = "anthropic") {
    turn = std::make_shared<TurnContext>();
    turn->config = core::load_config();
    turn->vendor = vendor;
    turn->confirm = [this](const core::ConfirmRequest& request) {
      asked.push_back(request);
      if (answers.empty()) return core::ConfirmAnswer(false);
      core::ConfirmAnswer next = answers.front();
      answers.erase(answers.begin());
      return next;
    };
  }

  ToolResult run(const std::string& own, const Json& arguments = Json::object()) {
    for (const auto& [name, entry] : offer.run) {
      if (entry.name == own) {
        return remote_tool(turn, name, entry)(arguments, [this](const std::string& words) { said.push_back(words); });
      }
    }
    throw std::logic_error("the server lists no " + own);
  }

  std::string url;
  mcp::Offer offer;
  std::shared_ptr<TurnContext> turn;
  std::vector<core::ConfirmAnswer> answers;
  std::vector<core::ConfirmRequest> asked;
  std::vector<std::string> said;

 private:
  std::optional<testing::BashLoginShell> shell_;
};

TEST_F(RemoteTools, AReadOnlyToolNeverAsksNorIsLogged) {
  core::save_config({{"mcp_ask", true}, {"ask_every_action", true}});
  start_turn();
  EXPECT_EQ(run("echo", {{"message", "שלום"}}).text, "Echo: שלום");
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(memory::actions::load().empty());
  EXPECT_EQ(said, std::vector<std::string>{"Running echo…"});
  EXPECT_TRUE(turn->state->with([](const TurnFacts& f) { return f.fetched; }));
}

TEST_F(RemoteTools, AToolThatChangesThingsAsksUntilAllowedAlways) {
  const std::string own = "toggle-simulated-logging";
  answers = {false};
  EXPECT_EQ(run(own).text, "The user didn't allow it.");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Run toggle-simulated-logging?");
  EXPECT_EQ(asked[0].details, "{}");
  EXPECT_EQ(asked[0].button, "Run");
  EXPECT_TRUE(asked[0].always);
  EXPECT_TRUE(memory::actions::load().empty());

  answers = {std::string("always")};
  const std::string ran = run(own).text;
  EXPECT_THAT(ran, ::testing::Not(::testing::StartsWith("Failed")));
  EXPECT_EQ(core::load_config()["mcp_allowed"], Json::array({url + "#" + own}));
  const std::vector<memory::actions::ActionEntry> logged = memory::actions::load();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0]["tool"], "Everything__toggle-simulated-logging (toggle-simulated-logging)");
  EXPECT_EQ(logged[0]["result"], ran);

  // The same turn and the next one run it unasked.
  run(own);
  start_turn();
  run(own);
  EXPECT_EQ(asked.size(), 2u);

  // Asking before every such tool asks even so, and "always" is kept again.
  core::save_config({{"mcp_ask", true}});
  start_turn();
  answers = {std::string("always")};
  run(own);
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_EQ(core::load_config()["mcp_allowed"].size(), 2u);
  run(own);
  EXPECT_EQ(asked.size(), 4u);
}

TEST_F(RemoteTools, ALongResultIsCutForTheOnDeviceModelOnly) {
  const std::string message(9000, 'a');
  EXPECT_EQ(run("echo", {{"message", message}}).text, "Echo: " + message);
  start_turn("apple");
  const std::string cut = run("echo", {{"message", message}}).text;
  EXPECT_EQ(cut, "Echo: " + message.substr(0, 5994) + "\n(…cut: more results there)");
  EXPECT_EQ(base::text::length(cut), 6000 + base::text::length("\n(…cut: more results there)"));
}

}  // namespace
}  // namespace agent
