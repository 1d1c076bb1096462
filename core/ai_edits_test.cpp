#include "core/ai_edits.h"

#include <gtest/gtest.h>

#include <future>

#include "base/text.h"
#include "core/assist_prompts.h"
#include "core/assist_test_fixture.h"
#include "core/rewrite_prompts.h"

namespace core::test {
namespace {

using ::testing::FakeField;

class EditTest : public AssistTest {
 protected:
  void SetUp() override {
    AssistTest::SetUp();
    save_config({{"vendor", "apple"}});
    // Typing over a selection replaces it, as in a real field.
    fake->script<void(const int&, const std::string&, const bool&)>(
        Op::retype, [this](const int& count, const std::string& typed, const bool&) {
          auto f = fake->focused();
          std::string text = f->text;
          if (f->selection && count == 0) {
            auto at = text.find(*f->selection);
            text.replace(at, f->selection->size(), typed);
            f->selection.reset();
          } else {
            long len = static_cast<long>(base::text::length(text));
            text = base::text::slice(text, 0, len - count) + typed;
          }
          f->text = text;
        });
  }
  void edit(const Prompt& prompt, std::optional<std::string> start = std::nullopt) {
    run([&] { revise_active_text(*c, prompt, start); });
  }
};

TEST_F(EditTest, AResultReplacesExactlyTheSelection) {
  FakeField box;
  box.name = "box";
  box.text = "Dear Ann,\nthe wether is nice.\nBest";
  box.selection = "the wether is nice.";
  auto f = fake->focus(box);
  answer_with([](const std::string& text, const ReviseCall&) {
    EXPECT_EQ(text, "the wether is nice.");
    return std::string("The weather is nice.");
  });
  edit(std::string("Fix it.\n\n"));
  EXPECT_EQ(f->text, "Dear Ann,\nThe weather is nice.\nBest");
  EXPECT_EQ(fake->calls_of("retype"), (std::vector<base::Json>{{0, "The weather is nice.", false}}));
}

TEST_F(EditTest, ASelectionChangedWhileTheModelWorkedDropsTheReply) {
  FakeField box;
  box.name = "box";
  box.text = "one two three";
  box.selection = "two";
  auto f = fake->focus(box);
  answer_with([&](const std::string&, const ReviseCall&) {
    f->selection = "three";
    return std::string("TWO");
  });
  edit(std::string("Shout it.\n\n"));
  EXPECT_EQ(f->text, "one two three");
  EXPECT_EQ(fake->count("retype"), 0);
  EXPECT_EQ(fake->count("set_text"), 0);
}

TEST_F(EditTest, EscAbandonsARunningEditAndLeavesTheFieldUntouched) {
  auto f = field("i has a question");
  std::promise<void> asked;
  std::promise<void> release;
  auto released = release.get_future().share();
  answer_with([&, released](const std::string&, const ReviseCall&) {
    asked.set_value();
    released.wait();
    return std::string("I have a question.");
  });
  std::thread job([&] { revise_active_text(*c, std::string(ENGLISH_PROMPT), std::nullopt); });
  asked.get_future().wait();
  c->cancel->set();  // Esc
  ASSERT_TRUE(eventually([&] {
    if (clock->waiters() > 0) clock->advance(0.05);
    return fake->calls_of("show_busy").size() >= 2;
  }));
  job.join();
  release.set_value();  // the late reply comes and is dropped
  EXPECT_EQ(f->text, "i has a question");
  EXPECT_EQ(fake->count("retype"), 0);
  EXPECT_EQ(fake->count("set_text"), 0);
  EXPECT_EQ(fake->calls_of("show_busy").back(), base::Json::array({nullptr}));
}

TEST_F(EditTest, TheCaretAtTheEndRetypesOnlyTheTailElseTheSpanIsReplacedInPlace) {
  auto f = field("see you tmrw");
  answer_with([](const std::string&, const ReviseCall&) { return std::string("see you tomorrow"); });
  edit(std::string(ENGLISH_PROMPT));
  EXPECT_EQ(f->text, "see you tomorrow");
  EXPECT_EQ(fake->calls_of("retype"), (std::vector<base::Json>{{3, "omorrow", false}}));
  EXPECT_EQ(fake->calls_of("set_layout"), (std::vector<base::Json>{{"en"}}));

  fake->forget_calls();
  f->text = "tmrw we meet";
  f->caret = 2;
  answer_with([](const std::string&, const ReviseCall&) { return std::string("tomorrow we meet"); });
  edit(std::string(ENGLISH_PROMPT));
  EXPECT_EQ(fake->calls_of("set_text"),
            (std::vector<base::Json>{{"box", "tmrw we meet", "tomorrow we meet"}}));
}

TEST_F(EditTest, TheEmojiGoesAfterTheLastWordBeforeTheTrailingSpace) {
  auto f = field("see you soon\n");
  answer_with([](const std::string&, const ReviseCall&) { return std::string(" 🙂 "); });
  edit(std::string(EMOJI_PROMPT));
  EXPECT_EQ(f->text, "see you soon 🙂\n");
}

TEST_F(EditTest, RevisionSeesTheConversationAboveTheField) {
  auto f = field("I can meet you at");
  fake->answer(Op::field_chat, std::optional<std::string>("Dana: 4 pm or 6 pm?"));
  answer_with([](const std::string&, const ReviseCall&) {
    return std::string("I can meet you at 6 pm.\n\nBest,\n[Your Name]");
  });
  edit(std::string(REVISE_PROMPT), "Revision");
  EXPECT_EQ(f->text, "I can meet you at 6 pm.");
  const std::string prompt = model_calls().at(0).prompt;
  EXPECT_EQ(prompt.rfind(std::string(REVISE_PROMPT), 0), 0u);
  EXPECT_NE(prompt.find("Conversation above the field:\nDana: 4 pm or 6 pm?\n\n"
                        "Draft to revise and, if unfinished, complete:\n"),
            std::string::npos);
}

TEST_F(EditTest, RevisionDoesNothingWhereTheTextCannotBeEditedWhileEnglishOpensTheWindow) {
  FakeField page;
  page.name = "page";
  page.text = "Ein Text";
  page.editable = false;
  fake->focus(page);
  edit(std::string(REVISE_PROMPT), "Revision");
  EXPECT_EQ(fake->count("show_selection"), 0);
  EXPECT_TRUE(model_calls().empty());
  edit(std::string(ENGLISH_PROMPT), "Translation");
  ASSERT_EQ(fake->count("show_selection"), 1);
  EXPECT_EQ(fake->calls_of("show_selection")[0][3], "Translation");
}

TEST_F(EditTest, TheReviseKeyInAnEmptyMessageBoxSuggestsReplies) {
  save_config({{"vendor", "apple"}, {"ai_complete", true}});
  FakeField box;
  box.name = "box";
  box.message_box = true;
  fake->focus(box);
  fake->answer(Op::field_chat, std::optional<std::string>("Dana: lunch at 1?"));
  answer_with([](const std::string&, const ReviseCall& call) {
    EXPECT_NE(call.prompt.find("Write 3 different short replies"), std::string::npos);
    return std::string("Sure!\nCan't today\nMake it 2?");
  });
  edit(std::string(REVISE_PROMPT), "Revision");
  const auto shown = fake->calls_of("show_suggestion");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0][1], base::Json::array({"Sure!", "Can't today", "Make it 2?"}));
  // Asked again for the same chat, the replies show again without the model.
  edit(std::string(REVISE_PROMPT), "Revision");
  EXPECT_EQ(fake->calls_of("show_suggestion").size(), 2u);
  EXPECT_EQ(model_calls().size(), 1u);
}

