#include "mac/key_filter.h"

#include <unistd.h>

#include "base/guarded.h"
#include "base/log.h"
#include "base/text.h"
#include <fstream>
#include <thread>

#include "core/controller.h"
#include "core/debug_log.h"
#include "core/settings.h"
#include "mac/key_desktop.h"
#include "platform/desktop/key_codes.h"

namespace mac::testing {
namespace {

namespace q = platform::quartz;
namespace keyboard = platform::quartz::sim;

using platform::KEY_COMMAND;
using platform::KEY_CONTROL;
using platform::KEY_OPTION;
using platform::KEY_RIGHT_SHIFT;
using platform::KEY_SHIFT;

class KeyFilterTest : public KeyDesktopTest {
 protected:
  void SetUp() override {
    KeyDesktopTest::SetUp();
    field = front_field("");
    listen();
  }
  // A key typed with modifiers held.
  static void chord(std::initializer_list<int> modifiers, int keycode) {
    for (int m : modifiers) keyboard::key(m, true);
    keyboard::tap_key(keycode);
    for (int m : modifiers) keyboard::key(m, false);
  }
  void use_hebrew() {
    switch_by_hand(HEBREW_LAYOUT);
    ASSERT_TRUE(hebrew());
  }
  std::vector<q::Event> delivered_keys() {
    std::vector<q::Event> keys;
    for (const auto& e : keyboard::delivered())
      if (e.type == q::KeyDown || e.type == q::KeyUp) keys.push_back(e);
    return keys;
  }

  std::shared_ptr<ax::sim::TextField> field;
};

TEST_F(KeyFilterTest, TypedKeysReachTheFieldThroughTheCurrentLayout) {
  keyboard::type("akuo");
  EXPECT_EQ(field->text(), "akuo");
  use_hebrew();
  keyboard::type("akuo");
  EXPECT_EQ(field->text(), "akuoשלום");
  EXPECT_EQ(pressed, "akuoשלום") << "the handler sees what each key types";
}

TEST_F(KeyFilterTest, CommandCAlwaysReachesTheApplication) {
  set_combo_handler([](const std::string&) {}, [] {
    return core::Combos{{"copy_thing", "combo:1048576:8:⌘C"}};
  });
  set_key_filter_hooks({.paused = [] { return true; }, .fixes_shown = [] { return true; }});
  chord({KEY_COMMAND}, 8);
  EXPECT_EQ(keyboard::actions(), std::vector<std::string>{"copy"});
}

TEST_F(KeyFilterTest, ControlShortcutsOnTheHebrewLayoutAreSentAgainInEnglish) {
  use_hebrew();
  chord({KEY_CONTROL}, 0);  // the key of ש
  wait_until([] { return !keyboard::actions().empty(); });
  keyboard::settle();
  EXPECT_EQ(keyboard::actions(), std::vector<std::string>{"shortcut ⌃A"});
  EXPECT_FALSE(hebrew()) << "the keyboard stays on English";
  // The re-sent key-up is posted after its key-down has been routed.
  wait_until([this] { return delivered_keys().size() >= 2; });
  auto keys = delivered_keys();
  ASSERT_EQ(keys.size(), 2u) << "the Hebrew key-down and key-up never reach the application";
  EXPECT_EQ(keys[0].unicode, u"a");
  EXPECT_EQ(keys[0].user_data, OURS);

  chord({KEY_CONTROL}, 41);  // Control-semicolon
  wait_until([this] { return delivered_keys().size() == 4; });
  keys = delivered_keys();
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[2].keycode, 50);
  EXPECT_EQ(keys[2].unicode, u"`");
}

TEST_F(KeyFilterTest, CommandWithAHebrewKeyPassesUnchanged) {
  use_hebrew();
  chord({KEY_COMMAND}, 0);
  auto keys = delivered_keys();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].user_data, 0);
  EXPECT_TRUE(hebrew());
}

