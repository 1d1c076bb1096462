#include "ui/meetings_window.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/clock.h"
#include "base/files.h"
#include "core/controller.h"
#include "core/settings.h"
#include "memory/meeting_files.h"
#include "platform/desktop/finder.h"
#include "platform/desktop/pasteboard.h"
#include "platform/desktop/run_loop.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/alert.h"
#include "platform/kit/app_driver.h"
#include "platform/sim/sim_desktop.h"
#include "testing/failing_writes.h"
#include "testing/fixtures/temp_home.h"
#include "ui/chat_window.h"
#include "ui/markdown_text.h"
#include "ui/window_look.h"

namespace ui {
namespace {

using namespace platform;
namespace fs = std::filesystem;
namespace meetings = memory::meetings;

std::string meeting(const std::string& name, const std::optional<std::string>& transcript,
                    const std::optional<std::string>& notes = std::nullopt) {
  const fs::path base = meetings::MEETINGS_DIR() / name;
  const auto paths = meetings::meeting_paths(base);
  base::files::make_dirs(meetings::MEETINGS_DIR());
  if (transcript) base::files::write_atomic(paths.transcript, *transcript);
  if (notes) base::files::write_atomic(paths.notes, *notes);
  return base.string();
}

class MeetingsWindow : public ::testing::TempHomeTest {
 protected:
  void SetUp() override {
    core::save_config({{"language", "en"}, {"meeting_lang", "en"}});
    sim::reset_desktop();
    sim::reset_alerts();
    finder::sim::reset_finder();
    clock = std::make_shared<base::TestClock>();
    base::set_clock(clock);
    control = core::TextControl::create();
    use_controller(control);
  }
  void TearDown() override {
    sim::on_main([] {
      if (auto p = meetings_panel()) {
        p->live.reset();
        p->close();
      }
    });
    use_controller(nullptr);
    base::set_clock(nullptr);
  }

  static void pump() { sim::on_main([] { main_run_loop().run_pending(); }); }

  std::shared_ptr<MeetingsPanel> open(const std::optional<std::string>& select = std::nullopt) {
    std::shared_ptr<MeetingsPanel> p;
    sim::on_main([&] { p = show_meetings(select); });
    return p;
  }

  static std::vector<bool> enabled(const std::shared_ptr<MeetingsPanel>& p) {
    std::vector<bool> out;
    for (const char* name : {"Copy", "Show in Finder", "Regenerate", "Delete"})
      out.push_back(p->buttons[name]->enabled);
    out.push_back(p->tabs->enabled());
    out.push_back(p->question->editable);
    return out;
  }

