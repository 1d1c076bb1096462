#include "platform/desktop/key_codes.h"
#include "ui/text_window.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/guarded.h"
#include "base/text.h"
#include "core/settings.h"
#include "mac/input_sources.h"
#include "mac/sim_mac.h"
#include "mac/test_desktop.h"
#include "platform/desktop/input_sources.h"
#include "platform/desktop/pasteboard.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/alert.h"
#include "platform/kit/app_driver.h"
#include "platform/kit/application.h"
#include "testing/failing_writes.h"
#include "ui/interface_language.h"

namespace ui {
namespace {

using namespace ui::detail;
using platform::Rect;

TEST(TextWindowSize, ASavedSizeIsKeptWithinTheScreenAndTheMinimum) {
  const Rect visible{0, 0, 1440, 876};
  struct Case {
    const char* rule;
    base::Json saved;
    double width, height;
  } cases[] = {
      {"nothing saved", nullptr, 1008, 806},
      {"the old default counts as none", {1200, 860}, 1008, 806},
      {"a small size grows to the minimum", {300, 200}, 480, 320},
      {"a size beyond the screen is cut to it", {3000, 2000}, 1440, 876},
      {"a size of its own", {900, 700}, 900, 700},
      {"a malformed value counts as none", "wide", 1008, 806},
  };
  for (const auto& c : cases) {
    auto frame = _result_frame(c.saved, visible);
    EXPECT_EQ(frame.width, c.width) << c.rule;
    EXPECT_EQ(frame.height, c.height) << c.rule;
  }
}

TEST(TextWindowTitle, AnAnswerOtherThanAQuestionOrReplyCountsWordsAndCharacters) {
  std::string before, after;
  for (int i = 0; i < 120; ++i) before += i ? " word" : "word0";  // 120 words
  before.resize(before.size() + (700 - before.size()), 'x');
  for (int i = 0; i < 95; ++i) after += i ? " term" : "term0";
  after.resize(after.size() + (560 - after.size()), 'y');
  EXPECT_EQ(_counts_title("Revision", "Revision", before, after),
            "Revision \u00B7 120 \u2192 95 words \u00B7 700 \u2192 560 characters");
  EXPECT_EQ(_counts_title("Answer", "Answer", before, after), "Answer");
  EXPECT_EQ(_counts_title("Reply", "Reply", before, after), "Reply");
  EXPECT_EQ(_counts_title("Summary", "Summary", before, ""), "Summary") << "no answer, no counts";
}

TEST(TextWindowTitle, TheHintNamesTheCommandsBeforeEscOnlyWhenThereAreSome) {
  EXPECT_EQ(_hint(false), "\u23181 summarize   \u23182 translate   \u23183 revise   \u23184 ask   "
                          "\u23185 reply   esc close");
  EXPECT_EQ(_hint(true), "\u23181 summarize   \u23182 translate   \u23183 revise   \u23184 ask   "
                         "\u23185 reply   \u23186\u20139 your commands   esc close");
}

TEST(TextWindowButtons, AnAnswerTitleChoosesItsButton) {
  EXPECT_EQ(_tag_for("Summary", 0), 0);
  EXPECT_EQ(_tag_for("Answer", 0), ResultPanel::ASK);
  EXPECT_EQ(_tag_for("Reply", 0), 4);
  EXPECT_EQ(_tag_for("command:2", 3), 102);
  EXPECT_EQ(_tag_for("command:5", 3), std::nullopt);
  EXPECT_EQ(_tag_for("command:x", 3), std::nullopt);
  EXPECT_EQ(_tag_for("Nonsense", 3), std::nullopt);
}

TEST(TextWindowDirection, LettersDecideAndTheKeyboardDecidesWithoutThem) {
  EXPECT_TRUE(_right_to_left("\u05E9\u05DC\u05D5\u05DD hi", false));
  EXPECT_FALSE(_right_to_left("hello \u05E9", true));
  EXPECT_FALSE(_right_to_left("ab \u05D0\u05D1", true)) << "a tie is left to right";
  EXPECT_TRUE(_right_to_left("12,345.6", true));
  EXPECT_FALSE(_right_to_left("12,345.6", false));
}

// The window over a simulated desktop whose main run loop runs on a thread of the test's.
class TextWindow : public mac::testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    mac::testing::use_fresh_keyboard();
    start_main_thread();
  }
  void TearDown() override {
    platform::sim::on_main([] {
      if (_result_panel) _result_panel->close();
      _result_panel.reset();
    });
    DesktopTest::TearDown();
    mac::reset_input_sources();
  }

  void settle() { platform::sim::on_main([] {}); }

  template <class F>
  auto main(F fn) {
    decltype(fn()) out{};
    platform::sim::on_main([&] { out = fn(); });
    return out;
  }

  struct Choice {
    std::string title;
    std::optional<std::string> question;
    std::string text;
    bool operator==(const Choice&) const = default;
  };
  core::Windows::ActFunction recorder() {
    return [this](const std::string& title, const std::optional<std::string>& question,
                  const std::string& text) {
      auto all = choices.get();
      all.push_back({title, question, text});
      choices.set(all);
    };
  }
  base::Guarded<std::vector<Choice>> choices;

