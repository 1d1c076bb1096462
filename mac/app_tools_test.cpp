// The chat's app tools on the simulated desktop, through the back end's app-control binding
// for the chat: what asks, what the question shows, and what is refused without asking.
#include <gtest/gtest.h>

#include "agent/local_handlers.h"
#include "agent/turn_context.h"
#include "base/text.h"
#include "core/settings.h"
#include "core/text_helpers.h"
#include "mac/backend.h"
#include "mac/test_desktop.h"
#include "platform/desktop/accessibility_trees.h"
#include "platform/desktop/workspace.h"

namespace mac {
namespace {

using base::Json;
namespace axsim = platform::ax::sim;

class AppTools : public testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    core::set_backend(load_backend());
    // The back end keeps each chat's binding for the life of the process: a chat of its own.
    chat_id = std::string("app-tools-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    launch_shop();
    new_turn();
  }
  void TearDown() override {
    core::set_backend(nullptr);
    DesktopTest::TearDown();
  }

  // A shop with one window: a Send button, a total, a note field, a Buy button and a harmless
  // Details button. Presses are counted.
  void launch_shop() {
    shop = platform::sim::launch({0, "Shopwell", "com.example.shopwell", "/Applications/Shopwell.app"});
    NodePtr window = axsim::window("Order 1182");
    auto button = [this](const std::string& title) {
      NodePtr node = axsim::Node::make("AXButton");
      node->attr("AXTitle", title).action("AXPress", [this, title] {
        ++pressed[title];
        return platform::ax::Success;
      });
      return node;
    };
    note = axsim::TextField::make("");
    note->attr("AXPlaceholderValue", "Note");
    {
      std::lock_guard lock(axsim::tree_lock());
      window->add(button("Send"));
      window->add(axsim::static_text("Total $96"));
      window->add(note);
      window->add(button("Buy"));
      window->add(button("Details"));
    }
    axsim::attach_window(shop, window);
  }

  // A new user message in the same chat: the turn's notes start empty.
  void new_turn() {
    turn = std::make_shared<agent::TurnContext>();
    turn->chat_id = chat_id;
    turn->attended = true;
    turn->config = core::load_config();
    turn->confirm = [this](const core::ConfirmRequest& request) {
      asked.push_back(request);
      if (on_question) on_question();
      if (answers.empty()) return core::ConfirmAnswer(false);
      core::ConfirmAnswer next = answers.front();
      answers.erase(answers.begin());
      return next;
    };
  }

  std::string call(const std::string& name, const Json& arguments) {
    agent::TurnTools tools(turn->hebrew, {});
    agent::add_local_handlers(tools, turn);
    return (*tools.handler(name))(arguments, [this](const std::string& words) { said.push_back(words); }).text;
  }

  // Reads the window and gives the number of the control whose line ends with the words.
  long long see(const std::string& ending) {
    seen = Json::parse(call("seeApp", {{"app", "Shopwell"}}));
    for (const std::string& line : base::text::split(seen.value("content", ""), "\n"))
      if (line.ends_with(ending)) return std::stoll(line.substr(1, line.find(']') - 1));
    ADD_FAILURE() << "no control ends with " << ending << " in " << seen.dump();
    return -1;
  }
  std::string line_of(const std::string& ending) const {
    for (const std::string& line : base::text::split(seen.value("content", ""), "\n"))
      if (line.ends_with(ending)) return line;
    return {};
  }
  std::string target_lines() const {
    return "\nTarget: Shopwell (pid:" + std::to_string(shop) + ")\nWindow: " + seen["window"].get<std::string>() +
           " — Order 1182";
  }

