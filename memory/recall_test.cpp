#include "memory/recall.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "memory/memory_work_fixture.h"

namespace memory {
namespace {

using Lines = std::vector<std::string>;

constexpr double T = 1'760'000'000.0;  // 2025-10-09 08:53:20 UTC

class Recall : public testing_home::MemoryWork {
 protected:
  // Keeps a row and gives it a vector: the one every question means, or one no question means.
  void keep_meant(std::string app, std::string channel, std::string sender, std::string direction,
                  std::string text, double ts, bool meant_by_questions) {
    keep_row(std::move(app), std::move(channel), std::move(sender), std::move(direction), std::move(text), ts);
    const auto id = unembedded(1000).at(0).first;
    set_vectors({{id, meant_by_questions ? meant() : Vector{std::string(EMBED_MODEL), {0.0, 1.0}}}});
  }
};

TEST_F(Recall, AMessageWithNothingToLookForLeavesTheStoreUntouched) {
  for (const char* message : {"what did you do today", "is it ok by you", "the messages I sent",
                              "מה שלחתי הודעה", "Meeting said wrote"}) {
    EXPECT_EQ(recall(message, "anthropic"), Lines{}) << message;
  }
  EXPECT_FALSE(std::filesystem::exists(DB_PATH()));
  EXPECT_TRUE(logged().empty());
}

TEST_F(Recall, ANamedPersonGivesTheLastSentAndGotLinesFirstThenTheRestOldestFirst) {
  keep_row("WhatsApp", "Dana", "Dana", "received", "Are we still on for Friday?", T, {{"chat", "Dana"}});
  keep_row("WhatsApp", "Dana", "", "sent", "Yes, at the harbour", T + 60, {{"chat", "Dana"}});
  keep_row("WhatsApp", "Dana", "Dana", "received", "Bring the kites", T + 120, {{"chat", "Dana"}});
  keep_row("Slack", "general", "Omer", "received", "Standup moved", T + 30);

  const Lines lines = recall("What did Dana say about Friday?", "anthropic");
  EXPECT_EQ(lines, (Lines{
                       "The last message I sent there: [2025-10-09 08:54] WhatsApp · Dana · Me: Yes, at the harbour\n",
                       "The last message I got there: [2025-10-09 08:55] WhatsApp · Dana · Dana: Bring the kites\n",
                       "[2025-10-09 08:53] WhatsApp · Dana · Dana: Are we still on for Friday?\n",
                       "[2025-10-09 08:54] WhatsApp · Dana · Me: Yes, at the harbour\n",
                       "[2025-10-09 08:55] WhatsApp · Dana · Dana: Bring the kites\n",
                   }));
}

TEST_F(Recall, AQuestionAboutAMeetingIsSearchedByWordsAndByMeaningOnlyForACloudModel) {
  keep_meant("Meeting", "Q3 plan", "", "summary", "Numbers for the third quarter stay as they are", T, true);
  keep_meant("Slack", "general", "Omer", "received", "Lunch is on the roof", T + 5, false);
  const std::string question = "What was decided in the budget meeting?";

  const std::string meant_line = "[2025-10-09 08:53] Meeting · Q3 plan (summary): Numbers for the third quarter stay as they are\n";
  EXPECT_EQ(recall(question, "anthropic"), Lines{meant_line});
  EXPECT_EQ(recall(question, "apple"), Lines{});

  // Found by its words, it needs no second search.
  keep_meant("Notes", "Plans", "", "kept", "The budget is frozen until March", T + 10, false);
  EXPECT_EQ(recall(question, "apple"),
            Lines{"[2025-10-09 08:53] Notes · Plans · ?: The budget is frozen until March\n"});
  // A question about no meeting or message is searched by meaning from the start.
  EXPECT_EQ(recall("How big is the budget?", "apple").size(), 2u);
}

TEST_F(Recall, TheOnDeviceRoomSkipsALineTooLongAndTakesALaterShorterOne) {
  const std::string long_text(1850, 'x');
  keep_row("WhatsApp", "Dana", "Dana", "received", "Short and older", T, {{"chat", "Dana"}});
  keep_row("WhatsApp", "Dana", "Dana", "received", long_text, T + 60, {{"chat", "Dana"}});
  const std::string long_line = "[2025-10-09 08:54] WhatsApp · Dana · Dana: " + long_text + "\n";
  const std::string short_line = "[2025-10-09 08:53] WhatsApp · Dana · Dana: Short and older\n";

  EXPECT_EQ(recall("Anything from Dana?", "apple"),
            (Lines{"The last message I got there: " + long_line, short_line}));
  EXPECT_EQ(recall("Anything from Dana?", "openai"),
            (Lines{"The last message I got there: " + long_line, short_line, long_line}));
}

TEST_F(Recall, AReplyReadWithoutItsSenderIsNeverRecalled) {
  keep_meant("Mail", "Your visit", "", "received", "The dentist can see you at nine", T, true);
  keep_meant("Mail", "Your visit", "Clinic", "received", "The dentist moved you to ten", T + 5, true);
  EXPECT_EQ(recall("When is my dentist appointment?", "anthropic"),
            Lines{"[2025-10-09 08:53] Mail · Your visit · Clinic: The dentist moved you to ten\n"});
}

TEST_F(Recall, AFailingSearchIsLoggedAndRecallsNothing) {
  keep_row("Slack", "general", "Omer", "received", "The dentist called", T);
  std::filesystem::remove(DB_PATH());
  std::filesystem::create_directory(DB_PATH());  // not a database any more
  EXPECT_EQ(recall("Did the dentist call?", "anthropic"), Lines{});
  ASSERT_EQ(logged().size(), 1u);
  EXPECT_TRUE(logged()[0].starts_with("Recall failed: ")) << logged()[0];
}

TEST(RecalledLine, NamesWhoSaidIt) {
  testing::ScopedTimeZone zone("Asia/Jerusalem");
  struct Case {
    MessageHit hit;
    std::string line;
  };
  const Case cases[] = {
      {{1, {"Meeting", "Budget review", "", "transcript", "We agreed.", T}},
       "[2025-10-09 11:53] Meeting · Budget review (transcript): We agreed.\n"},
      {{2, {"Slack", "general", "", "sent", "On my way", T}}, "[2025-10-09 11:53] Slack · general · Me: On my way\n"},
      {{3, {"Safari", "News", "", "seen", "Rain tomorrow", T}},
       "[2025-10-09 11:53] Safari · News · On my screen: Rain tomorrow\n"},
      {{4, {"Read later", "An article", "", "saved", "How to sleep", T}},
       "[2025-10-09 11:53] Read later · An article · Saved for later: How to sleep\n"},
      {{5, {"WhatsApp", "Family", "Noa", "received", "שלום", T}}, "[2025-10-09 11:53] WhatsApp · Family · Noa: שלום\n"},
      {{6, {"Notes", "List", "", "kept", "Milk", T}}, "[2025-10-09 11:53] Notes · List · ?: Milk\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(_recalled(c.hit), c.line);
}

TEST(Keywords, KeepTheUncommonWordsAsWritten) {
  EXPECT_EQ(_keywords("Where is Dana's dentist appointment today?"),
            (Lines{"Dana's", "dentist", "appointment"}));
  EXPECT_EQ(_keywords("is it on at 10"), Lines{});
  EXPECT_EQ(_keywords("מתי הפגישה עם דנה"), (Lines{"מתי", "הפגישה", "דנה"}));
}

TEST(RecallPatterns, MatchTheirWordsOnly) {
  struct Case {
    const base::Regex& pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {SELF_QUESTION(), "Who are you?", true},
      {SELF_QUESTION(), "What tools are available", true},
      {SELF_QUESTION(), "which tools do you have", true},
      {SELF_QUESTION(), "ומי אתה בכלל", true},
      {SELF_QUESTION(), "מה שמי", true},
      {SELF_QUESTION(), "Who is Dana?", false},
      {SELF_QUESTION(), "ששמי", false},
      {SENT_DETAIL(), "what was the Zoom link", true},
      {SENT_DETAIL(), "מה הקוד", true},
      {SENT_DETAIL(), "שלח לי את הסיסמה", true},
      {SENT_DETAIL(), "the zip code area", true},
      {SENT_DETAIL(), "barcode", false},
      {LEARN_CUE(), "I'm moving to Haifa", true},
      {LEARN_CUE(), "אשתי עובדת בבנק", true},
      {LEARN_CUE(), "What time is it", false},
      {RELATIONS(), "Daughter", true},
      {RELATIONS(), "בת זוג", true},
      {RELATIONS(), "Flight", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.pattern.contains(c.text), c.matches) << c.text;
  EXPECT_FALSE(RELATIONS().fullmatch("Sons"));
}

}  // namespace
}  // namespace memory
