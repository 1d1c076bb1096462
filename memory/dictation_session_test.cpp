#include "memory/dictation_session.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/day_counts.h"
#include "core/rewrite_prompts.h"
#include "memory/voice_test_fixture.h"
#include "testing/eventually.h"
#include "testing/wav_fixture.h"

namespace memory::dictation {
namespace {

using testing::eventually;
using testing_voice::ScriptedLines;

const std::string MIC = "\U0001F399";

std::string line(const std::string& he, double he_confidence, const std::string& en,
                 double en_confidence) {
  return base::dump(base::Json{{"he", base::Json::array({he, he_confidence})},
                               {"en", base::Json::array({en, en_confidence})}});
}

class Dictating : public testing_voice::VoiceTest {
 protected:
  void SetUp() override {
    VoiceTest::SetUp();
    testing::FakeField box;
    box.name = "box";
    field = fake->focus(box);
  }
  // A session on scripted lines, the controller's dictation, followed on a thread.
  std::shared_ptr<DictationSession> follow(std::shared_ptr<ScriptedLines> lines) {
    auto session = std::make_shared<DictationSession>();
    session->process = std::move(lines);
    c->dictation.set(session);
    follower = std::thread([this, session] { follow_dictation(*c, session); });
    return session;
  }
  void TearDown() override {
    if (follower.joinable()) follower.join();
    VoiceTest::TearDown();
  }
  // Hands a line over and waits until the follower has typed what it holds.
  void say(ScriptedLines& lines, const std::string& l, const std::string& typed) {
    lines.push(l);
    ASSERT_TRUE(eventually([&] { return field->text == typed; })) << field->text;
  }
  std::vector<base::Json> retypes() const { return fake->calls_of("retype"); }
  bool counted() const { return core::stats().dump().find("\"dictation\"") != std::string::npos; }

