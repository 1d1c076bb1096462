#include "vimbry/tool_choice.h"

#include <gtest/gtest.h>

#include "platform/model/fm_scripted.h"
#include "platform/model/foundation_models_backend.h"
#include "vimbry/test_binary.h"
#include "vimbry/test_home.h"
#include "vimbry/test_stand_in_tools.h"

namespace vimbry {
namespace {

namespace fm = platform::fm;

const std::vector<std::string> everyTool{
    "searchWeb", "readWikipedia", "getWeather", "getMyLocation", "findPlace", "findImage",
    "getEvents", "createEvent", "changeEvent", "getEmails", "sendEmail", "findContact",
    "reminders", "setTimer", "call", "getDirections", "getClipboardHistory", "recentFiles",
    "searchNotes", "findPhotos", "shellHistory", "gitActivity", "deviceState", "getChats",
    "sendMessage", "findFiles", "getQuote", "runShortcut", "readPage", "openWebsite", "openApp",
    "listOpenApps", "doOnMac"};

class ToolChoice : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    Tools tools;
    for (const auto& name : everyTool) tools.push_back(std::make_shared<NamedTool>(name));
    setTools(tools, {});
  }
  void TearDown() override {
    fm::setBackend(nullptr);
    setTools({}, {});
    TestHome::TearDown();
  }
  static std::vector<std::string> names(const Tools& tools) {
    std::vector<std::string> out;
    for (const auto& t : tools) out.push_back(t->name());
    return out;
  }
};

struct KeywordCase {
  const char* name;
  const char* text;
  std::vector<std::string> tools;  // after the two web tools; empty: no tools at all
};

class Keywords : public ToolChoice, public ::testing::WithParamInterface<KeywordCase> {};

TEST_P(Keywords, GroupsBringTheirToolsBehindTheWebTools) {
  const auto& c = GetParam();
  std::vector<std::string> expected;
  if (!c.tools.empty()) expected = {"searchWeb", "readWikipedia"};
  expected.insert(expected.end(), c.tools.begin(), c.tools.end());
  EXPECT_EQ(names(toolsFor(c.text)), expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Keywords,
    ::testing::Values(
        KeywordCase{"Weather", "what is the weather", {"getWeather"}},
        KeywordCase{"AnyCase", "WEATHER", {"getWeather"}},
        KeywordCase{"MailThenMessagesKeepsContactOnce", "mail and message her",
                    {"getEmails", "sendEmail", "findContact", "getChats", "sendMessage"}},
        KeywordCase{"HotOnlyAsAWord", "a nice shot", {}},
        KeywordCase{"HotAsAWord", "is it hot", {"getWeather"}},
        KeywordCase{"ReturnHoldsTurn", "return", {"doOnMac"}},
        KeywordCase{"ClockHoldsLock", "clock", {"doOnMac"}},
        KeywordCase{"TextAsAWordStart", "summarize this text", {"getChats", "sendMessage", "findContact"}},
        KeywordCase{"NoGroup", "write me a poem", {}},
        KeywordCase{"Empty", "", {}},
        KeywordCase{"HebrewNearNeedsItsSpace", "ליד הבית", {"getMyLocation", "findPlace"}},
        KeywordCase{"HebrewNearWithoutSpace", "לידה", {}},
        KeywordCase{"HebrewScheduleWithItsQuote", "מה הלו\"ז שלי", {"getEvents", "createEvent", "changeEvent"}},
        KeywordCase{"HebrewStemWithPrefix", "בתמונות", {"findImage", "findPhotos"}},
        KeywordCase{"HebrewWeather", "מזג האוויר מחר", {"getWeather"}},
        KeywordCase{"TimerMinutes", "in 5 minutes", {"setTimer"}},
        KeywordCase{"HebrewTimer", "בעוד 10 דקות", {"setTimer"}},
        KeywordCase{"TickerWord", "price of USD", {"getQuote"}},
        KeywordCase{"CallAndDirections", "call mom about the route",
                    {"call", "findContact", "getDirections"}},
        KeywordCase{"Link", "read https://example.org/a", {"readPage"}},
        KeywordCase{"OpenApp", "open the calculator app", {"openWebsite", "openApp", "listOpenApps"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolChoice, ANameTheBuildHasNoToolForBringsNothing) {
  setTools({std::make_shared<NamedTool>("getWeather")}, {});
  EXPECT_EQ(names(toolsFor("weather")), std::vector<std::string>{"getWeather"});
}

TEST_F(ToolChoice, SmallTalkIsGreetingsThanksAndSymbolsOnly) {
  for (const char* text : {"hi", "Hi there!", "thanks 🙏", "hi, thanks 😊", "Good morning kelbrin",
                           "שלום", "תודה רבה!", "בוקר טוב 🙂 להתראות", "ok. cool"}) {
    EXPECT_TRUE(smallTalk(text)) << text;
  }
  for (const char* text : {"hi, thanks 😊 what is 2+2?", "thanks for the help with my essay",
                           "שלום, מה השעה?", "", "hiking"}) {
    EXPECT_FALSE(smallTalk(text)) << text;
  }
}

struct NeedCase {
  const char* name;
  base::Json turn;
  std::vector<std::string> tools;
};

class Needs : public ToolChoice, public ::testing::WithParamInterface<NeedCase> {};

TEST_P(Needs, OneGenerationNamesTheKindsOfHelp) {
  base::Json script = {{"record", (root / "requests.jsonl").string()},
                       {"turns", base::Json::array({GetParam().turn})}};
  fm::setBackend(std::make_shared<fm::ScriptedBackend>(script));
  EXPECT_EQ(names(neededTools("who won the game\n")), GetParam().tools);

  auto requests = recordedRequests(root);
  ASSERT_FALSE(requests.empty());
  const base::Json& request = requests[0];
  EXPECT_EQ(request["model"], "default");
  EXPECT_TRUE(request["tools"].empty());
  EXPECT_TRUE(request["schemaInPrompt"]);
  EXPECT_EQ(request["options"], base::Json::object());
  EXPECT_EQ(request["prompt"], "who won the game\n");
  EXPECT_EQ(base::dump(request["schema"], {.compact = true}),
            R"({"type":"object","properties":{"needs":{"type":"array","description":)"
            R"("What answering the message takes: none for plain conversation","items":{"type":)"
            R"("string","enum":["none","web","weather","places","pictures","calendar","mail",)"
            R"("contacts","reminders","timer","call","directions","clipboard","messages",)"
            R"("shortcuts","apps","macAction","files","quotes"]}}},"required":["needs"],)"
            R"("x-order":["needs"],"additionalProperties":false})");
  std::string instructions = request["transcript"][0]["text"];
  EXPECT_TRUE(instructions.starts_with("Pick what the user's message needs from the web, their own data or Mac."));
  EXPECT_TRUE(instructions.ends_with("or a currency's exchange rate."));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Needs,
    ::testing::Values(
        NeedCase{"NoneGivesNothing", {{"content", {{"needs", {"none"}}}}}, {}},
        NeedCase{"Web", {{"content", {{"needs", {"web"}}}}}, {"searchWeb", "readWikipedia"}},
        NeedCase{"RepeatsKept", {{"content", {{"needs", {"mail", "contacts"}}}}},
                 {"getEmails", "sendEmail", "findContact", "findContact"}},
        NeedCase{"ValueOutsideTheChoice", {{"content", {{"needs", {"web", "music"}}}}}, {}},
        NeedCase{"Refusal", {{"error", "guardrailViolation"}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vimbry