TEST_F(KeyFilterTest, ShiftWithALetterOnTheHebrewLayoutTypesTheEnglishCapital) {
  use_hebrew();
  chord({KEY_SHIFT}, 0);
  chord({KEY_SHIFT}, 43);   // comma: not a letter, the layout's own character
  chord({KEY_OPTION}, 0);   // Option with a letter: untouched
  EXPECT_EQ(field->text().substr(0, 1), "A");
  EXPECT_EQ(base::text::to_u16(field->text()).substr(1, 1), platform::tis::translate_key(43, true));
  EXPECT_EQ(base::text::to_u16(field->text()).substr(2), platform::tis::translate_key(0, false));
  EXPECT_TRUE(hebrew()) << "no switch for a capital";
}

TEST_F(KeyFilterTest, AnAlwaysEnglishApplicationGetsEnglishLettersButNotOverTheProgramsOwnKeys) {
  field = front_field("", "Terminal");
  use_hebrew();
  retype(0, "ש");
  EXPECT_EQ(field->text(), "ש") << "the program's own keystroke keeps its character";
  keyboard::tap_key(platform::KEY_A);
  EXPECT_EQ(field->text(), "שa");
  EXPECT_TRUE(wait_until([] { return !hebrew(); }));
}

TEST_F(KeyFilterTest, KeysTypedDuringAFixLandAfterItInOrder) {
  field->set_text("akuo ");
  {
    auto outer = holding();
    keyboard::type("x");
    {
      auto inner = holding();
      keyboard::type("y");
    }
    EXPECT_EQ(field->text(), "akuo ") << "a nested scope replays nothing";
    retype(5, "שלום ");
    keyboard::type("z");
    EXPECT_EQ(field->text(), "שלום ");
  }
  EXPECT_EQ(field->text(), "שלום xyz");
}

TEST_F(KeyFilterTest, AKeyDownBeforeTheScopeIsReleasedNormally) {
  keyboard::key(platform::KEY_A, true);
  {
    auto scope = holding();
    keyboard::key(platform::KEY_A, false);
  }
  auto keys = delivered_keys();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1].type, q::KeyUp);
  EXPECT_EQ(keys[1].user_data, 0) << "released at once, not replayed";
}

TEST_F(KeyFilterTest, RetypeTurnsALineBreakIntoOneShiftReturn) {
  field->set_text("abcdef");
  retype(3, "x\r\ny");
  auto keys = delivered_keys();
  ASSERT_EQ(keys.size(), 12u);
  for (int i = 0; i < 6; i += 2) EXPECT_EQ(keys[i].keycode, 51);
  EXPECT_EQ(keys[8].keycode, 36);
  EXPECT_EQ(keys[8].flags, q::FlagMaskShift);
  EXPECT_EQ(keys[8].unicode, u"\r");
  EXPECT_EQ(field->text(), "abcx\ny");
  EXPECT_EQ(keys[0].source_pid, getpid());
}

// The system's time, noting at each pause the calling thread takes how many keys had reached
// the application by then.
class PauseNotingClock final : public base::Clock {
 public:
  explicit PauseNotingClock(std::function<std::size_t()> keys) : keys_(std::move(keys)) {}
  double time() const override { return system_.time(); }
  double monotonic() const override { return system_.monotonic(); }
  bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, double deadline,
                  const std::function<bool()>& pred) override {
    if (std::this_thread::get_id() == owner_) pauses.emplace_back(keys_(), deadline - monotonic());
    return system_.wait_until(lock, cv, deadline, pred);
  }
  std::vector<std::pair<std::size_t, double>> pauses;

 private:
  base::SystemClock system_;
  std::function<std::size_t()> keys_;
  std::thread::id owner_ = std::this_thread::get_id();
};