  std::shared_ptr<testing::FakeField> field;
  std::thread follower;
};

TEST_F(Dictating, OnlyTheChangedEndIsRetypedAndHebrewIsPunctuatedAtTheEnd) {
  core::save_config({{"vendor", "apple"}});
  std::vector<std::string> prompts;
  with_model([&](const std::string& text, const base::Json&, const std::string&,
                 const core::ReviseCall& call) {
    prompts.push_back(call.prompt);
    return text == "שלום מה שלומך" ? std::string("שלום, מה שלומך?") : text;
  });
  auto lines = std::make_shared<ScriptedLines>();
  follow(lines);
  lines->push(line("שלום", 0, "", 0));  // one word and no confidence: too soon
  say(*lines, line("שלום מה שלומכם", 0, "shalom", 0), "שלום מה שלומכם");
  say(*lines, line("שלום מה שלומכם עכשיו", 0, "", 0), "שלום מה שלומכם עכשיו");
  say(*lines, line("שלום מה שלומכםה", 0, "", 0), "שלום מה שלומכםה");  // the last six: one letter
  say(*lines, line("שלום מה שלומך", 0, "", 0), "שלום מה שלומך");
  lines->end();
  follower.join();
  const std::vector<base::Json> expected = {{0, "שלום מה שלומכם", false},
                                            {0, " עכשיו", false},
                                            {6, "ה", false},
                                            {3, "ך", false},
                                            {9, ", מה שלומך?", false}};
  EXPECT_EQ(retypes(), expected);
  EXPECT_EQ(field->text, "שלום, מה שלומך?");
  EXPECT_EQ(prompts, std::vector<std::string>{std::string(core::PUNCTUATE_PROMPT)});
  EXPECT_EQ(fake->calls_of("set_layout"), std::vector<base::Json>{{"he"}});
  EXPECT_EQ(fake->count("dictated"), 1);
  EXPECT_TRUE(counted());
  EXPECT_EQ(c->dictation.get(), nullptr);
  EXPECT_EQ(fake->calls_of("set_status").back(), base::Json::array({nullptr}));
  EXPECT_EQ(fake->calls_of("chime"), std::vector<base::Json>{{false}});
}

TEST_F(Dictating, EscErasesEverythingUnrewrittenAndUncounted) {
  core::save_config({{"vendor", "apple"}});
  int asked = 0;
  with_model([&](const std::string& text, const base::Json&, const std::string&,
                 const core::ReviseCall&) {
    ++asked;
    return text;
  });
  auto lines = std::make_shared<ScriptedLines>();
  auto session = follow(lines);
  say(*lines, line("שלום לכם חברים", 0, "", 0), "שלום לכם חברים");
  stop_dictation(*c);
  follower.join();
  EXPECT_TRUE(session->cancelled);
  EXPECT_TRUE(lines->input_closed());
  EXPECT_EQ(field->text, "");
  EXPECT_EQ(retypes().back(), (base::Json{14, "", false}));
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(fake->count("dictated"), 0);
  EXPECT_FALSE(counted());
  EXPECT_EQ(c->dictation.get(), nullptr);
}

TEST_F(Dictating, ASpokenCommandShowsInTheMenuBarForASecondAndAHalf) {
  auto clock = test_clock();
  auto lines = std::make_shared<ScriptedLines>();
  follow(lines);
  say(*lines, line("", 0, "hello comma you", 0.9), "hello, you");
  EXPECT_EQ(fake->calls_of("set_status").back(), base::Json::array({MIC + " comma"}));
  say(*lines, line("", 0, "hello comma you all", 0.9), "hello, you all");  // no new command
  ASSERT_TRUE(eventually([&] { return clock->waiters() >= 1; }));
  clock->advance(1.5);
  ASSERT_TRUE(eventually(
      [&] { return fake->calls_of("set_status").back() == base::Json::array({MIC}); }));
  EXPECT_EQ(fake->count("set_status"), 2);
  lines->end();
}

TEST_F(Dictating, AFailedHelperIsToldWithItsStatus) {
  auto lines = std::make_shared<ScriptedLines>("The microphone is not allowed\n", 3);
  follow(lines);
  lines->end();
  follower.join();
  EXPECT_EQ(fake->calls_of("dictation_failed"), std::vector<base::Json>{{3}});
  EXPECT_EQ(fake->count("dictated"), 0);
  EXPECT_TRUE(retypes().empty());
}

TEST_F(Dictating, NothingStartsWhilePausedOrRecordingAMeeting) {
  c->paused = true;
  toggle_dictation(*c);
  c->paused = false;
  c->meeting.set(std::make_shared<int>(1));
  toggle_dictation(*c);
  EXPECT_EQ(c->dictation.get(), nullptr);
  EXPECT_TRUE(fake->calls().empty());
}

// The seconds the hands-free watcher lets pass before it stops the session, on a clock whose
// waits pass at once. `heard` says when (seconds from the start) the text last changed.
double seconds_until_stopped(core::TextControl& c, std::optional<double> heard) {
  auto clock = std::make_shared<base::SkippingClock>();
  base::set_clock(clock);
  auto lines = std::make_shared<ScriptedLines>();
  auto session = std::make_shared<DictationSession>();
  session->process = lines;
  c.dictation.set(session);
  const double start = clock->monotonic();
  if (heard) session->heard_at = start + *heard;
  end_on_pause(c, session);
  EXPECT_TRUE(lines->input_closed());
  EXPECT_EQ(c.dictation.get(), nullptr);
  return clock->monotonic() - start;
}

TEST_F(Dictating, HandsFreeStopsAfterSixSecondsOfNothingOrAPauseAfterSpeech) {
  // Checked every tenth of a second: stopped within the tenth after the limit.
  EXPECT_NEAR(seconds_until_stopped(*c, std::nullopt), 6.05, 0.1);
  EXPECT_NEAR(seconds_until_stopped(*c, 1.0), 1.0 + 1.85, 0.1);
}

// ---- The real helper on the simulated Mac's microphone and speech

TEST_F(Dictating, TheRealHelperTypesWhatIsSaidSwitchingTheLayoutAndDoingACommand) {
  testing_fixtures::write_wav(sim() / "microphone.wav", 0.8, 44100);
  sim_file("privacy.json", R"({"status": {"microphone": "authorized"}})");
  sim_file("speech.json", R"({"results": {
      "he-IL": [{"at": 0.05, "final": false, "runs": [{"text": "שלום לכם חברים", "confidence": 0}]},
                {"at": 0.55, "final": true, "runs": [{"text": "הלו קומה וורלד", "confidence": 0.5}]}],
      "en-US": [{"at": 0.3, "final": true,
                 "runs": [{"text": "Hello comma world", "confidence": 0.9}]}]}})");
  toggle_dictation(*c);
  EXPECT_EQ(fake->calls_of("set_status").front(), base::Json::array({MIC}));
  ASSERT_TRUE(eventually([&] { return field->text == "Hello, world"; })) << field->text;
  toggle_dictation(*c);  // stops: what was typed stays
  ASSERT_TRUE(eventually([&] { return fake->count("chime") == 2; }));
  EXPECT_EQ(field->text, "Hello, world");
  EXPECT_EQ(fake->calls_of("set_layout"), (std::vector<base::Json>{{"he"}, {"en"}}));
  EXPECT_EQ(fake->calls_of("chime"), (std::vector<base::Json>{{true}, {false}}));
  EXPECT_EQ(fake->count("stop_speaking"), 1);
  EXPECT_EQ(fake->count("dictated"), 1);
  EXPECT_EQ(fake->calls_of("dictation_failed"), std::vector<base::Json>{});
  EXPECT_EQ(c->dictation.get(), nullptr);
}

}  // namespace
}  // namespace memory::dictation
