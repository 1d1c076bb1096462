#include "agent/conversation_handlers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent/chat_tools_fixture.h"
#include "agent/python_sandbox.h"
#include "base/text.h"

namespace agent {
namespace {

using base::Json;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST_F(ChatTools, AskUserShowsTwelveChoicesAndKeepsThePick) {
  std::vector<std::string> fifteen;
  for (int i = 1; i <= 15; ++i) fifteen.push_back("Choice " + std::to_string(i));
  answering({std::string("Choice 3")});
  const std::string question = std::string(250, 'q');
  EXPECT_EQ(call("askUser", {{"question", question}, {"choices", base::text::join(fifteen, " | ")}}),
            "The user picked: Choice 3");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].choices, std::vector<std::string>(fifteen.begin(), fifteen.begin() + MOST_CHOICES));
  EXPECT_EQ(asked[0].title, std::string(200, 'q'));
  EXPECT_EQ(asked[0].details, "");

  answering({false});
  EXPECT_EQ(call("askUser", {{"question", "Which?"}, {"choices", "A|B"}}), "The user picked none.");
  EXPECT_EQ(facts().picked, (std::vector<std::string>{"Choice 3", ""}));
}

TEST_F(ChatTools, AskUserWithoutChoicesOrAWayToAskAsksNothing) {
  answering({std::string("A")});
  EXPECT_EQ(call("askUser", {{"question", "Which?"}, {"choices", " | |  ||"}}), "The user picked none.");
  EXPECT_EQ(call("askUser", {{"question", "Which?"}}), "The user picked none.");
  EXPECT_THAT(asked, IsEmpty());
  turn->confirm = nullptr;
  EXPECT_EQ(call("askUser", {{"question", "Which?"}, {"choices", "A|B"}}), "The user picked none.");
}

TEST_F(ChatTools, CardsNeedTitlesAndJoinTheTurn) {
  EXPECT_EQ(call("showCards", {{"items", Json::array({{{"subtitle", "no title"}}})}}), "No cards: each needs a title");
  EXPECT_EQ(call("showCards"), "No cards: each needs a title");
  EXPECT_THAT(facts().cards, IsEmpty());

  EXPECT_EQ(call("showCards", {{"items", Json::array({{{"title", "Cafe Noir"}}, {{"title", "Bar Lev"}}})}}),
            "Shown to the user as 2 cards under your reply. Don't list them again: reply in a sentence or two");
  ASSERT_EQ(facts().cards.size(), 2u);
  EXPECT_EQ(facts().cards[1].title, "Bar Lev");
}

TEST_F(ChatTools, ThePlanIsEchoedAndADocumentFailureIsNotMade) {
  EXPECT_EQ(call("updatePlan"), "Plan saved:\n");
  EXPECT_EQ(call("updatePlan", {{"plan", "  1. look\n2. book  "}}), "Plan saved:\n1. look\n2. book");
  EXPECT_EQ(call("makeDocument", {{"kind", "xlsx"}, {"title", "Budget"}, {"content", "a,b"}}),
            "Not made: No xlsx: one of docx, pdf, rtf, html, csv, md, txt");
  turn->hebrew = true;
  call("updatePlan");
  EXPECT_EQ(said, (std::vector<std::string>{"Planning…", "Planning…", "Making the document…", "מתכנן…"}));
}

class RunPython : public ChatTools {
 protected:
  void SetUp() override {
    ChatTools::SetUp();
    use_script_runtime({SCRIPT_RUNTIME_BINARY});
    ASSERT_TRUE(python_offered()) << "bubblewrap confines scripts on this machine";
  }
  void TearDown() override {
    use_script_runtime({});
    ChatTools::TearDown();
  }
};

TEST_F(RunPython, AsksOnlyOnceOutsideWordsWereRead) {
  answering({true});
  EXPECT_EQ(call("runPython", {{"code", "print(6 * 7)"}}), "42\n");
  EXPECT_THAT(asked, IsEmpty()) << "nothing from outside was read yet";

  keep_row("WhatsApp", "Dana", "Dana", "received", "the invoice total is 420", NOW - HOUR);
  call("searchMyMessages", {{"query", "invoice total"}});
  EXPECT_EQ(call("runPython", {{"code", "print(420 / 2)"}}), "210.0\n");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Run this Python?");
  EXPECT_EQ(asked[0].details, "print(420 / 2)");
  EXPECT_EQ(asked[0].button, "Run");
  EXPECT_EQ(said.back(), "Running Python…");
}

TEST_F(RunPython, ARefusalOrAnUnattendedRunDoesNotRun) {
  turn->state->with([](TurnFacts& f) { f.fetched = true; });
  // An unattended run's confirmation allows nothing but app actions it was told to take.
  answering({false});
  EXPECT_EQ(call("runPython", {{"code", "open('ran', 'w').write('x')"}}), "The user didn't allow it.");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_THAT(said, IsEmpty()) << "nothing ran, so nothing said it was running";

  turn->confirm = nullptr;
  EXPECT_EQ(call("runPython", {{"code", "print('no one to ask')"}}), "no one to ask\n");
}

}  // namespace
}  // namespace agent