TEST_F(KeyFilterTest, CaretLeftStepsBackByCharactersPausingAfterEveryTenthPress) {
  field->set_text("Hello \U0001F44B see you at noon, Dana!!");  // the last 25 characters from the emoji
  auto clock = std::make_shared<PauseNotingClock>([this] { return delivered_keys().size() / 2; });
  base::set_clock(clock);
  caret_left(25);
  EXPECT_EQ(field->selection(), (ax::Range{6, 0})) << "the emoji is one press though two units";
  auto keys = delivered_keys();
  ASSERT_EQ(keys.size(), 50u);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].keycode, 123);
    EXPECT_EQ(keys[i].type, i % 2 ? q::KeyUp : q::KeyDown);
    EXPECT_EQ(keys[i].flags, 0u);
    EXPECT_EQ(keys[i].user_data, 0) << "no marker: the filter treats them as any key";
    EXPECT_EQ(keys[i].source_pid, getpid());
  }
  ASSERT_EQ(clock->pauses.size(), 2u);
  EXPECT_EQ(clock->pauses[0].first, 10u);
  EXPECT_EQ(clock->pauses[1].first, 20u);
  EXPECT_NEAR(clock->pauses[0].second, 0.01, 0.001);
}

TEST_F(KeyFilterTest, RetypeOverTheWholeFieldErasesNothingByKey) {
  field->set_text("akuo");
  retype(4, "שלום", true);
  for (const auto& e : delivered_keys()) EXPECT_NE(e.keycode, 51);
  EXPECT_EQ(field->text(), "שלום");
}

TEST_F(KeyFilterTest, AClaimedKeyAndItsReleaseNeverReachTheApplication) {
  take_undo();
  chord({KEY_COMMAND}, 6);  // Command-Z
  keyboard::tap_key(platform::KEY_A);
  auto keys = delivered_keys();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].keycode, 0);
  EXPECT_EQ(field->text(), "a");
}

TEST_F(KeyFilterTest, TheHeldReturnGoesOutMarkedWithItsModifier) {
  press_enter("cmd");
  auto keys = delivered_keys();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].keycode, 36);
  EXPECT_EQ(keys[0].flags, q::FlagMaskCommand);
  EXPECT_EQ(keys[0].user_data, OURS);
  press_enter(std::nullopt);
  EXPECT_EQ(keyboard::actions().back(), "send");
}

TEST_F(KeyFilterTest, HeldModifiersFollowTheKeyboard) {
  auto held = [] {
    auto m = held_modifiers();
    return std::pair{m.command, m.control};
  };
  keyboard::key(platform::KEY_RIGHT_CONTROL, true);  // right Control
  EXPECT_EQ(held(), std::pair(false, true));
  keyboard::key(platform::KEY_RIGHT_COMMAND, true);  // right Command
  EXPECT_EQ(held(), std::pair(true, true));
  keyboard::key(platform::KEY_RIGHT_CONTROL, false);
  keyboard::key(platform::KEY_RIGHT_COMMAND, false);
  EXPECT_EQ(held(), std::pair(false, false));
}

TEST_F(KeyFilterTest, ATapTurnedOffByMacOSIsTurnedOnAgain) {
  std::vector<std::string> lines;
  std::mutex lines_mu;
  base::log::set_sink([&](std::string_view l) {
    std::lock_guard lock(lines_mu);
    lines.emplace_back(l);
  });
  std::shared_ptr<q::Tap> tap =
      q::create_tap(q::mask_bit(q::KeyDown), keep_taps_on([](q::Tap&, q::EventType, q::EventRef e) { return e; }));
  keyboard::turn_off_tap(*tap, q::TapDisabledByTimeout);
  keyboard::settle();
  base::log::set_sink(nullptr);
  EXPECT_TRUE(q::tap_is_enabled(*tap));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Event tap turned off by macOS (0xfffffffe), on again");
}

