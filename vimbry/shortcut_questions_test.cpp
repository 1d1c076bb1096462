#include "build_paths.h"
#include "vimbry/shortcut_questions.h"

#include <gtest/gtest.h>

#include "platform/model/fm_scripted.h"
#include "platform/model/foundation_models_backend.h"
#include "vimbry/message_reset.h"
#include "vimbry/state.h"
#include "vimbry/test_binary.h"
#include "vimbry/test_home.h"
#include "vimbry/test_pipes.h"
#include "vimbry/test_stand_in_tools.h"
#include "vimbry/tools/calendar/day_words.h"
#include "vimbry/tools/places/quote_words.h"

namespace vimbry {
namespace {

namespace fm = platform::fm;

// The shortcuts inside the program, asked of the real calendar and place questions; the
// tools they call are stand-ins that answer the documented texts.
class ProgramQuestions : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    arguments({"--chat"});
    inHebrew = false;
    setShortcutQuestions(programQuestions());
  }
  void TearDown() override {
    fm::setBackend(nullptr);
    setShortcutQuestions({});
    setTools({}, {});
    cards.set({});
    calendar::nextShown = calendar::usualNextShown;
    TestHome::TearDown();
  }
  void withTools() {
    setTools({}, {std::make_shared<ScriptedTool>("getDirections",
                                              [this](const fm::GeneratedContent& c) {
                                                called = c.json();
                                                return c.text("to") + ": 95 min, 7.9 km from here";
                                              }),
                  std::make_shared<ScriptedTool>("getEvents", [this](const fm::GeneratedContent& c) {
                    called = c.json();
                    shownNext = calendar::nextShown;
                    return "Now: Standup\nNext: Review\nLater: Lunch";
                  })});
  }
  void remember(const std::vector<std::string>& facts) {
    std::filesystem::create_directories(root / ".kelbrin_memory");
    base::files::write_atomic(root / ".kelbrin_memory" / "facts.json", base::dump(base::Json(facts)));
  }
  bool round(const std::string& typedWords, std::vector<std::vector<std::string>> turns = {}) {
    chat = Chat{"", std::move(turns), "My message: " + typedWords, std::nullopt, {}};
    words = typedWords;
    return shortcutAnswered({chat, words, offered}, prompt);
  }

  LinePipes pipes;
  Chat chat;
  std::string words;
  std::string prompt = "p";
  Tools offered;
  base::Json called;
  int shownNext = 0;
};

TEST_F(ProgramQuestions, ATripHomeTakesTheAddressAndModeFromTheFacts) {
  withTools();
  remember({"Home address: 12 Herzl St, Haifa", "Walks home"});
  EXPECT_TRUE(round("how long to get home?"));
  EXPECT_EQ(pipes.written(), "Home on foot: 95 min (7.9 km)\n");
  EXPECT_EQ(called, (base::Json{{"to", "home"}, {"mode", "walking"}}));
}

TEST_F(ProgramQuestions, ATripWithoutASavedAddressAsksForIt) {
  withTools();
  EXPECT_TRUE(round("כמה זמן לעבודה?"));
  EXPECT_EQ(pipes.written(), "What's your work address?\n");
  EXPECT_TRUE(called.is_null()) << "the directions tool ran";
}

TEST_F(ProgramQuestions, AFollowUpAsksForTheMeetingAfterTheNext) {
  withTools();
  EXPECT_TRUE(round("and then?", {{"what's my next meeting", "Your next meeting: Review"}}));
  EXPECT_EQ(pipes.written(), "After it: Lunch\n");
  EXPECT_EQ(called, (base::Json{{"when", "next"}}));
  EXPECT_EQ(shownNext, 5) << "two ahead lists two plus three";
}

TEST_F(ProgramQuestions, HebrewQuestionsGetHebrewAnswers) {
  inHebrew = true;
  setTools({}, {std::make_shared<ScriptedTool>("getEvents", [this](const fm::GeneratedContent& c) {
    called = c.json();
    return "עכשיו: עמידה יומית\nהבאה: סקירה\nאחר כך: ארוחת צהריים";
  })});
  EXPECT_TRUE(round("מה הפגישה הבאה שלי?"));
  EXPECT_EQ(pipes.written(), "הפגישה הבאה שלך: סקירה\n");

  EXPECT_FALSE(round("ומחר?", {{"מה יש לי היום", "שתי פגישות"}}));
  EXPECT_EQ(called, (base::Json{{"when", "tomorrow"}}));
  EXPECT_TRUE(prompt.starts_with("p\n\n(היומן של המשתמש לזה, נקרא עכשיו;")) << prompt;
}