  std::shared_ptr<base::TestClock> clock;
  std::shared_ptr<core::TextControl> control;
};

TEST(MeetingName, DayAndTimeToTheMinuteOrTheNameAsItIs) {
  EXPECT_EQ(_meeting_name("2026-10-12 14.30.05"), "2026-10-12 14:30");
  EXPECT_EQ(_meeting_name("2026-10-12 09.05.59"), "2026-10-12 09:05");
  EXPECT_EQ(_meeting_name("2026-10-12  14.30.05"), "2026-10-12  14.30.05");
  EXPECT_EQ(_meeting_name("Board meeting"), "Board meeting");
  EXPECT_EQ(_meeting_name("2026-10-12 14.30"), "2026-10-12 14.30");
}

TEST_F(MeetingsWindow, WithNoMeetingsItSaysHowToStartAndEverythingIsOff) {
  auto p = open();
  const std::string empty = "No meetings yet. Pick the meeting's language and press Record.";
  sim::on_main([&] {
    EXPECT_FALSE(p->empty_label->hidden);
    EXPECT_EQ(p->empty_label->string_value(), empty);
    EXPECT_EQ(p->summary_view->string(), empty);
    EXPECT_EQ(enabled(p), std::vector<bool>(6, false));
    EXPECT_TRUE(p->translate->hidden);
    EXPECT_EQ(p->language->selected_segment(), 1);  // English
  });
}

TEST_F(MeetingsWindow, TheLiveMeetingHeadsTheListBeforeItsFileExists) {
  meeting("2026-10-11 10.00.00", "Meeting\n[00:01] An older one\n");
  const std::string live = (meetings::MEETINGS_DIR() / "2026-10-12 14.30.05").string();
  int stops = 0;
  meeting_started(live, [&] { ++stops; });
  pump();
  auto p = meetings_panel();
  ASSERT_TRUE(p);
  sim::on_main([&] {
    ASSERT_EQ(p->meetings.size(), 2u);
    EXPECT_EQ(p->meetings[0], live);
    EXPECT_EQ(p->shown, live);
    EXPECT_EQ(p->list->selected_row(), 0);
    auto cell = p->list->view_at_row(0);
    EXPECT_EQ(std::dynamic_pointer_cast<TextField>(cell->subviews()[1])->string_value(),
              "\u25CF Recording now");
    EXPECT_EQ(p->record->title, "\u25A0  Stop \u00B7 00:00");
    EXPECT_EQ(p->state->string_value(), "Recording \u00B7 English \u00B7 00:00");
    EXPECT_EQ(p->panel->level, FloatingWindowLevel);
    EXPECT_FALSE(p->language->enabled());
    EXPECT_EQ(p->summary_view->string(), "The summary is written when the meeting ends.");
    // Neither shown in the Finder, regenerated nor deleted while it records.
    EXPECT_EQ(enabled(p), (std::vector<bool>{true, false, false, false, true, true}));
  });
  clock->advance(65);
  pump();
  sim::on_main([&] {
    EXPECT_EQ(p->record->title, "\u25A0  Stop \u00B7 01:05");
    EXPECT_EQ(p->state->string_value(), "Recording \u00B7 English \u00B7 01:05");
  });
}

TEST_F(MeetingsWindow, GuessesGiveWayAndStampsAreDim) {
  const std::string path = meeting("2026-10-12 14.30.05",
                                   "Meeting of 2026-10-12\n[00:01] Hello there\nNo stamp here\n");
  auto p = open();
  sim::on_main([&] {
    EXPECT_EQ(p->transcript_view->string(), "[00:01] Hello there\nNo stamp here\n");
    const auto text = p->transcript_view->attributed_string();
    EXPECT_EQ(text.attributes_at(0).foreground, detail::_rgb(110, 116, 150));
    EXPECT_EQ(text.attributes_at(8).foreground, detail::_rgb(225, 228, 245));
    EXPECT_EQ(text.attributes_at(20).foreground, detail::_rgb(225, 228, 245));
    EXPECT_EQ(p->tabs->selected_segment(), TRANSCRIPT_TAB);
    EXPECT_EQ(p->summary_view->string(), "No summary yet: Regenerate writes one.");
  });
  meeting_heard(path, "I thi", false);
  meeting_heard(path, "I think we", false);
  pump();
  sim::on_main([&] {
    EXPECT_EQ(p->transcript_view->string(), "[00:01] Hello there\nNo stamp here\nI think we");
  });
  meeting_heard(path + "x", "Another meeting's words", true);
  meeting_heard(path, "[01:02] I think we agree", true);
  pump();
  sim::on_main([&] {
    EXPECT_EQ(p->transcript_view->string(),
              "[00:01] Hello there\nNo stamp here\n[01:02] I think we agree\n");
    EXPECT_EQ(p->guess, 0);
  });
}

TEST_F(MeetingsWindow, StopShowsFinishingUntilTheSummaryBegins) {
  const std::string live = meeting("2026-10-12 14.30.05", "Meeting\n");
  int stops = 0;
  meeting_started(live, [&] { ++stops; });
  pump();
  auto p = meetings_panel();
  sim::on_main([&] { p->record->perform_click(); });
  EXPECT_EQ(stops, 1);
  clock->advance(3);
  pump();
  sim::on_main([&] {
    EXPECT_EQ(p->record->title, "Finishing\u2026");
    EXPECT_FALSE(p->record->enabled);
    EXPECT_EQ(p->state->string_value(), "Recording \u00B7 English \u00B7 00:03");
    p->record->perform_click();
  });
  EXPECT_EQ(stops, 1);
  meeting_progress(live, 0, 0);
  pump();
  sim::on_main([&] {
    EXPECT_EQ(p->record->title, "\u25CF  Record");
    EXPECT_TRUE(p->record->enabled);
    EXPECT_FALSE(p->live);
    EXPECT_EQ(p->panel->level, NormalWindowLevel);
    EXPECT_EQ(p->state->string_value(), "Writing the summary\u2026");
    // A summary being written: neither regenerated nor deleted.
    EXPECT_EQ(enabled(p), (std::vector<bool>{true, true, false, false, true, true}));
    p->progress(live, 2, 5);
    EXPECT_EQ(p->state->string_value(), "Summarizing part 2 of 5\u2026");
  });
  base::files::write_atomic(meetings::meeting_paths(live).notes, "# Budget review\n\n- We agreed.\n");
  meeting_summary(live, "", std::nullopt);
  pump();
  sim::on_main([&] {
    EXPECT_EQ(p->title->string_value(), "Budget review");
    EXPECT_EQ(p->state->string_value(), "2026-10-12 14:30");
    EXPECT_EQ(p->tabs->selected_segment(), SUMMARY_TAB);
    EXPECT_FALSE(p->translate->hidden);
    EXPECT_EQ(p->translate->title, "Translate to Hebrew");
    EXPECT_EQ(enabled(p), std::vector<bool>(6, true));
    p->summarized(live, "The summary failed. Check the AI model in Settings, then Regenerate.");
    EXPECT_EQ(p->state->text_color, detail::_rgb(240, 170, 90));
    EXPECT_TRUE(p->buttons["Regenerate"]->enabled);
  });
}

TEST_F(MeetingsWindow, ClosingWhileRecordingOnlyHides) {
  const std::string live = (meetings::MEETINGS_DIR() / "2026-10-12 14.30.05").string();
  meeting_started(live, [] {});
  pump();
  auto p = meetings_panel();
  sim::on_main([&] { p->close(); });
  EXPECT_FALSE(p->panel->visible());
  EXPECT_EQ(meetings_panel(), p);
  clock->advance(2);
  pump();
  sim::on_main([&] { EXPECT_EQ(p->record->title, "\u25A0  Stop \u00B7 00:02"); });
  EXPECT_EQ(open(), p);
  EXPECT_TRUE(p->panel->visible());
  sim::on_main([&] {
    p->ended(live);
    p->close();
  });
  EXPECT_FALSE(meetings_panel());
}

TEST_F(MeetingsWindow, HebrewWarnsOnceAndKeepEnglishPutsItBack) {
  auto p = open();
  sim::answer_alert(1);  // "Keep English"
  sim::on_main([&] { p->language->sim_click_segment(0); });
  ASSERT_EQ(sim::shown_alerts().size(), 1u);
  EXPECT_EQ(sim::shown_alerts()[0].message_text, "Hebrew transcription is limited");
  EXPECT_EQ(sim::shown_alerts()[0].buttons, (std::vector<std::string>{"Use Hebrew", "Keep English"}));
  EXPECT_EQ(p->language->selected_segment(), 1);
  EXPECT_EQ(core::setting_text("meeting_lang"), "en");
  EXPECT_TRUE(core::setting_on("meeting_he_warned"));
  sim::on_main([&] { p->language->sim_click_segment(0); });
  EXPECT_EQ(sim::shown_alerts().size(), 1u);
  EXPECT_EQ(core::setting_text("meeting_lang"), "he");
}

TEST_F(MeetingsWindow, ALanguageThatCannotBeSavedIsToldOnceAndTheChoiceStays) {
  auto p = open();
  ::testing::put_folder_in_place_of(home.path() / ".kelbrin.json");
  sim::answer_alert(0);  // told
  sim::answer_alert(0);  // "Use Hebrew"
  sim::on_main([&] { p->language->sim_click_segment(0); });
  const auto shown = sim::shown_alerts();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].message_text, "Could not save the settings");
  EXPECT_EQ(shown[1].message_text, "Hebrew transcription is limited");
  EXPECT_EQ(p->language->selected_segment(), 0);
  EXPECT_FALSE(sim::alert_up());
}

