#include "memory/meetings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "agent/core_revise.h"
#include "base/files.h"
#include "base/text.h"
#include "core/day_counts.h"
#include "memory/meeting_files.h"
#include "memory/voice_test_fixture.h"
#include "platform/system/system_programs.h"
#include "testing/eventually.h"
#include "testing/fake_vendor.h"
#include "testing/wav_fixture.h"

namespace memory::meetings {
namespace {

namespace fs = std::filesystem;
using testing::eventually;
using testing::VendorReply;
using testing_voice::ScriptedLines;

mode_t mode(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

std::string heard_line(const std::string& text, bool final) {
  return base::dump(base::Json{{"lang", "en"}, {"text", text}, {"final", final}, {"confidence", 0.5}});
}

class Meetings : public testing_voice::VoiceTest {
 protected:
  // A recording that reads the scripted lines, kept as the controller's meeting.
  std::shared_ptr<Recording> scripted_recording(std::shared_ptr<ScriptedLines> lines) {
    base::files::make_private_dir(MEETINGS_DIR());
    auto recording = std::make_shared<Recording>();
    recording->base = MEETINGS_DIR() / base_name(base::clock().time());
    recording->helper = std::move(lines);
    base::files::write_atomic(meeting_paths(recording->base).marker, "");
    c->meeting.set(recording);
    return recording;
  }
  std::string transcript(const std::shared_ptr<Recording>& r) const {
    return base::files::read(meeting_paths(r->base).transcript).value_or("<none>");
  }
  int heard_count() const { return fake->count("meeting_heard"); }
};

TEST_F(Meetings, SettledLinesAreStampedOnceAMinuteAndWrittenAsTheyCome) {
  auto clock = test_clock();  // 2025-06-15 18:06:40 in Jerusalem
  auto lines = std::make_shared<ScriptedLines>();
  auto recording = scripted_recording(lines);
  recording->quitting = true;  // keeps this test to the transcript
  std::thread follower([&] { follow_meeting(*c, recording); });
  ASSERT_TRUE(eventually([&] { return heard_count() == 1; }));  // the heading
  struct Step {
    double after;  // seconds since the step before
    std::string line;
  };
  const Step steps[] = {
      {0, heard_line("Good", false)},
      {0, heard_line("Good morning.", true)},
      {0, "not json"},
      {0, R"({"text": "no final flag"})"},
      {30, heard_line("Half a minute on.", true)},
      {30, heard_line("A minute on.", true)},
  };
  for (const auto& step : steps) {
    clock->advance(step.after);
    const int before = fake->count("meeting_heard");
    lines->push(step.line);
    if (step.line.starts_with("{\"lang\""))
      ASSERT_TRUE(eventually([&] { return heard_count() == before + 1; }));
  }
  EXPECT_EQ(transcript(recording),
            "2025-06-15 18:06\n[18:06] Good morning.\nHalf a minute on.\n[18:07] A minute on.\n");
  lines->end();
  follower.join();
  const std::string base = recording->base.string();
  EXPECT_EQ(fake->calls_of("meeting_heard"),
            (std::vector<base::Json>{{base, "2025-06-15 18:06", true},
                                     {base, "Good", false},
                                     {base, "[18:06] Good morning.", true},
                                     {base, "Half a minute on.", true},
                                     {base, "[18:07] A minute on.", true}}));
  EXPECT_EQ(c->meeting.get(), nullptr);
  EXPECT_EQ(fake->calls_of("chime"), std::vector<base::Json>{{false}});
  EXPECT_EQ(mode(meeting_paths(recording->base).transcript), 0600u);
  EXPECT_EQ(mode(MEETINGS_DIR()), 0700u);
}

TEST_F(Meetings, StartingWhileDictatingOrPausedDoesNothing) {
  c->dictation.set(std::make_shared<int>(1));
  toggle_meeting(*c, "en");
  c->dictation.set(nullptr);
  c->paused = true;
  toggle_meeting(*c, "en");
  EXPECT_EQ(c->meeting.get(), nullptr);
  EXPECT_FALSE(fs::exists(MEETINGS_DIR()));
  EXPECT_TRUE(fake->calls().empty());
}

// The notes of a finished recording: the model failing leaves the notes there were.
TEST_F(Meetings, AFailedSummaryKeepsTheOldNotesAndShowsTheFailure) {
  core::save_config({{"vendor", "apple"}});
  with_model([](const std::string&, const base::Json&, const std::string&,
                const core::ReviseCall&) -> std::string {
    throw std::runtime_error("GenerationError: exceededContextWindowSize");
  });
  base::files::make_private_dir(MEETINGS_DIR());
  const fs::path base = MEETINGS_DIR() / "2026-10-13 09.54.53";
  base::files::write_atomic(meeting_paths(base).transcript, "2026-10-13 09:54\n[09:54] Hello all\n");
  base::files::write_atomic(meeting_paths(base).notes, "# Old notes\n");
  summarize_meeting(*c, base);
  EXPECT_EQ(fake->calls_of("meeting_summary"),
            (std::vector<base::Json>{{base.string(), "",
                                      "The summary failed. Check the AI model in Settings, then "
                                      "Regenerate."}}));
  EXPECT_EQ(base::files::read(meeting_paths(base).notes), "# Old notes\n");
}

TEST_F(Meetings, SummaryNeedsATranscriptAndAModel) {
  base::files::make_private_dir(MEETINGS_DIR());
  const fs::path base = MEETINGS_DIR() / "2026-10-13 09.54.53";
  base::files::write_atomic(meeting_paths(base).transcript, " \n");
  summarize_meeting(*c, base);
  base::files::write_atomic(meeting_paths(base).transcript, "2026-10-13 09:54\n");
  core::save_config({{"vendor", "anthropic"}});
  summarize_meeting(*c, base);
  EXPECT_EQ(fake->calls_of("meeting_summary"),
            (std::vector<base::Json>{
                {base.string(), "", "Nothing was heard."},
                {base.string(), "", "No AI model is set up: pick one in Settings, then Regenerate."}}));
}

TEST_F(Meetings, QuestionsAndTranslationsReportOnceThroughDone) {
  core::save_config({{"vendor", "apple"}});
  int calls = 0;
  with_model([&](const std::string& text, const base::Json&, const std::string&,
                 const core::ReviseCall& call) -> std::string {
    if (++calls == 3) throw std::runtime_error("offline");
    if (call.on_text) call.on_text("Da");
    return text.find("Dana") != std::string::npos ? "Dana pays." : "-";
  });
  base::files::make_private_dir(MEETINGS_DIR());
  const fs::path base = MEETINGS_DIR() / "2026-10-13 09.54.53";
  base::files::write_atomic(meeting_paths(base).transcript, "2026-10-13 09:54\n[09:54] Dana pays\n");
  base::files::write_atomic(meeting_paths(base).notes, "# Dana\n");
  using Reported = std::pair<std::optional<std::string>, std::optional<std::string>>;
  std::mutex mu;
  std::vector<Reported> reported;
  std::vector<std::string> partials;
  auto done = [&](const std::optional<std::string>& result, const std::optional<std::string>& error) {
    std::lock_guard lock(mu);
    reported.emplace_back(result, error);
  };
  auto partial = [&](const std::string& s) {
    std::lock_guard lock(mu);
    partials.push_back(s);
  };
  auto reports = [&] {
    std::lock_guard lock(mu);
    return reported.size();
  };
  ask_meeting(*c, base, "Who pays?", {}, done, partial);
  ASSERT_TRUE(eventually([&] { return reports() == 1; }));
  translate_meeting(*c, base, done, partial);
  ASSERT_TRUE(eventually([&] { return reports() == 2; }));
  translate_meeting(*c, base, done);  // the third call fails
  ASSERT_TRUE(eventually([&] { return reports() == 3; }));
  core::save_config({{"vendor", "anthropic"}});
  ask_meeting(*c, base, "Who?", {}, done);
  ASSERT_TRUE(eventually([&] { return reports() == 4; }));
  std::lock_guard lock(mu);
  EXPECT_EQ(reported, (std::vector<Reported>{
                          {"Dana pays.", std::nullopt},
                          {"Dana pays.\n", std::nullopt},  // the layout of the notes kept
                          {std::nullopt, "The translation failed. Try again in a moment."},
                          {std::nullopt, "No AI model is set up: pick one in Settings."}}));
  // Each shows its first partial text and then, whatever the pace, the whole one.
  EXPECT_EQ(partials, (std::vector<std::string>{"Da", "Dana pays.", "Da\n", "Dana pays.\n"}));
}

// ---- The real helper on the simulated Mac's microphone and speech

constexpr const char* SPOKEN = R"({"results": {"en-US": [
    {"at": 0.1, "final": false, "runs": [{"text": "Good", "confidence": 0.5}]},
    {"at": 0.3, "final": true, "runs": [{"text": "Good morning, the budget is approved.",
                                         "confidence": 0.75}]}]}})";