TEST_F(ProgramQuestions, ADayQuestionAddsTheDaysCalendarToThePrompt) {
  withTools();
  EXPECT_FALSE(round("am I free next week?"));
  EXPECT_EQ(called, (base::Json{{"when", "nextWeek"}}));
  EXPECT_TRUE(prompt.ends_with(":\nNow: Standup\nNext: Review\nLater: Lunch)")) << prompt;
  EXPECT_EQ(pipes.written(), "");
}

TEST_F(ProgramQuestions, AShortPriceQuestionIsAnsweredWithTheQuotesSentence) {
  fm::setBackend(std::make_shared<fm::ScriptedBackend>(
      base::Json{{"turns", base::Json::array({{{"content", {{"symbol", "AAPL"}}}}})}}));
  places::quoteSaid.set("stale");
  offered = {std::make_shared<ScriptedTool>("getQuote", [this](const fm::GeneratedContent& c) {
    called = c.json();
    EXPECT_EQ(places::quoteSaid.get(), "") << "emptied before the call";
    places::quoteSaid.set("Apple Inc.: 210.50 USD (+1.20% since the last close).");
    return std::string("Apple Inc. (AAPL, NasdaqGS): 210.50 USD");
  })};
  EXPECT_TRUE(round("what's the price of apple?"));
  EXPECT_EQ(pipes.written(), "Apple Inc.: 210.50 USD (+1.20% since the last close).\n");
  EXPECT_EQ(called, (base::Json{{"symbol", "AAPL"}}));
}

TEST_F(ProgramQuestions, WithoutTheirToolsTheChecksStayQuiet) {
  remember({"Home address: 12 Herzl St, Haifa", "Walks home"});
  for (const char* typed : {"how long to get home?", "what's my next meeting", "what's on my calendar today"}) {
    EXPECT_FALSE(round(typed)) << typed;
  }
  EXPECT_EQ(pipes.written(), "");
  EXPECT_EQ(prompt, "p");
}

TEST_F(ProgramQuestions, EachMessageStartsWithFiveNextEvents) {
  useProgramQuestions();
  calendar::nextShown = 8;
  resetMessage();
  EXPECT_EQ(calendar::nextShown, 5);
}

// The shipping program's checks leave to the model every question they do not answer
// themselves, rather than fail the round on a missing tool. (The next-meeting question is
// answered without the model: the calendar tools' own run test has it.)
class ShippingProgram : public TestHome, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShippingProgram, LeavesQuestionsWithoutToolsToTheModel) {
  std::filesystem::create_directories(root / ".kelbrin_memory");
  base::files::write_atomic(root / ".kelbrin_memory" / "facts.json",
                            R"(["Home address: 12 Herzl St, Haifa", "Walks home"])");
  base::Json request = {{"instructions", ""},
                        {"turns", base::Json::array()},
                        {"message", std::string("My message: ") + GetParam() + "\n\n(Now: Monday 9:00)"}};
  base::Json script = {{"turns", base::Json::array({{{"match", {{"schema", "Needs"}}}, {"content", {{"needs", {"none"}}}}},
                                                    {{"text", "Model."}}})}};
  auto run = runBinary({.binary = VIMBRY_BINARY,
                        .flags = {"--chat", "--disclaimed"},
                        .input = base::dump(request, {.compact = true, .ensure_ascii = false}),
                        .environment = {{"KELBRIN_FM_SCRIPT", writeScript(root, script)}}});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "Model.\n");
}

INSTANTIATE_TEST_SUITE_P(Table, ShippingProgram,
                         ::testing::Values("how long to get home?", "what's on my calendar today"),
                         [](const auto& info) { return "Question" + std::to_string(info.index); });

}  // namespace
}  // namespace vimbry