  std::shared_ptr<ResultPanel> window() {
    return main([] { return _result_panel && _result_panel->panel ? _result_panel : nullptr; });
  }
};

TEST_F(TextWindow, TheShortcutAgainClosesTheKeyWindowAndAnotherAppInFrontGetsANewOne) {
  show_selection("hello", recorder());
  settle();
  auto first = window();
  ASSERT_TRUE(first);
  EXPECT_TRUE(main([&] { return first->panel->is_key(); }));
  EXPECT_EQ(main([&] { return first->heading->string_value(); }), "Selected text");
  EXPECT_EQ(main([] { return platform::application::activation_policy(); }),
            platform::application::ActivationPolicy::Regular)
      << "in the Dock while open";

  show_selection("hello", recorder());
  settle();
  EXPECT_FALSE(window()) << "pressed again: closed, and nothing else";

  show_selection("one", recorder());
  settle();
  first = window();
  platform::sim::on_main([] { platform::sim::set_key_window(nullptr); });
  show_selection("two", recorder());
  settle();
  auto second = window();
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_FALSE(main([&] { return bool(first->panel); }));
  EXPECT_EQ(main([&] { return second->selection->string(); }), "two");
}

TEST_F(TextWindow, AWindowWithoutTextWaitsForItThenTakesTheGivenHeading) {
  show_selection(std::nullopt, recorder());
  settle();
  auto w = window();
  ASSERT_TRUE(w);
  EXPECT_EQ(main([&] { return w->heading->string_value(); }), "Text");
  EXPECT_TRUE(main([&] { return w->reading->animating; }));
  EXPECT_FALSE(main([&] { return w->panel->is_key(); })) << "shown without taking the keyboard";
  EXPECT_FALSE(main([&] { return w->selection->editable; }));

  selection_ready("From the window", std::nullopt, "Window text");
  settle();
  EXPECT_EQ(main([&] { return w->heading->string_value(); }), "Window text");
  EXPECT_FALSE(main([&] { return w->reading->animating; }));
  EXPECT_TRUE(main([&] { return w->panel->is_key() && w->selection->editable; }));
  EXPECT_EQ(main([&] { return w->selection->string(); }), "From the window");
}

TEST_F(TextWindow, AStartTitleChoosesItsButtonOnceTheTextIsThere) {
  show_selection("the text", recorder(), {}, "Answer");
  settle();
  auto w = window();
  EXPECT_FALSE(main([&] { return w->box->hidden; })) << "Answer opens the question box";
  EXPECT_TRUE(choices.get().empty());

  platform::sim::on_main([] { platform::sim::set_key_window(nullptr); });
  show_selection(std::nullopt, recorder(), {"Tone", "Fix", "Shorten"});
  selection_ready("words here", "Summary");
  settle();
  EXPECT_EQ(choices.get(), (std::vector<Choice>{{"Summary", std::nullopt, "words here"}}));

  selection_ready("words here", "command:5");
  settle();
  EXPECT_EQ(choices.get().size(), 1u) << "no command at index 5 of three";
  selection_ready("words here", "command:2");
  settle();
  EXPECT_EQ(choices.get().back().title, "command:2");
}

TEST_F(TextWindow, AnswersFillTheWellWithCountsOrSayNoneCame) {
  show_selection("one two three", recorder());
  settle();
  auto w = window();
  auto revision = show_result("Revision");
  revision.partial("One");
  settle();
  EXPECT_TRUE(main([&] { return w->waiting->animating; }));
  EXPECT_EQ(main([&] { return w->answer->string(); }), "One");
  revision.fill("One two.");
  settle();
  EXPECT_FALSE(main([&] { return w->waiting->animating; }));
  EXPECT_EQ(main([&] { return w->answer->string(); }), "One two.");
  EXPECT_EQ(main([&] { return w->answer_title->string_value(); }),
            "Revision \u00B7 3 \u2192 2 words \u00B7 13 \u2192 8 characters");
  EXPECT_EQ(main([&] {
              auto chosen = w->buttons[2]->layer.background;
              return chosen;
            }),
            (platform::Color{64 / 255.0, 98 / 255.0, 214 / 255.0, 1}));

  auto nothing = show_result("Summary");
  nothing.fill(std::nullopt);
  settle();
  EXPECT_EQ(main([&] { return w->answer->string(); }), "No answer came back. Try again in a moment.");
  EXPECT_EQ(main([&] { return w->answer_title->string_value(); }), "Summary")
      << "the title stays without counts";
  EXPECT_EQ(main([&] { return w->answer->attributed_string().attributes_at(0).foreground; }),
            (platform::Color{150 / 255.0, 156 / 255.0, 190 / 255.0, 1}));
}