TEST_F(MeetingsWindow, AnswersTakeTheirPlaceUnderTheirQuestions) {
  const std::string path = meeting("2026-10-12 14.30.05", "Meeting\n[00:01] We said nothing\n");
  auto p = open();
  sim::on_main([&] {
    EXPECT_EQ(p->answers_view->string(),
              "Ask anything about this meeting: what was decided, who does what, what was said "
              "about a topic.");
    p->chats[path] = {{"Who pays?", std::nullopt}, {"When?", std::nullopt}};
    p->partials[{path, "When?"}] = "Next";
    p->answered(path, "Who pays?", "", std::nullopt);
    EXPECT_EQ(p->answers_view->string(),
              "Who pays?\nThe meeting doesn't seem to cover that.\n\nWhen?\nNext\n\n");
    p->answered(path, "When?", std::nullopt, "No answer came back. Try again in a moment.");
    EXPECT_EQ(p->answers_view->string(),
              "Who pays?\nThe meeting doesn't seem to cover that.\n\nWhen?\nNo answer came back. "
              "Try again in a moment.\n\n");
  });
}

// A summary's or an answer's links of the chat's own schemes go nowhere; the web's still open.
TEST_F(MeetingsWindow, LinksOfTheProgramsOwnSchemesGoNowhere) {
  meeting("2026-10-12 14.30.05", "Meeting\n[00:01] We said nothing\n");
  auto p = open();
  sim::on_main([&] {
    for (const auto& view : {p->summary_view, p->transcript_view, p->answers_view}) {
      view->set_attributed_string(_markdown("[again](kelbrin-act:retry) or [the site](https://example.com)"));
      EXPECT_TRUE(view->sim_click_character(1));
    }
    EXPECT_TRUE(sim::opened_urls().empty());
    const std::u16string all = p->summary_view->attributed_string().string16();
    EXPECT_TRUE(p->summary_view->sim_click_character(long(all.find(u"the site"))));
    EXPECT_EQ(sim::opened_urls(), std::vector<std::string>{"https://example.com"});
  });
}

