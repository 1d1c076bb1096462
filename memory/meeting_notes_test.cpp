#include "memory/meeting_notes.h"

#include <gtest/gtest.h>

#include <mutex>

#include "agent/core_revise.h"
#include "base/text.h"
#include "core/settings.h"
#include "memory/meeting_files.h"
#include "testing/fake_vendor.h"
#include "testing/fixtures/temp_home.h"

namespace memory::meetings {
namespace {

namespace text = base::text;
using testing::FakeVendor;
using testing::VendorReply;

const base::Json ON_DEVICE = {{"vendor", "apple"}};
const base::Json CLOUD = {{"vendor", "anthropic"}, {"url", "http://127.0.0.1:1/v1/messages"}};

// A model that answers each call with what `answer` says of its text and prompt, and keeps
// every call.
class ModelCalls {
 public:
  struct Call {
    std::string text;
    std::string prompt;
    double timeout;
  };
  explicit ModelCalls(std::function<std::string(const std::string&, const std::string&)> answer)
      : answer_(std::move(answer)) {}
  Revise revise() {
    return [this](const std::string& t, const base::Json&, const std::string&,
                  const core::ReviseCall& call) {
      {
        std::lock_guard lock(mu_);
        calls_.push_back({t, call.prompt, call.timeout});
      }
      std::string reply = answer_(t, call.prompt);
      if (call.on_text) {
        for (std::size_t i = 1; i <= reply.size(); ++i) call.on_text(reply.substr(0, i));
      }
      return reply;
    };
  }
  std::vector<Call> calls() const {
    std::lock_guard lock(mu_);
    return calls_;
  }