TEST_F(KeyFilterTest, ControlArrowsMoveTheWindowOnlyWithNothingElseHeld) {
  std::vector<int> moves;
  std::atomic<int> maximized{0};
  set_key_filter_hooks({.move_window = [&](int step) { moves.push_back(step); },
                        .maximize_window = [&] { ++maximized; }});
  chord({KEY_CONTROL}, 123);
  chord({KEY_CONTROL, KEY_SHIFT}, 124);
  on_main([] {});
  EXPECT_EQ(moves, std::vector<int>{-1});
  EXPECT_EQ(keyboard::actions(), std::vector<std::string>{"shortcut ⌃⇧124"});

  // Control and the right Shift pressed alone, one let go: maximize. The left Shift: nothing.
  keyboard::key(KEY_CONTROL, true);
  keyboard::key(KEY_RIGHT_SHIFT, true);
  keyboard::key(KEY_RIGHT_SHIFT, false);
  keyboard::key(KEY_CONTROL, false);
  keyboard::key(KEY_CONTROL, true);
  keyboard::key(KEY_SHIFT, true);
  keyboard::key(KEY_SHIFT, false);
  keyboard::key(KEY_CONTROL, false);
  on_main([] {});
  EXPECT_EQ(maximized, 1);

  core::save_config({{"move_windows", false}});
  chord({KEY_CONTROL}, 123);
  on_main([] {});
  EXPECT_EQ(moves.size(), 1u);
}

TEST_F(KeyFilterTest, TheFixesPopUpTakesItsKeysWithoutModifiers) {
  std::vector<int> taken;
  set_key_filter_hooks({.fixes_shown = [] { return true; },
                        .fixes_key = [&](int code) -> std::function<void()> {
                          return [&taken, code] { taken.push_back(code); };
                        }});
  keyboard::tap_key(platform::KEY_RETURN);
  keyboard::tap_key(platform::KEY_DOWN);
  chord({KEY_SHIFT}, 36);
  on_main([] {});
  EXPECT_EQ(taken, (std::vector<int>{platform::KEY_RETURN, platform::KEY_DOWN}));
  EXPECT_EQ(field->text(), "\n") << "Shift-Return reaches the application";
  EXPECT_EQ(delivered_keys().size(), 2u);
}

TEST_F(KeyFilterTest, TabOnASuggestionAcceptsItsFirstChoice) {
  std::atomic<int> hidden{0};
  base::Guarded<std::string> accepted;
  auto shown = std::make_shared<const Suggestion>(
      Suggestion{{"one"}, {"one"}, [&](const std::string& s) { accepted.set(s); }, {}});
  set_key_filter_hooks({.suggestion = [&] { return shown; },
                        .hide_suggestion = [&] { ++hidden; }});
  keyboard::tap_key(platform::KEY_TAB);
  EXPECT_TRUE(wait_until([&] { return accepted.get() == "one"; }));
  chord({KEY_SHIFT}, 48);  // one choice: the application gets it
  chord({KEY_CONTROL}, 48);
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(delivered_keys().size(), 4u);
}

}  // namespace
}  // namespace mac::testing

namespace mac::testing {
namespace {

namespace q = platform::quartz;
namespace keyboard = platform::quartz::sim;

// Holding Fn starts dictation after half a second; the controller here counts its calls.
class FnHoldTest : public KeyDesktopTest {
 protected:
  void SetUp() override {
    KeyDesktopTest::SetUp();
    clock = use_test_clock();
    core::Services services;
    services.toggle_dictation = [this](core::TextControl& c, bool) {
      ++toggles;
      c.dictation.set(c.dictation.get() ? nullptr : std::make_shared<int>(1));
    };
    services.stop_dictation = [this](core::TextControl& c) {
      ++stops;
      c.dictation.set(nullptr);
    };
    control = core::TextControl::create(services);
    set_key_filter_hooks({.control = [this] { return control; }});
    front_field("");
    listen();
  }
  // Moves the test clock on while the Fn timer waits.
  void pass(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 0.05) {
      wait_until([&] { return clock->waiters() > 0; });
      clock->advance(0.05);
    }
  }

