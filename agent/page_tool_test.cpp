// The chat's page tools over the back end's page operations: when an action asks first, the
// address check, the browsers that refuse page scripts, and what the action log keeps.
#include "agent/page_tool.h"

#include <gtest/gtest.h>

#include "agent/chat_tools_fixture.h"
#include "core/chat_data.h"
#include "core/settings.h"
#include "memory/actions.h"

namespace agent {
namespace {

using base::Json;
using core::Op;
using core::TabRef;

const TabRef CHROME_TAB{"Google Chrome", 7, 41};
const TabRef SAFARI_TAB{"Safari", 2, 3};

class PageTools : public ChatTools {
 protected:
  void SetUp() override {
    ChatTools::SetUp();
    turn->attended = true;
    turn->chat_id = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    answering({});
    fake->answer(Op::page_tab, std::optional<TabRef>(CHROME_TAB));
    fake->answer(Op::page_act, Json{{"status", "verified"}, {"action", "click"}});
  }

  // A cart page whose controls name a field, a harmless link and the button that pays.
  void read_cart(const std::string& url = "https://Shop.example/cart") {
    fake->answer(Op::page_read, Json{{"title", "Cart"},
                                     {"url", url},
                                     {"text", "Total ₪96"},
                                     {"controls", Json::array({{{"ref", 1}, {"tag", "input"}, {"name", "Send a note"}},
                                                               {{"ref", 2}, {"tag", "button"}, {"name", "Buy now"}},
                                                               {{"ref", 3}, {"tag", "a"}, {"name", "Details"}}})}});
    call("pageRead");
  }
};

TEST(PageAsks, TypingNeverAsksOtherActionsAskUnlessTheSiteIsAllowedAndNothingIsRisky) {
  const Json allowed = {{"control_allowed", {"web:shop.example"}}};
  const Json every = {{"control_allowed", {"web:shop.example"}}, {"ask_every_action", true}};
  const Json every_as_text = {{"control_allowed", {"web:shop.example"}}, {"ask_every_action", "true"}};
  struct Case {
    const char* name;
    const char* action;
    const char* label;
    const char* text;
    const char* site;
    Json config;
    bool asks;
  };
  const Case cases[] = {
      {"typing into a send field", "type", "Send", "pay now", "", Json::object(), false},
      {"typing with every action asking", "type", "Name", "", "shop.example", every, false},
      {"a harmless click on an allowed site", "click", "Details", "", "shop.example", allowed, false},
      {"a harmless click on another site", "click", "Details", "", "other.example", allowed, true},
      {"a buying button on an allowed site", "click", "Buy now", "", "shop.example", allowed, true},
      {"a risky text with a harmless label", "select", "Options", "Delete all", "shop.example", allowed, true},
      {"every action asks", "click", "Details", "", "shop.example", every, true},
      {"only a true switch makes every action ask", "click", "Details", "", "shop.example", every_as_text, false},
      {"no site at all", "click", "Details", "", "", allowed, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(page_asks(c.action, c.label, c.text, c.site, c.config), c.asks) << c.name;
}

TEST_F(PageTools, TypingIntoAFieldNeverAsksWhateverItsLabel) {
  read_cart();
  fake->answer(Op::page_act, Json{{"status", "verified"}, {"action", "type"}});
  const std::string result = call("pageAct", {{"action", "type"}, {"ref", "1"}, {"text", "Delete my account"}});
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(Json::parse(result)["status"], "verified");
  const auto acted = fake->calls_of("page_act");
  ASSERT_EQ(acted.size(), 1u);
  EXPECT_EQ(acted[0], Json::parse(R"([["Google Chrome", 7, 41], "type", "1", "Delete my account", null])"));
  EXPECT_TRUE(facts().fetched);
  EXPECT_EQ(said.back(), "Using the browser…");
}

TEST_F(PageTools, BuyingOnAnAllowedSiteAsksEveryTimeWithoutAlwaysAndIsLogged) {
  turn->config["control_allowed"] = Json::array({"web:shop.example"});
  read_cart();
  answering({true});
  const std::string result = call("pageAct", {{"action", "click"}, {"ref", "2"}, {"expect", R"({"contains": "Thanks"})"}});
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Click on shop.example?");
  EXPECT_EQ(asked[0].details, "“Buy now”");
  EXPECT_EQ(asked[0].button, "Allow");
  EXPECT_FALSE(asked[0].always);
  EXPECT_EQ(asked[0].kind, "web");
  EXPECT_EQ(Json::parse(result)["status"], "verified");
  EXPECT_EQ(fake->calls_of("page_act")[0][4], Json::parse(R"({"contains": "Thanks"})")) << "expect is read as JSON";

  const auto log = memory::actions::load();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["tool"], "pageAct");
  EXPECT_EQ(log[0]["status"], "verified");
}

TEST_F(PageTools, AHebrewQuestionAndAnAlwaysAnswerKeptForTheSite) {
  turn->hebrew = true;
  read_cart();
  answering({std::string("always")});
  call("pageAct", {{"action", "click"}, {"ref", "3"}});
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "לבצע click ב-shop.example?");
  EXPECT_EQ(asked[0].button, "אפשר");
  EXPECT_TRUE(asked[0].always);
  EXPECT_EQ(core::load_config()["control_allowed"], Json::array({"web:shop.example"}));

  call("pageAct", {{"action", "click"}, {"ref", "3"}});
  EXPECT_EQ(asked.size(), 1u) << "the site is allowed for the rest of the turn";
  EXPECT_EQ(core::load_config()["control_allowed"], Json::array({"web:shop.example"})) << "kept once";
}

TEST_F(PageTools, APageWithoutAnAddressAsksWithAnEmptySiteAndNoAlways) {
  const std::string result = call("pageAct", {{"action", "click"}, {"ref", "5"}, {"text", "blue"}});
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Click on ?");
  EXPECT_EQ(asked[0].details, "“”: blue");
  EXPECT_FALSE(asked[0].always);
  EXPECT_EQ(Json::parse(result), Json::parse(R"({"status": "blocked", "reason": "The user did not allow it."})"));
  EXPECT_EQ(fake->count("page_act"), 0);
  EXPECT_TRUE(memory::actions::load().empty());
}

TEST_F(PageTools, OnlyCompletePublicAddressesWithoutCredentialsAreOpened) {
  for (const char* url : {"ftp://files.example/a.txt", "https://user:pass@bank.example/", "https://dana@bank.example/",
                          "shop.example/cart", "file:///etc/passwd"}) {
    EXPECT_EQ(call("pageOpen", {{"url", url}}),
              "Failed: Use a complete http:// or https:// page address without embedded credentials.")
        << url;
  }
  EXPECT_EQ(fake->count("page_open"), 0);
  EXPECT_TRUE(memory::actions::load().empty());
}

TEST_F(PageTools, OpeningAPageBindsItsTabForTheChatAndIsLogged) {
  fake->answer(Op::page_open, TabRef{"Safari", 1, 4});
  fake->answer(Op::page_read, Json{{"title", "שלום"}, {"url", "https://news.example/"}, {"text", ""}});
  EXPECT_EQ(call("pageOpen", {{"url", "https://news.example/"}, {"show", "FALSE"}}),
            R"({"status": "performed_unverified", "browser": "Safari", "read_again": "pageRead"})");
  EXPECT_EQ(fake->calls_of("page_open")[0], Json::parse(R"(["https://news.example/", false])"));
  EXPECT_EQ(call("pageRead"), R"({"title": "שלום", "url": "https://news.example/", "text": ""})");
  EXPECT_EQ(fake->calls_of("page_read")[0][0], Json::parse(R"(["Safari", 1, 4])"));
  EXPECT_EQ(fake->count("page_tab"), 0);

  const auto log = memory::actions::load();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["tool"], "pageOpen");
  EXPECT_EQ(log[0]["result"], "https://news.example/");

  call("pageOpen", {{"url", "https://news.example/2"}});
  EXPECT_EQ(fake->calls_of("page_open")[1][1], true) << "shown unless told not to";
}

TEST_F(PageTools, WithoutAnyBrowserWindowNothingIsRead) {
  fake->answer(Op::page_tab, std::optional<TabRef>());
  EXPECT_EQ(call("pageRead"), "Failed: neither Chrome nor Safari has a window open.");
  EXPECT_EQ(fake->count("page_read"), 0);
}

TEST_F(PageTools, ChromeRefusingScriptsIsOfferedTheSettingAndTheReadRunsAgain) {
  int reads = 0;
  fake->script<Json(const TabRef&, const int&, const std::string&)>(
      Op::page_read, [&](const TabRef&, const int&, const std::string&) {
        if (reads++ == 0) throw std::runtime_error("Executing JavaScript through AppleScript is turned off.");
        return Json{{"title", "Inbox"}, {"url", "https://mail.example/"}};
      });
  fake->answer(Op::allow_chrome_js, true);
  answering({true});
  EXPECT_EQ(call("pageRead", {{"find", "  Inbox "}}), R"({"title": "Inbox", "url": "https://mail.example/"})");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Let Orvessa read pages in Chrome?");
  EXPECT_EQ(asked[0].details, "Turns on Chrome's View > Developer > Allow JavaScript from Apple Events.");
  EXPECT_EQ(asked[0].button, "Turn on");
  EXPECT_EQ(fake->calls_of("page_read")[1], Json::parse(R"([["Google Chrome", 7, 41], 0, "Inbox"])"));

  reads = 0;
  answering({false});
  EXPECT_EQ(call("pageRead"), core::CHROME_JS_OFF);
  EXPECT_EQ(fake->count("allow_chrome_js"), 1) << "nothing is switched without the user";

  reads = 0;
  answering({true});
  fake->answer(Op::allow_chrome_js, false);
  EXPECT_EQ(call("pageRead"), core::CHROME_JS_OFF) << "the setting stayed off";
}

TEST_F(PageTools, SafariRefusingScriptsGetsItsGuidanceAndAsksNothing) {
  fake->answer(Op::page_tab, std::optional<TabRef>(SAFARI_TAB));
  fake->script<Json(const TabRef&, const int&, const std::string&)>(
      Op::page_read, [](const TabRef&, const int&, const std::string&) -> Json {
        throw std::runtime_error("You must enable 'Allow JavaScript from Apple Events'");
      });
  EXPECT_EQ(call("pageRead"), core::SAFARI_JS_OFF);
  EXPECT_TRUE(asked.empty());
}

TEST_F(PageTools, OtherBrowserErrorsAndBadExpectationsAreFailures) {
  fake->script<Json(const TabRef&, const int&, const std::string&)>(
      Op::page_read, [](const TabRef&, const int&, const std::string&) -> Json {
        throw std::runtime_error("Google Chrome got an error: Can't get window 7.");
      });
  EXPECT_EQ(call("pageRead"), "Failed: Google Chrome got an error: Can't get window 7.");
  EXPECT_EQ(call("pageAct", {{"action", "type"}, {"ref", "1"}, {"expect", "{not json"}}),
            "Failed: expect is not valid JSON.");
  EXPECT_EQ(fake->count("page_act"), 0);
}

TEST_F(PageTools, OnlyAnAttendedChatUsesTheBrowser) {
  turn->attended = false;
  EXPECT_EQ(call("pageOpen", {{"url", "https://news.example/"}}), "Failed: the browser is used in an attended chat only.");
  turn->attended = true;
  turn->confirm = nullptr;
  EXPECT_EQ(call("pageRead"), "Failed: the browser is used in an attended chat only.");
  EXPECT_EQ(fake->count("page_open") + fake->count("page_read"), 0);
  EXPECT_FALSE(facts().fetched);
}

}  // namespace
}  // namespace agent
