#include "core/text_window.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/text.h"
#include "core/assist_prompts.h"
#include "core/assist_test_fixture.h"

namespace core::test {
namespace {

namespace text = base::text;

// Paragraphs numbered in order, so that a joined answer shows whether any piece moved.
std::string paragraphs(int count, int words) {
  std::string out;
  for (int p = 0; p < count; ++p) {
    if (p) out += "\n\n";
    for (int w = 0; w < words; ++w) out += (w ? " w" : "p") + std::to_string(p);
  }
  return out;
}

class WindowTest : public AssistTest {};

TEST_F(WindowTest, ChunkedRewritesJoinBackInOrder) {
  const std::string whole = paragraphs(45, 50);  // about 9,000 characters
  answer_with([](const std::string& piece, const ReviseCall& call) {
    EXPECT_LE(text::length(piece), CHUNK_APPLE);
    EXPECT_EQ(call.timeout, std::max(30.0, text::length(piece) / 100.0));
    return text::upper(text::strip(piece));
  });
  std::vector<std::string> streamed;
  const std::string answer =
      revise_long(c->services(), whole, base::Json{{"vendor", "apple"}}, "", "Upper.\n\n", true,
                  [&](const std::string& so_far) { streamed.push_back(so_far); });
  EXPECT_EQ(answer, text::upper(whole));
  EXPECT_GE(model_calls().size(), 3u);
  ASSERT_EQ(streamed.size(), model_calls().size());
  EXPECT_EQ(streamed.back(), answer);
}

TEST_F(WindowTest, ATextTooLongForTheOnDeviceModelIsHalved) {
  const std::string whole = paragraphs(12, 50);  // over 1,000 characters
  answer_with([&](const std::string& piece, const ReviseCall&) -> std::string {
    if (piece == whole) throw std::runtime_error("vimbry: exceededContextWindowSize (4096)");
    return piece;
  });
  EXPECT_EQ(revise_long(c->services(), whole, base::Json{{"vendor", "anthropic"}}, "", "P", true),
            whole);
  const auto calls = model_calls();
  ASSERT_GE(calls.size(), 3u);
  std::string joined;
  for (std::size_t i = 1; i < calls.size(); ++i) {
    EXPECT_LE(text::length(calls[i].text), text::length(whole) / 2 + 1);
    joined += calls[i].text;
  }
  EXPECT_EQ(joined, whole);

  // A short text, or any other failure, goes to the caller.
  answer_with([](const std::string&, const ReviseCall&) -> std::string {
    throw std::runtime_error("exceededContextWindowSize");
  });
  EXPECT_THROW(revise_long(c->services(), "short", base::Json::object(), "", "P", true),
               std::runtime_error);
}

TEST_F(WindowTest, ALongSummaryIsReadInPiecesThenSummedUpOnce) {
  const std::string whole = paragraphs(150, 50);  // about 30,000 characters
  const std::string piece_prompt =
      fmt::format(fmt::runtime(SUMMARIZE_PIECE_PROMPT), "English");
  int piece = 0;
  answer_with([&](const std::string& text_in, const ReviseCall& call) {
    if (call.prompt == piece_prompt) return "- point " + std::to_string(piece++);
    return "summary of " + text_in;
  });
  const std::string answer =
      revise_long(c->services(), whole, base::Json{{"vendor", "apple"}}, "", "Sum.\n\n", false,
                  {}, piece_prompt);
  const auto calls = model_calls();
  ASSERT_EQ(calls.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_LE(text::length(calls[i].text), READ_CHUNK_APPLE);
  EXPECT_EQ(calls[3].prompt, "Sum.\n\n");
  EXPECT_EQ(answer, "summary of - point 0\n\n- point 1\n\n- point 2");
}

TEST_F(WindowTest, ASecondQuestionCarriesTheFirstWithItsAnswer) {
  save_config({{"vendor", "apple"}});
  fake->lack(Op::selection_ready);
  fake->answer(Op::selected_text, std::optional<std::string>("The meeting moved to Monday."));
  answer_with([](const std::string&, const ReviseCall& call) {
    return call.prompt.find("Earlier") == std::string::npos ? std::string("Monday.")
                                                            : std::string("At 10.");
  });
  run([&] { read_selection(*c, std::nullopt, std::nullopt); });
  auto act = fake->callback<void(const std::string&, const std::optional<std::string>&,
                                 const std::string&)>(Op::show_selection);
  ASSERT_TRUE(act);
  act("Answer", std::string("When is it?"), "The meeting moved to Monday.");
  act("Answer", std::string("What time?"), "The meeting moved to Monday.");
  while (c->task_queue->size() > 0) {
    auto job = c->task_queue->take(0);
    if (job) run(*job);
  }
  const auto calls = model_calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].text, "The meeting moved to Monday.");
  EXPECT_NE(calls[1].prompt.find("Earlier in this conversation:\nQ: When is it?\nA: Monday.\n"
                                 "Question: What time?\n\nText:\n"),
            std::string::npos);
  const auto results = fake->results();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1].final, std::optional<std::optional<std::string>>(std::string("At 10.")));
}

TEST_F(WindowTest, EscStopsTheStreamAndTheWindowGetsNoAnswer) {
  save_config({{"vendor", "apple"}});
  answer_with([&](const std::string&, const ReviseCall& call) {
    call.on_text("The first");
    c->cancel->set();
    call.on_text("The first words");
    return std::string("never shown");
  });
  auto history = std::make_shared<History>();
  run([&] {
    answer_selection(*c, "a text", base::Json{{"vendor", "apple"}}, "", "Summary", std::nullopt,
                     history);
  });
  const auto results = fake->results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].partials, std::vector<std::string>{"The first"});
  ASSERT_TRUE(results[0].final.has_value());  // filled, with no answer
  EXPECT_FALSE(results[0].final->has_value());
}

}  // namespace
}  // namespace core::test
