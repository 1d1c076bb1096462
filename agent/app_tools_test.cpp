// The app tools over a back end with only the older app operations, whose observations are
// text of several lines, and the pattern of a line that shows money.
#include "agent/app_tools.h"

#include <gtest/gtest.h>

#include "agent/chat_tools_fixture.h"

namespace agent {
namespace {

using base::Json;
using core::Op;

TEST(PriceLine, MatchesTheLinesThatShowMoney) {
  struct Case {
    const char* line;
    bool shows_money;
  };
  const Case cases[] = {
      {"$96", true},
      {"€ 12,50", true},
      {"Total due", true},
      {"SUBTOTAL", true},
      {"Amount to pay", true},
      {"Order summary", true},
      {"1,299.00 USD", true},
      {"45 nis", true},
      {"120 ₪", true},
      {"120 ש\"ח", true},
      {"120 שח", true},
      {"סה\"כ 300", true},
      {"סך הכל לתשלום", true},
      {"מחירון", true},
      {"Totally fine", false},
      {"Priceless", false},
      {"12 usdt", false},
      {"Order 1182", false},
      {"Send", false},
  };
  for (const Case& c : cases) EXPECT_EQ(PRICE_LINE().contains(c.line), c.shows_money) << c.line;
}

class OlderAppOperations : public ChatTools {
 protected:
  void SetUp() override {
    ChatTools::SetUp();
    fake->lack(Op::app_control);
    fake->set_front_app("Safari");
    answering({});
  }
};

TEST_F(OlderAppOperations, TheTextObservationWordsARiskyQuestionWithItsMoneyLines) {
  std::string lines = "Checkout — Shopwell\n[1] button Pay\n[2] text Total: $96\n[3] text Tip 10 ₪";
  for (int i = 0; i < 8; ++i) lines += "\n[" + std::to_string(10 + i) + "] text Fee $" + std::to_string(i + 1);
  fake->answer(Op::see_app, lines);
  fake->answer(Op::control_label, std::string("Pay"));
  fake->answer(Op::use_app, std::string(R"({"status": "verified"})"));

  EXPECT_EQ(call("seeApp", {{"app", "Shopwell"}}), lines);
  EXPECT_EQ(said.back(), "Looking at Shopwell…");
  EXPECT_TRUE(facts().fetched);

  answering({true});
  EXPECT_EQ(call("useApp", {{"action", "click"}, {"number", 1}}), R"({"status": "verified"})");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Use Shopwell?");
  EXPECT_EQ(asked[0].details,
            "Click “Pay”\n\nCheckout — Shopwell\n[2] text Total: $96\n[3] text Tip 10 ₪\n[10] text Fee $1\n"
            "[11] text Fee $2\n[12] text Fee $3\n[13] text Fee $4\n[14] text Fee $5\n[15] text Fee $6");
  EXPECT_FALSE(asked[0].always);
  EXPECT_EQ(fake->calls_of("control_label")[0], Json::array({1}));
  EXPECT_EQ(fake->calls_of("use_app")[0], Json::parse(R"(["click", 1, "", ""])")) << "the app as the model gave it";
}

TEST_F(OlderAppOperations, WithoutAnObservationTheFrontAppIsUsedAndOnlyRiskyActionsShowMoney) {
  fake->answer(Op::use_app, std::string(R"({"status": "performed_unverified"})"));
  answering({true});
  call("useApp", {{"action", "type"}, {"number", 4}, {"text", "Total $5"}});
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Use Safari?");
  EXPECT_EQ(asked[0].details, "Type “Total $5”");
  EXPECT_TRUE(asked[0].always);
  EXPECT_EQ(fake->count("control_label"), 0) << "a typed text is its own label";

  turn->hebrew = true;
  answering({false});
  EXPECT_EQ(call("useApp", {{"action", "keys"}, {"text", "cmd+Return"}, {"app", "Notes"}}), "The user didn't allow it.");
  EXPECT_EQ(asked[1].title, "להשתמש בNotes?");
  EXPECT_EQ(asked[1].details, "ללחוץ cmd+Return");
  EXPECT_FALSE(asked[1].always) << "Return sends";
  EXPECT_EQ(fake->count("use_app"), 1);
}

}  // namespace
}  // namespace agent