// The chat's own link schemes written into an answer go nowhere here; the web's still open.
TEST_F(TextWindow, AnAnswersLinksOfTheProgramsOwnSchemesGoNowhere) {
  show_selection("one two three", recorder());
  show_result("Revision").fill("**Done.** Try [again](kelbrin-act:retry), [book](kelbrin-card:0) or "
                               "[the site](https://example.com).");
  settle();
  auto w = window();
  const auto click = [&](const std::string& what) {
    return main([&] {
      const std::u16string all = w->answer->attributed_string().string16();
      return w->answer->sim_click_character(long(all.find(base::text::to_u16(what))));
    });
  };
  EXPECT_TRUE(click("again"));
  EXPECT_TRUE(click("book"));
  EXPECT_TRUE(platform::sim::opened_urls().empty());
  EXPECT_TRUE(click("the site"));
  EXPECT_EQ(platform::sim::opened_urls(), std::vector<std::string>{"https://example.com"});
}

TEST_F(TextWindow, AnAnswerForAReplacedWindowNeverShowsInTheNewOne) {
  show_selection("first", recorder());
  settle();
  auto late = show_result("Summary");
  platform::sim::on_main([] { platform::sim::set_key_window(nullptr); });
  show_selection("second", recorder());
  settle();
  auto w = window();
  late.partial("old part");
  late.fill("old answer");
  settle();
  EXPECT_EQ(main([&] { return w->answer->string(); }), "");
  EXPECT_EQ(main([&] { return w->answer_title->string_value(); }),
            "Pick one below: its answer shows here");
}

TEST_F(TextWindow, TheKeysPressButtonsByPositionAndEscCloses) {
  show_selection("some text", recorder(), {"Tone"});
  settle();
  auto w = window();
  EXPECT_NE(main([&] { return w->hint->string_value(); }).find("\u23186\u20139 your commands   esc"),
            std::string::npos);
  platform::sim::press(platform::KEY_2, platform::EventModifierCommand);  // ⌘2
  platform::sim::press(platform::KEY_6, platform::EventModifierCommand);  // ⌘6: the first command
  platform::sim::press(platform::KEY_7, platform::EventModifierCommand);  // ⌘7: no second command
  settle();
  EXPECT_EQ(choices.get(), (std::vector<Choice>{{"Translation", std::nullopt, "some text"},
                                                {"command:0", std::nullopt, "some text"}}));
  platform::sim::press(platform::KEY_4, platform::EventModifierCommand);  // ⌘4 opens the question box
  settle();
  EXPECT_FALSE(main([&] { return w->box->hidden; }));
  platform::sim::type_text("why?");
  platform::sim::press(platform::KEY_RETURN, 0, "\r");
  settle();
  EXPECT_EQ(choices.get().back(), (Choice{"Answer", "why?", "some text"}));

  platform::sim::press(platform::KEY_ESCAPE);
  settle();
  EXPECT_FALSE(window());
}

TEST_F(TextWindow, CommandCWithNothingSelectedCopiesTheWholeAnswer) {
  show_selection("text", recorder());
  settle();
  auto w = window();
  auto answer = show_result("Summary");
  answer.fill("The whole answer.");
  settle();
  platform::sim::press(platform::KEY_C, platform::EventModifierCommand);
  settle();
  EXPECT_EQ(main([] { return platform::pasteboard::string_for_type(); }),
            std::optional<std::string>("The whole answer."));
}

TEST_F(TextWindow, AWellOfDigitsFollowsTheKeyboard) {
  platform::sim::on_main([] { mac::watch_layout(); });
  platform::tis::sim::select_by_hand(mac::testing::HEBREW_LAYOUT);
  settle();
  show_selection("12,345", recorder());
  settle();
  auto w = window();
  EXPECT_EQ(main([&] { return w->selection->alignment; }), platform::TextAlignment::Right);
  platform::tis::sim::select_by_hand(platform::tis::US_LAYOUT);
  settle();
  platform::sim::on_main([&] { w->align(); });
  EXPECT_EQ(main([&] { return w->selection->alignment; }), platform::TextAlignment::Left);
}

TEST_F(TextWindow, TheSizeAfterALiveResizeIsSaved) {
  show_selection("text", recorder());
  settle();
  auto w = window();
  platform::sim::on_main([&] {
    auto f = w->panel->frame();
    w->panel->set_frame({f.x, f.y, 700.4, 520.6});
    w->panel->delegate->window_did_end_live_resize();
  });
  EXPECT_EQ((*core::settings())["result_size"], (base::Json{700, 521}));
}

TEST_F(TextWindow, ASizeThatCannotBeSavedIsToldAndTheWindowStays) {
  show_selection("text", recorder());
  settle();
  auto w = window();
  ::testing::put_folder_in_place_of(home.path() / ".kelbrin.json");
  platform::sim::reset_alerts();
  platform::sim::answer_alert(0);
  platform::sim::on_main([&] { w->panel->delegate->window_did_end_live_resize(); });
  const auto told = platform::sim::shown_alerts();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].message_text, "Could not save the settings");
  EXPECT_NE(told[0].informative_text.find(".kelbrin.json"), std::string::npos) << told[0].informative_text;
  EXPECT_EQ(told[0].buttons, (std::vector<std::string>{"OK"}));
  EXPECT_TRUE(main([&] { return w->panel && w->panel->visible(); }));
}

}  // namespace
}  // namespace ui