 private:
  std::function<std::string(const std::string&, const std::string&)> answer_;
  mutable std::mutex mu_;
  std::vector<Call> calls_;
};

bool starts(const std::string& s, std::string_view prompt) {
  return s.rfind(std::string(prompt.substr(0, 30)), 0) == 0;
}

// Stamped lines of plain speech, `size` characters or a little more once the stamps are out.
std::string transcript_of(std::size_t size) {
  const std::string said = "we talked about the budget and the plan\n";
  std::string out = "2026-10-13 09:54\n";
  for (std::size_t spoken = out.size(); spoken < size; spoken += said.size())
    out += "[10:" + std::to_string(10 + spoken % 50) + "] " + said;
  return out;
}

using ProgressSeen = std::vector<std::pair<int, int>>;

TEST(MeetingNotes, ALongTranscriptIsReducedPieceByPieceOnTheCloudVendor) {
  testing::TempHome home;
  FakeVendor vendor;
  const base::Json config = {{"vendor", "anthropic"}, {"url", vendor.url("/v1/messages")}};
  for (int piece = 1; piece <= 3; ++piece)
    vendor.reply(VendorReply::json(testing::anthropic::message("- point " + std::to_string(piece))));
  vendor.reply(testing::anthropic::Stream().text({"# Budget\n\n", "The budget."}).stop("end_turn").reply());
  const std::string transcript = transcript_of(70000);
  ProgressSeen progress;
  std::vector<std::string> streamed;
  const std::string notes = meeting_notes(
      transcript, config, "key", [&](int done, int total) { progress.emplace_back(done, total); },
      [&](const std::string& so_far) { streamed.push_back(so_far); }, agent::core_revise);
  EXPECT_EQ(notes, "# Budget\n\nThe budget.");
  EXPECT_EQ(progress, (ProgressSeen{{1, 3}, {2, 3}, {3, 3}, {0, 0}}));
  const auto requests = vendor.requests();
  ASSERT_EQ(requests.size(), 4u);
  std::string pieces;
  for (int i = 0; i < 3; ++i) {
    const std::string sent = requests[i].json()["messages"][0]["content"];
    ASSERT_TRUE(starts(sent, MEETING_POINTS_PROMPT)) << sent.substr(0, 80);
    EXPECT_NE(sent.find("short bullet points in English."), std::string::npos);
    pieces += sent.substr(sent.find("\n\n") + 2);
  }
  EXPECT_EQ(pieces, without_stamps(transcript));  // the pieces are the text, stamps taken out
  const std::string last = requests[3].json()["messages"][0]["content"];
  EXPECT_TRUE(starts(last, MEETING_NOTES_PROMPT));
  EXPECT_TRUE(last.ends_with("- point 1\n- point 2\n- point 3")) << last;
}

TEST(MeetingNotes, PointsThatDoNotShrinkEndTheReduction) {
  ModelCalls model([](const std::string& t, const std::string& prompt) {
    return starts(prompt, MEETING_POINTS_PROMPT) ? t + "!" : std::string("# Notes");
  });
  const std::string transcript = transcript_of(40000);
  ProgressSeen progress;
  EXPECT_EQ(meeting_notes(transcript, CLOUD, "key",
                          [&](int done, int total) { progress.emplace_back(done, total); }, {},
                          model.revise()),
            "# Notes");
  EXPECT_EQ(progress, (ProgressSeen{{1, 2}, {2, 2}, {0, 0}}));
  const auto calls = model.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls.back().text, without_stamps(transcript));  // the text from before the round
  EXPECT_EQ(calls.back().timeout, MEETING_TIMEOUT);
}

TEST(MeetingNotes, AFullContextHalvesThePieceSizeAndGoesOn) {
  int failures = 1;
  ModelCalls model([&](const std::string& t, const std::string& prompt) -> std::string {
    if (starts(prompt, MEETING_NOTES_PROMPT) && failures-- > 0)
      throw std::runtime_error("GenerationError: exceededContextWindowSize (5000 tokens)");
    return starts(prompt, MEETING_POINTS_PROMPT) ? "- " + text::slice(t, 0, 10) : "# Notes";
  });
  const std::string transcript = transcript_of(5000);  // within the on-device size of 12,000
  ProgressSeen progress;
  EXPECT_EQ(meeting_notes(transcript, ON_DEVICE, "",
                          [&](int done, int total) { progress.emplace_back(done, total); }, {},
                          model.revise()),
            "# Notes");
  // The notes failed; points were then made of pieces of min(12,000, its length) / 2 + 1.
  ASSERT_GE(progress.size(), 4u);
  EXPECT_EQ(progress.front(), std::make_pair(0, 0));
  EXPECT_EQ(progress.back(), std::make_pair(0, 0));
  const int pieces = static_cast<int>(progress.size()) - 2;
  for (int i = 1; i <= pieces; ++i) EXPECT_EQ(progress[i], std::make_pair(i, pieces));
  const std::size_t stripped = text::length(without_stamps(transcript));
  for (const auto& call : model.calls()) {
    if (starts(call.prompt, MEETING_POINTS_PROMPT)) EXPECT_LE(text::length(call.text), stripped / 2 + 1);
  }
}

TEST(MeetingNotes, AFullContextBelowAThousandCharactersIsRaised) {
  ModelCalls model([](const std::string&, const std::string&) -> std::string {
    throw std::runtime_error("exceededContextWindowSize");
  });
  EXPECT_THROW(meeting_notes(transcript_of(5000), ON_DEVICE, "", [](int, int) {}, {}, model.revise()),
               std::runtime_error);
  ModelCalls other([](const std::string&, const std::string&) -> std::string {
    throw std::runtime_error("rate limited");
  });
  EXPECT_THROW(meeting_notes(transcript_of(5000), ON_DEVICE, "", [](int, int) {}, {}, other.revise()),
               std::runtime_error);
  EXPECT_EQ(other.calls().size(), 1u);  // any other error is not retried
}

TEST(MeetingAnswer, PiecesThatSayNothingGiveNoAnswer) {
  for (const char* nothing : {"-", " -.\n", "", "..."}) {
    ModelCalls model([&](const std::string&, const std::string&) { return std::string(nothing); });
    std::vector<std::string> partials;
    EXPECT_EQ(meeting_answer(transcript_of(70000), "Who pays?", {}, CLOUD, "key",
                             [&](const std::string& s) { partials.push_back(s); }, model.revise()),
              std::nullopt);
    EXPECT_EQ(model.calls().size(), 3u);
    EXPECT_TRUE(partials.empty());
  }
}

TEST(MeetingAnswer, OneAnsweringPieceOfSeveralIsTheAnswerWithoutAMerge) {
  int call = 0;
  ModelCalls model([&](const std::string&, const std::string&) {
    return ++call == 2 ? std::string("Dana pays.") : std::string("-");
  });
  EXPECT_EQ(meeting_answer(transcript_of(70000), "Who pays?", {}, CLOUD, "key", {}, model.revise()),
            "Dana pays.");
  EXPECT_EQ(model.calls().size(), 3u);
}

TEST(MeetingAnswer, SeveralAnswersAreMergedAndTheHistoryGoesFirst) {
  ModelCalls model([](const std::string& t, const std::string& prompt) {
    if (starts(prompt, MEETING_MERGE_PROMPT)) return "merged: " + t;
    return t.find("budget") != std::string::npos ? std::string("Yes.") : std::string("-");
  });
  const std::vector<QA> history = {{"q1", "a1"}, {"q2", "a2"}, {"q3", "a3"}, {"q4", "a4"}};
  EXPECT_EQ(meeting_answer(transcript_of(40000), "מי משלם?", history, CLOUD, "key", {},
                           model.revise()),
            "merged: Yes.\n\nYes.");
  const auto calls = model.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_TRUE(calls[0].prompt.ends_with(
      "in Hebrew, using only what the transcript says. When the transcript does not answer it, "
      "reply exactly \"-\".\n\nEarlier in this conversation:\nQ: q2\nA: a2\nQ: q3\nA: a3\nQ: q4\n"
      "A: a4\n\nQuestion: מי משלם?\n\nTranscript:\n"))
      << calls[0].prompt;
  EXPECT_TRUE(calls[2].prompt.ends_with("\n\nQuestion: מי משלם?\n\nAnswers:\n"));
  EXPECT_NE(calls[2].prompt.find("into one answer to the question in Hebrew."), std::string::npos);
}

TEST(MeetingAnswer, OnePieceStreamsItsAnswerButNotADash) {
  for (const char* reply : {"-", "Dana."}) {
    ModelCalls model([&](const std::string&, const std::string&) { return std::string(reply); });
    std::vector<std::string> partials;
    const auto answer = meeting_answer("2026-10-13 09:54\n[09:54] Dana pays.\n", "Who pays?", {},
                                       ON_DEVICE, "", [&](const std::string& s) { partials.push_back(s); },
                                       model.revise());
    if (std::string(reply) == "-") {
      EXPECT_EQ(answer, std::nullopt);
      EXPECT_TRUE(partials.empty());
    } else {
      EXPECT_EQ(answer, "Dana.");
      EXPECT_EQ(partials, (std::vector<std::string>{"D", "Da", "Dan", "Dana", "Dana."}));
    }
  }
}

TEST(TranslateSummary, HebrewGoesToEnglishAndAnythingElseToHebrewKeepingTheLayout) {
  ModelCalls model([](const std::string&, const std::string&) { return std::string("  Translated\r\n"); });
  std::vector<std::string> partials;
  const auto [into, translation] = translate_summary(
      "\n# סיכום\n- נקודה\n", CLOUD, "key", [&](const std::string& s) { partials.push_back(s); },
      model.revise());
  EXPECT_EQ(into, "English");
  EXPECT_EQ(translation, "\nTranslated\n");
  EXPECT_EQ(partials.back(), "\nTranslated\n");
  EXPECT_NE(model.calls()[0].prompt.find("into English. Keep its Markdown"), std::string::npos);
  EXPECT_EQ(translate_summary("# Notes\n- point", CLOUD, "key", {}, model.revise()).first, "Hebrew");
  EXPECT_EQ(translate_summary("12:30", CLOUD, "key", {}, model.revise()).first, "Hebrew");
}

}  // namespace
}  // namespace memory::meetings