class RecordedMeetings : public Meetings {
 protected:
  void SetUp() override {
    Meetings::SetUp();
    testing_fixtures::write_wav(sim() / "microphone.wav", 0.8);
    sim_file("privacy.json", R"({"status": {"microphone": "authorized"}})");
    sim_file("speech.json", SPOKEN);
    core::save_config({{"vendor", "anthropic"}, {"url", vendor.url("/v1/messages")}});
    fake->answer(core::Op::load_api_key, std::string("test-key"));
    with_model(agent::core_revise);
  }
  // Starts a recording and waits until the settled line was heard.
  fs::path record() {
    toggle_meeting(*c, "en");
    auto recording = recording_of(*c);
    EXPECT_TRUE(recording);
    if (!recording) return {};
    EXPECT_TRUE(eventually([&] {
      for (const auto& args : fake->calls_of("meeting_heard")) {
        if (args[1].get<std::string>().ends_with("the budget is approved.")) return true;
      }
      return false;
    }));
    return recording->base;
  }

  testing::FakeVendor vendor;
};

TEST_F(RecordedMeetings, ARecordedMeetingIsSummarisedIntoItsNotes) {
  vendor.reply(testing::anthropic::Stream().text({"# Budget\n\n", "- Approved."}).stop("end_turn").reply());
  const fs::path base = record();
  EXPECT_TRUE(fs::exists(meeting_paths(base).marker));
  ASSERT_EQ(fake->calls_of("meeting_started").size(), 1u);
  toggle_meeting(*c);  // stops it
  ASSERT_TRUE(eventually([&] { return fake->count("meeting_summary") == 1; }));
  EXPECT_EQ(fake->calls_of("meeting_summary")[0], (base::Json{base.string(), "# Budget\n\n- Approved.", nullptr}));
  EXPECT_EQ(base::files::read(meeting_paths(base).notes), "# Budget\n\n- Approved.\n");
  EXPECT_EQ(mode(meeting_paths(base).notes), 0600u);
  EXPECT_FALSE(fs::exists(meeting_paths(base).marker));
  const std::string transcript = base::files::read(meeting_paths(base).transcript).value_or("");
  EXPECT_NE(vendor.last().json()["messages"][0]["content"].get<std::string>().find(
                "Good morning, the budget is approved."),
            std::string::npos);
  EXPECT_TRUE(base::text::split(transcript, "\n")[1].ends_with("] Good morning, the budget is approved."))
      << transcript;
  EXPECT_EQ(fake->calls_of("chime"), (std::vector<base::Json>{{true}, {false}}));
  EXPECT_EQ(fake->calls_of("dictation_failed"), std::vector<base::Json>{});
  EXPECT_NE(core::stats().dump().find("\"meeting\""), std::string::npos);
  const auto kept_awake = platform::sim::program_runs("caffeinate");
  ASSERT_EQ(kept_awake.size(), 1u);
  EXPECT_EQ(kept_awake[0], (std::vector<std::string>{"-i", "-w", std::to_string(::getpid())}));
  EXPECT_EQ(c->meeting.get(), nullptr);
}