  using NodePtr = axsim::NodePtr;
  std::string chat_id;
  pid_t shop = 0;
  std::shared_ptr<axsim::TextField> note;
  std::map<std::string, int> pressed;
  std::shared_ptr<agent::TurnContext> turn;
  std::vector<core::ConfirmAnswer> answers;
  std::vector<core::ConfirmRequest> asked;
  std::function<void()> on_question;
  std::vector<std::string> said;
  Json seen;
};

TEST_F(AppTools, KeysGetTheBlockedReceiptAndAskNothing) {
  see("Send");
  const Json receipt = Json::parse(call("useApp", {{"action", "keys"}, {"text", "cmd+return"}}));
  EXPECT_EQ(receipt["status"], "blocked");
  EXPECT_EQ(receipt["reason"],
            "Background-only mode blocks keys, menu actions and shared input. Use a direct app operation or "
            "browserAct through CDP.");
  EXPECT_TRUE(asked.empty());
}

TEST_F(AppTools, SendingAsksEveryTimeWithoutAlwaysEvenForAnAllowedApp) {
  core::save_config({{"control_allowed", {"Shopwell"}}});
  new_turn();
  for (int time = 1; time <= 2; ++time) {
    answers = {true};
    const long long send = see("Send");
    call("useApp", {{"action", "click"}, {"number", send}});
    ASSERT_EQ(asked.size(), static_cast<std::size_t>(time));
    EXPECT_FALSE(asked.back().always);
    EXPECT_EQ(asked.back().title, "Use Shopwell?");
    EXPECT_EQ(asked.back().kind, "app");
    EXPECT_EQ(pressed["Send"], time);
  }
  EXPECT_EQ(said.back(), "Using Shopwell…");
}

TEST_F(AppTools, TypingALineFeedIsRiskyTypingAWordIsNot) {
  core::save_config({{"control_allowed", {"Shopwell"}}});
  new_turn();
  long long field = see("Note");
  EXPECT_EQ(Json::parse(call("useApp", {{"action", "type"}, {"number", field}, {"text", "Leave at door"}}))["status"],
            "verified");
  EXPECT_TRUE(asked.empty()) << "an allowed app types without asking";

  answers = {false};
  field = see("Leave at door");
  EXPECT_EQ(call("useApp", {{"action", "type"}, {"number", field}, {"text", "Hi\nthere"}}), "The user didn't allow it.");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_FALSE(asked[0].always);
  EXPECT_TRUE(asked[0].details.starts_with("Type “Hi\nthere”"));
  EXPECT_EQ(note->text(), "Leave at door");
}

TEST_F(AppTools, HarmlessClicksAskOncePerTurnUntilTheUserSaysAlways) {
  answers = {true};
  call("useApp", {{"action", "click"}, {"number", see("Details")}});
  call("useApp", {{"action", "click"}, {"number", see("Details")}});
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].always);
  EXPECT_EQ(asked[0].details, "Click “Details”" + target_lines());
  EXPECT_EQ(pressed["Details"], 2);

  new_turn();
  answers = {std::string("always")};
  call("useApp", {{"action", "click"}, {"number", see("Details")}});
  EXPECT_EQ(asked.size(), 2u) << "a new message asks again";
  EXPECT_EQ(core::load_config()["control_allowed"], Json::array({"Shopwell"}));

  new_turn();
  call("useApp", {{"action", "click"}, {"number", see("Details")}});
  EXPECT_EQ(asked.size(), 2u) << "always allowed";
  EXPECT_EQ(pressed["Details"], 4);
}

TEST_F(AppTools, BuyingShowsThePriceTheTargetAndTheWindow) {
  answers = {true};
  const long long buy = see("Buy");
  call("useApp", {{"action", "click"}, {"number", buy}});
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].details, "Click “Buy”\n\nOrder 1182\n" + line_of("Total $96") + target_lines());
  EXPECT_FALSE(asked[0].always);
  EXPECT_EQ(pressed["Buy"], 1);

  turn->hebrew = true;
  answers = {false};
  call("useApp", {{"action", "click"}, {"number", see("Buy")}});
  EXPECT_EQ(asked[1].title, "להשתמש בShopwell?");
  EXPECT_TRUE(asked[1].details.starts_with("ללחוץ על “Buy”\n\n"));
  EXPECT_EQ(asked[1].button, "אפשר");
}

TEST_F(AppTools, EscWhileAskingStopsTheReplyAndPressesNothing) {
  bool stopped = false;
  turn->stopped = [&] { return stopped; };
  on_question = [&] { stopped = true; };
  answers = {true};
  EXPECT_THROW(call("useApp", {{"action", "click"}, {"number", see("Details")}}), core::Cancelled);
  EXPECT_EQ(pressed["Details"], 0);
}

TEST_F(AppTools, AStaleNumberIsBlockedBeforeAnythingIsAsked) {
  const long long details = see("Details");
  answers = {true};
  call("useApp", {{"action", "click"}, {"number", details}});
  const Json receipt = Json::parse(call("useApp", {{"action", "click"}, {"number", details}}));
  EXPECT_EQ(receipt["status"], "blocked");
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(pressed["Details"], 1);
}

}  // namespace
}  // namespace mac