TEST_F(MeetingsWindow, DeletingTheLastMeetingPicksTheNewLastAndTrashesItsFiles) {
  meeting("2026-10-12 14.30.05", "Meeting\n[00:01] Newest\n");
  const std::string middle = meeting("2026-10-11 09.00.00", "Meeting\n[00:01] Middle\n");
  const std::string oldest =
      meeting("2026-10-10 08.00.00", "Meeting\n[00:01] Oldest\n", "# Old notes\n\nText\n");
  auto p = open(oldest);
  EXPECT_EQ(p->list->selected_row(), 2);
  sim::answer_alert(0);
  sim::on_main([&] { p->buttons["Delete"]->perform_click(); });
  EXPECT_EQ(sim::shown_alerts().back().message_text, "Delete the meeting of 2026-10-10 08:00?");
  EXPECT_FALSE(fs::exists(meetings::meeting_paths(oldest).transcript));
  const fs::path trash = base::files::home() / ".Trash";
  EXPECT_EQ(base::files::read(trash / "2026-10-10 08.00.00 transcript.txt"),
            "Meeting\n[00:01] Oldest\n");
  EXPECT_TRUE(fs::exists(trash / "2026-10-10 08.00.00 notes.md"));
  EXPECT_EQ(p->shown, middle);
  EXPECT_EQ(p->meetings.size(), 2u);
  EXPECT_EQ(p->list->selected_row(), 1);
  // Cancelled, nothing goes.
  sim::answer_alert(1);
  sim::on_main([&] { p->buttons["Delete"]->perform_click(); });
  EXPECT_TRUE(fs::exists(meetings::meeting_paths(middle).transcript));
}

TEST_F(MeetingsWindow, CopyAndShowInFinderTakeTheChosenPage) {
  const std::string path =
      meeting("2026-10-12 14.30.05", "Meeting\n[00:01] Hello\n", "# Title\n\nThe notes.\n");
  auto p = open();
  sim::on_main([&] { p->buttons["Copy"]->perform_click(); });
  EXPECT_EQ(pasteboard::string_for_type(), "The notes.\n");
  sim::on_main([&] {
    EXPECT_EQ(p->buttons["Copy"]->title, "Copied");
    p->tabs->sim_click_segment(TRANSCRIPT_TAB);
    EXPECT_TRUE(p->translate->hidden);
    p->buttons["Copy"]->perform_click();
  });
  EXPECT_EQ(pasteboard::string_for_type(), "[00:01] Hello\n");
  clock->advance(1.6);
  pump();
  sim::on_main([&] { EXPECT_EQ(p->buttons["Copy"]->title, "Copy"); });
  sim::on_main([&] { p->buttons["Show in Finder"]->perform_click(); });
  ASSERT_EQ(finder::sim::revealed().size(), 1u);
  EXPECT_EQ(finder::sim::revealed()[0], std::vector<fs::path>{meetings::meeting_paths(path).notes});
}

TEST_F(MeetingsWindow, ACutShortRecordingIsOfferedOnce) {
  const std::string cut = meeting("2026-10-12 14.30.05", "Meeting\n[00:01] Words\n");
  const std::string silent = meeting("2026-10-11 09.00.00", "Meeting\n");
  for (const auto& path : {cut, silent})
    base::files::write_atomic(meetings::meeting_paths(path).marker, "");
  sim::answer_alert(1);  // "Not Now"
  sim::on_main([&] { offer_interrupted(*control); });
  ASSERT_EQ(sim::shown_alerts().size(), 1u);
  EXPECT_EQ(sim::shown_alerts()[0].message_text, "A meeting recording was cut short");
  EXPECT_EQ(sim::shown_alerts()[0].informative_text,
            "Orvessa quit while recording the meeting of 2026-10-12 14:30. Summarize what was "
            "heard?");
  EXPECT_FALSE(fs::exists(meetings::meeting_paths(cut).marker));
  EXPECT_FALSE(fs::exists(meetings::meeting_paths(silent).marker));
  sim::on_main([&] { offer_interrupted(*control); });
  EXPECT_EQ(sim::shown_alerts().size(), 1u);
  EXPECT_FALSE(meetings_panel());
}

}  // namespace
}  // namespace ui