TEST(AiEdits, AnAddedSignoffIsDroppedUnlessTheTextHadAPlaceholder) {
  EXPECT_EQ(drop_added_signoff("hi, can we talk", "Hi, can we talk?\n\nBest,\n[Your Name]"),
            "Hi, can we talk?");
  EXPECT_EQ(drop_added_signoff("hi [your name]", "Hi,\nBest,\n[Your Name]"),
            "Hi,\nBest,\n[Your Name]");
  EXPECT_EQ(drop_added_signoff("hi", "Hi there."), "Hi there.");
}

struct SummaryCase {
  const char* name;
  int words;
  const char* bullets_and_limit;  // "" for the one-sentence prompt
};

class SummaryPrompt : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryPrompt, FitsTheTextsLength) {
  std::string text;
  for (int i = 0; i < GetParam().words; ++i) text += "word ";
  const std::string prompt = summarize_prompt(text);
  if (std::string(GetParam().bullets_and_limit).empty()) {
    EXPECT_EQ(prompt.rfind("Summarize the text below, written in English, in one sentence", 0), 0u);
  } else {
    EXPECT_NE(prompt.find(GetParam().bullets_and_limit), std::string::npos) << prompt;
  }
}

INSTANTIATE_TEST_SUITE_P(
    AiEdits, SummaryPrompt,
    ::testing::Values(SummaryCase{"short", 79, ""},
                      SummaryCase{"medium", 600, "Then 5 bullet points", },
                      SummaryCase{"medium_limit", 600, "At most 120 words"},
                      SummaryCase{"long", 6000, "Then 12 bullet points"},
                      SummaryCase{"long_limit", 6000, "At most 1200 words"},
                      SummaryCase{"half_to_even", 300, "Then 2 bullet points"},
                      SummaryCase{"floor_of_forty", 100, "At most 40 words"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AiEdits, TheFinishedSentenceIsAskedOnlyWhenBothStopMidSentence) {
  Services services;
  int asked = 0;
  services.revise = [&](const std::string& text, const base::Json&, const std::string&,
                        const ReviseCall& call) {
    ++asked;
    EXPECT_EQ(call.timeout, 10);
    EXPECT_NE(call.prompt.find("typing in a text being revised to someone else"), std::string::npos);
    return text + " the report tomorrow.";
  };
  EXPECT_EQ(finish_sentence(services, "i will send you", "I will send you\n", {}, ""),
            "I will send you the report tomorrow.\n");
  EXPECT_EQ(finish_sentence(services, "i will send it.", "I will send you", {}, ""),
            "I will send you");
  EXPECT_EQ(asked, 1);
}

TEST(AiEdits, AskTextShowsBothTextsOnlyWhenTheWindowWasChanged) {
  EXPECT_EQ(ask_text(std::string(" the text "), "the text", {}), "the text");
  EXPECT_EQ(ask_text(std::string(" "), "the page", {}), "the page");
  EXPECT_EQ(ask_text(std::string("the text"), "a summary", {{"q", "a summary"}}), "the text");
  EXPECT_EQ(ask_text(std::string("the text"), "an edit", {}),
            "Original text:\nthe text\n\nText shown now (an edit, a summary or a translation of "
            "it):\nan edit");
  EXPECT_EQ(command_prompt("  Make it short. ", "שלום לך"),
            "Make it short.\n\nDo that to the text below, written in Hebrew. Write it in Hebrew "
            "unless told otherwise. Reply with the resulting text only, nothing else.\n\n");
}

}  // namespace
}  // namespace core::test