TEST_F(RecordedMeetings, QuittingKeepsTheMarkerAndAWholeTranscriptAndWritesNoNotes) {
  const fs::path base = record();
  stop_meeting(*c, true);  // returns once the follower is done
  EXPECT_EQ(c->meeting.get(), nullptr);
  EXPECT_TRUE(fs::exists(meeting_paths(base).marker));
  EXPECT_EQ(interrupted_meetings(), std::vector<fs::path>{base});
  const auto lines = base::text::split(base::files::read(meeting_paths(base).transcript).value_or(""), "\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[1].ends_with("] Good morning, the budget is approved."));
  EXPECT_FALSE(fs::exists(meeting_paths(base).notes));
  EXPECT_EQ(fake->count("meeting_summary"), 0);
  EXPECT_TRUE(vendor.requests().empty());
}

TEST_F(RecordedMeetings, ARefusedMicrophoneIsToldAndTheNotesAreOfWhatWasHeard) {
  sim_file("privacy.json", R"({"status": {"microphone": "denied"}})");
  vendor.reply(testing::anthropic::Stream().text({"# Nothing said"}).stop("end_turn").reply());
  toggle_meeting(*c, "en");
  ASSERT_TRUE(eventually([&] { return fake->count("meeting_summary") == 1; }));
  EXPECT_EQ(fake->calls_of("dictation_failed"), std::vector<base::Json>{{3}});
  const fs::path base = fs::path(fake->calls_of("meeting_summary")[0][0].get<std::string>());
  EXPECT_EQ(base::files::read(meeting_paths(base).notes), "# Nothing said\n");
  const std::string sent = vendor.last().json()["messages"][0]["content"];
  EXPECT_TRUE(sent.ends_with(base::text::strip(base::files::read(meeting_paths(base).transcript).value_or("x"))));
}

}  // namespace
}  // namespace memory::meetings