  std::shared_ptr<base::TestClock> clock;
  std::shared_ptr<core::TextControl> control;
  std::atomic<int> toggles{0}, stops{0};
};

TEST_F(FnHoldTest, HeldHalfASecondStartsDictationAndLettingGoStopsIt) {
  keyboard::key(platform::KEY_FUNCTION, true);
  pass(0.55);
  ASSERT_TRUE(wait_until([&] { return toggles == 1; }));
  keyboard::key(platform::KEY_FUNCTION, false);
  EXPECT_EQ(toggles, 2) << "stopped, keeping what it typed";
  EXPECT_EQ(stops, 0);
}

TEST_F(FnHoldTest, FnWithAnotherKeyIsAShortcut) {
  keyboard::key(platform::KEY_FUNCTION, true);
  keyboard::tap_key(platform::KEY_A);
  clock->advance(1.0);
  keyboard::key(platform::KEY_FUNCTION, false);
  keyboard::settle();
  EXPECT_EQ(toggles, 0);
}

TEST_F(FnHoldTest, AKeyFromTheKeyboardCancelsAHeldDictation) {
  keyboard::key(platform::KEY_FUNCTION, true);
  pass(0.55);
  ASSERT_TRUE(wait_until([&] { return toggles == 1; }));
  retype(0, "x");  // the dictation's own typing
  EXPECT_EQ(stops, 0);
  keyboard::tap_key(platform::KEY_A);
  EXPECT_EQ(stops, 1);
}

TEST_F(KeyDesktopTest, AnOffApplicationGetsEveryKeyAsTyped) {
  auto field = front_field("", "Parallels Desktop");
  listen();
  take_undo();
  keyboard::tap_key(platform::KEY_A);
  EXPECT_EQ(field->text(), "a");
}

TEST_F(KeyDesktopTest, TheMouseListenerReportsClicksWhereTheyHappen) {
  std::vector<std::tuple<double, double, core::MouseButton, bool>> clicks;
  listen_mouse([&](double x, double y, core::MouseButton b, bool pressed) {
    clicks.emplace_back(x, y, b, pressed);
  });
  keyboard::click(10, 20, 1, true);
  keyboard::settle();
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], std::make_tuple(10.0, 20.0, core::MouseButton::right, true));
  EXPECT_EQ(q::mouse_location(), std::pair(10.0, 20.0));
}

TEST_F(KeyDesktopTest, TheListenerNamesEachSideOfTheModifiersApart) {
  std::vector<std::string> names;
  core::KeyHandlers h;
  h.on_press = [&](const core::Key& k, bool) { names.push_back(k.name); };
  listen_keys(std::move(h));
  for (int code : {platform::KEY_COMMAND, platform::KEY_RIGHT_COMMAND, platform::KEY_SHIFT,
                   platform::KEY_RIGHT_SHIFT, platform::KEY_CONTROL, platform::KEY_RIGHT_CONTROL,
                   platform::KEY_OPTION, platform::KEY_RIGHT_OPTION})
    keyboard::key(code, true);
  keyboard::tap_key(platform::KEY_RETURN);
  EXPECT_EQ(names, (std::vector<std::string>{"cmd", "cmd_r", "shift", "shift_r", "ctrl", "ctrl_r",
                                             "alt", "alt_r", "enter"}));
}

}  // namespace
}  // namespace mac::testing

namespace mac::testing {
namespace {

TEST_F(KeyDesktopTest, ASlowKeyIsWrittenToTheDebugLog) {
  auto clock = use_test_clock();
  core::set_debug(true);
  auto slow = platform::quartz::create_tap(
      platform::quartz::mask_bit(platform::quartz::KeyDown),
      keep_taps_on([&](platform::quartz::Tap&, platform::quartz::EventType,
                       platform::quartz::EventRef e) {
        clock->advance(0.0455);
        return e;
      }));
  platform::quartz::sim::tap_key(platform::KEY_A);
  std::ifstream in(core::DEBUG_PATH());
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("slow key"), std::string::npos);
  EXPECT_NE(log.find("\"took ms\": 45"), std::string::npos) << log;
}

}  // namespace
}  // namespace mac::testing
