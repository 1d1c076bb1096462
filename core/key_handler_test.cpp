#include "core/key_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/key_test_fixture.h"
#include "core/shortcuts.h"
#include "platform/desktop/key_codes.h"
#include "testing/eventually.h"

namespace core::test {
namespace {

using ::testing::eventually;

std::vector<std::string> with_prefix(const std::vector<std::string>& lines,
                                     const std::string& prefix) {
  std::vector<std::string> kept;
  for (const auto& line : lines) {
    if (line.starts_with(prefix)) kept.push_back(line);
  }
  return kept;
}

// ---- Double taps

struct TapCase {
  std::string name;
  std::vector<std::string> events;  // "+key" press, "-key" release, "~0.5" time passes
  int revisions;                    // revise jobs queued by left Shift's action
};

class DoubleTap : public KeyTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(DoubleTap, FiresOnceOnTheSecondRelease) {
  for (const std::string& event : GetParam().events) {
    const std::string what = event.substr(1);
    const Key k = what.size() == 1 ? character(what) : named(what);
    if (event[0] == '+') press(k);
    if (event[0] == '-') release(k);
    if (event[0] == '~') wait(std::stod(what));
  }
  EXPECT_EQ(with_prefix(run_jobs(), "revise:").size(), static_cast<size_t>(GetParam().revisions));
}

INSTANTIATE_TEST_SUITE_P(
    Taps, DoubleTap,
    ::testing::Values(
        TapCase{"TwoQuickTaps", {"+shift", "-shift", "~0.3", "+shift", "-shift"}, 1},
        TapCase{"JustInTime", {"+shift", "-shift", "~0.4", "+shift", "-shift"}, 1},
        TapCase{"TooSlow", {"+shift", "-shift", "~0.41", "+shift", "-shift"}, 0},
        TapCase{"ArmedButNotReleased", {"+shift", "-shift", "+shift"}, 0},
        TapCase{"AutoRepeatNeverCounts", {"+shift", "+shift", "+shift", "-shift"}, 0},
        TapCase{"HeldThenTappedIsOnePair", {"+shift", "+shift", "-shift", "+shift", "-shift"}, 1},
        TapCase{"LetterBetweenBreaksIt", {"+shift", "+a", "-a", "-shift", "+shift", "-shift"}, 0},
        TapCase{"OtherTapKeyBreaksIt", {"+shift", "-shift", "+shift_r", "-shift_r", "+shift",
                                        "-shift"}, 0},
        TapCase{"ThirdTapStartsAnew",
                {"+shift", "-shift", "+shift", "-shift", "+shift", "-shift"}, 1},
        TapCase{"FourTapsAreTwoPairs",
                {"+shift", "-shift", "+shift", "-shift", "+shift", "-shift", "+shift", "-shift"},
                2}),
    [](const ::testing::TestParamInfo<TapCase>& info) { return info.param.name; });

TEST_F(KeyTest, ArmedActionRunsOnReleaseNotOnPress) {
  tap(named("shift"));
  press(named("shift"));
  EXPECT_TRUE(with_prefix(run_jobs(), "revise:").empty());
  release(named("shift"));
  EXPECT_EQ(with_prefix(run_jobs(), "revise:"), std::vector<std::string>{"revise:Revision"});
}

TEST_F(KeyTest, RecordedCombinationsAndFnAreNoTapKeys) {
  write_settings({{"revise_key", "combo:1179648:19:X"}, {"english_key", "fn"}});
  tap(named("shift"));
  tap(named("shift"));
  tap(named("shift_r"));
  tap(named("shift_r"));
  EXPECT_TRUE(with_prefix(run_jobs(), "revise:").empty());
}

TEST_F(KeyTest, TheLaterActionTakesASharedKey) {
  write_settings({{"revise_key", "alt_r"}, {"summarize_key", "alt_r"}, {"chat_key", "off"}});
  tap(named("alt_r"));
  tap(named("alt_r"));
  auto lines = run_jobs();
  EXPECT_TRUE(with_prefix(lines, "revise:").empty());
  EXPECT_EQ(with_prefix(lines, "read:"), std::vector<std::string>{"read:<none>:Summary"});
}

// ---- The buffers

TEST_F(KeyTest, BackspaceTakesTheLastCharacterOfBothBuffers) {
  type("ab");
  tap(named("backspace"));
  type("c");
  EXPECT_EQ(state().word, "ac");
  EXPECT_EQ(state().typed, "ac");
  type(" של");
  tap(named("backspace"));
  EXPECT_EQ(state().typed, "ac ש");
}

TEST_F(KeyTest, TypedKeepsTheLastFortyCharacters) {
  const std::string typed45 = "abcdefghijklmnopqrstuvwxyzאבגדהוזחטיכלמנסעפצקרש";
  ASSERT_EQ(base::text::length(typed45), 47u);
  type(typed45.substr(0, base::text::byte_offset(typed45, 45)));
  EXPECT_EQ(state().typed, base::text::slice(typed45, 5, 45));
}

TEST_F(KeyTest, CommandAEmptiesTheBuffersAndShiftDoesNot) {
  type("ab");
  press(named("shift"));
  tap(character("C"));
  release(named("shift"));
  EXPECT_EQ(state().word, "abC");
  press(named("cmd"));
  tap(character("a"));
  release(named("cmd"));
  EXPECT_EQ(state().word, "");
  EXPECT_EQ(state().typed, "");
  EXPECT_FALSE(state().last_char.has_value());
}

TEST_F(KeyTest, SpaceEndsTheWordAndQueuesItsCheck) {
  type("ab ");
  EXPECT_EQ(state().typed, "ab ");
  EXPECT_EQ(state().word, "");  // the snippet check took it
  auto lines = run_jobs();
  EXPECT_EQ(with_prefix(lines, "check:"), std::vector<std::string>{"check: "});
  EXPECT_EQ(with_prefix(lines, "layout:"), (std::vector<std::string>{"layout:a", "layout:b"}));
}

TEST_F(KeyTest, SentenceMarksEndAWordWithTheirOwnCharacter) {
  type("hi?");
  EXPECT_EQ(with_prefix(run_jobs(), "check:"), std::vector<std::string>{"check:?"});
}

TEST_F(KeyTest, FinalTsadiThenAHebrewLetterIsCheckedAtOnce) {
  type("ץ");
  EXPECT_TRUE(with_prefix(run_jobs(), "check:").empty());
  EXPECT_TRUE(state().dotted);
  type("ש");
  EXPECT_EQ(with_prefix(run_jobs(), "check:"), std::vector<std::string>{"check:ש"});
  type("a ");
  EXPECT_FALSE(state().dotted);
  run_jobs();
  type("ש");
  EXPECT_TRUE(with_prefix(run_jobs(), "check:").empty());
}

// ---- Command-Z

class Undo : public KeyTest {
 protected:
  void after_fix() {
    control->typing.with([](TypingState& t) { t.fixed = Fix{"teh", "the", std::nullopt}; });
  }
  bool command_z(const Key& z) {
    press(named("cmd"));
    const bool reached = press(z);
    release(z);
    release(named("cmd"));
    return reached;
  }
};

TEST_F(Undo, CommandZRightAfterAFixTakesItBack) {
  for (const Key& z : {character("z", platform::KEY_Z), character("ז", platform::KEY_Z),
                       character("Z", platform::KEY_F3), character("\x1A", platform::KEY_F3),
                       character("x", platform::KEY_Z)}) {
    after_fix();
    EXPECT_FALSE(command_z(z)) << *z.character;
    EXPECT_FALSE(state().fixed.has_value());
  }
  EXPECT_EQ(fake->count("take_undo"), 5);
}

TEST_F(Undo, AnyCharacterFirstMakesItAnOrdinaryUndo) {
  after_fix();
  type("a");
  EXPECT_TRUE(command_z(character("z", platform::KEY_Z)));
  EXPECT_EQ(fake->count("take_undo"), 0);
}

TEST_F(Undo, ControlZUndoesTooButPlainZDoesNot) {
  after_fix();
  EXPECT_TRUE(press(character("z", platform::KEY_Z)));
  EXPECT_FALSE(state().fixed.has_value());
  after_fix();
  press(named("ctrl"));
  EXPECT_FALSE(press(character("\x1A", platform::KEY_Z)));
  release(named("ctrl"));
}

// ---- Return, Esc and the off list

TEST_F(KeyTest, ReturnWithBothCommandAndControlQueuesNothing) {
  press(named("cmd"));
  press(named("ctrl"));
  type("a");
  run_jobs();
  EXPECT_TRUE(press(named("enter")));
  EXPECT_TRUE(run_jobs().empty());
  EXPECT_EQ(fake->count("hold_enter"), 0);
}

TEST_F(KeyTest, ReturnIsAWordEndUnlessItIsHeldBack) {
  write_settings({{"auto_spell", false}, {"remember_messages", false}});
  type("ab");
  run_jobs();
  EXPECT_TRUE(press(named("enter")));
  EXPECT_EQ(with_prefix(run_jobs(), "check:"), std::vector<std::string>{"check:\n"});
}

TEST_F(KeyTest, ReturnHeldBackForTheCheckIsSwallowed) {
  type("ab");
  run_jobs();
  EXPECT_FALSE(press(named("enter")));
  EXPECT_EQ(fake->count("hold_enter"), 1);
  EXPECT_TRUE(with_prefix(log, "check:").empty());
  wait(0.5);  // nobody took the held Return: it goes out by itself
  EXPECT_TRUE(eventually([&] { return fake->count("press_enter") == 1; }));
}

TEST_F(KeyTest, EscCancelsWaitingWorkDictationAndReading) {
  control->typing.with([](TypingState& t) { t.context_menu_visible = true; });
  press(named("esc"));
  EXPECT_TRUE(control->cancel->is_set());
  EXPECT_EQ(fake->count("stop_speaking"), 1);
  EXPECT_FALSE(state().context_menu_visible);
  EXPECT_EQ(with_prefix(run_jobs(), "stop_dictation"), std::vector<std::string>{"stop_dictation"});
}

TEST_F(KeyTest, KeysOfAnOpenFixesMenuAndGhostTextAreLeftToTheFilter) {
  fake->answer(Op::fixes_shown, true);
  fake->answer(Op::suggestion_shown, true);
  for (const char* name : {"up", "down", "esc", "tab"}) press(named(name));
  EXPECT_FALSE(control->cancel->is_set());
  EXPECT_EQ(fake->count("hide_toolbar"), 0);
  press(named("shift"));
  press(named("down"));  // with Shift held the menu does not take it
  EXPECT_EQ(fake->count("hide_toolbar"), 2);
}

TEST_F(KeyTest, AnOffListApplicationKeepsNoBuffersAndArmsNothing) {
  fake->restore(Op::held_modifiers);
  fake->answer(Op::held_modifiers, Modifiers{true, false});
  fake->set_front_app("UTM");
  type("ab ");
  tap(named("shift"));
  tap(named("shift"));
  control->typing.with([](TypingState& t) { t.fixing = std::pair<std::string, long>{"teh", 0}; });
  press(named("enter"));
  EXPECT_EQ(fake->count("hide_fixes"), 1);
  EXPECT_EQ(state().word, "");
  EXPECT_EQ(state().typed, "");
  EXPECT_TRUE(state().cmd_pressed);
  EXPECT_GE(fake->count("hide_toolbar"), 6);
  EXPECT_TRUE(run_jobs().empty());
}

TEST_F(KeyTest, InjectedKeysAndKeysDuringASpellingMenuAreIgnored) {
  press(character("a"), true);
  control->typing.with([](TypingState& t) { t.picking = true; });
  type("b");
  EXPECT_EQ(state().word, "");
  EXPECT_TRUE(run_jobs().empty());
  EXPECT_EQ(fake->count("hide_toolbar"), 0);
}

// ---- Keeping the field's text

TEST_F(KeyTest, WordEndsKeepTheFieldAtMostEveryTwoSeconds) {
  write_settings({{"keep_typing", true}, {"auto_convert", false}, {"auto_spell", false}});
  type("a ");
  type("b ");
  EXPECT_EQ(control->task_queue->size(), 1u);
  wait(2.01);
  type("c.");
  EXPECT_EQ(control->task_queue->size(), 2u);
  control->paused = true;
  wait(3);
  type("d ");
  EXPECT_EQ(control->task_queue->size(), 2u);
}

// ---- The shortcuts panel

TEST_F(KeyTest, HoldingRightCommandShowsTheShortcutsAfterASecond) {
  press(named("cmd_r"));
  ASSERT_TRUE(eventually([&] { return clock->waiters() == 1; }));  // the panel's timer
  wait(0.5);
  ASSERT_TRUE(eventually([&] { return clock->waiters() == 1; }));  // not its time yet
  EXPECT_EQ(fake->count("show_shortcuts"), 0);
  release(named("cmd_r"));
  // Let go early, the timer is called off: nothing waits for the second to pass.
  ASSERT_TRUE(eventually([&] { return clock->waiters() == 0; }));
  wait(1);
  EXPECT_EQ(fake->count("show_shortcuts"), 0);
  press(named("cmd_r"));
  ASSERT_TRUE(eventually([&] { return clock->waiters() == 1; }));
  wait(1.01);
  EXPECT_TRUE(eventually([&] { return fake->count("show_shortcuts") == 1; }));
}

TEST_F(KeyTest, NoShortcutsPanelWhenSwitchedOff) {
  write_settings({{"cheat_sheet", false}});
  press(named("cmd_r"));
  EXPECT_FALSE(control->cheat.get());
}

// ---- Clicks

TEST_F(KeyTest, AClickOnTheToolbarLeavesTheBuffers) {
  type("ab");
  fake->script<bool(const double&, const double&)>(
      Op::toolbar_contains, [](const double& x, const double&) { return x < 10; });
  click(5, 5);
  EXPECT_EQ(state().word, "ab");
  EXPECT_EQ(fake->count("hide_toolbar"), 2);  // from the two letters only
  click(50, 5);
  EXPECT_EQ(state().word, "");
  EXPECT_EQ(state().typed, "");
  EXPECT_EQ(state().pressed_at->x, 50);
}

TEST_F(KeyTest, ARightClickRechecksWhenItComesUpAndOnTheNextClick) {
  fake->click(50, 50, MouseButton::right, true);
  EXPECT_TRUE(with_prefix(run_jobs(), "check:").empty());
  fake->click(50, 50, MouseButton::right, false);
  EXPECT_EQ(with_prefix(run_jobs(), "check:"), std::vector<std::string>{"check:<none>"});
  EXPECT_TRUE(state().context_menu_visible);
  fake->click(60, 60, MouseButton::left, true);
  EXPECT_EQ(with_prefix(run_jobs(), "check:"), std::vector<std::string>{"check:<none>"});
  fake->click(60, 60, MouseButton::left, false);
  EXPECT_TRUE(with_prefix(run_jobs(), "check:").empty());
  click(1, 1, MouseButton::middle);
  EXPECT_EQ(with_prefix(run_jobs(), "check:").size(), 2u);  // pressed and released
}

// ---- Shortcuts by name

TEST_F(KeyTest, CombosListRecordedActionsThenCommandsWithKeys) {
  write_settings({{"grab_key", "off"},
                  {"revise_key", "combo:1179648:15:R"},
                  {"commands", {{{"name", "A"}, {"prompt", "p"}, {"key", nullptr}},
                                {{"name", "B"}, {"prompt", "q"}, {"key", "combo:1048576:11:B"}}}}});
  Combos expected{{"revise_key", "combo:1179648:15:R"},
                  {"clipboard_combo", "combo:786432:9:\u2303\u2325V"},
                  {"command:1", "combo:1048576:11:B"}};
  EXPECT_EQ(combos(*control), expected);
}

TEST_F(KeyTest, RunComboRunsCommandsTranslationAndActions) {
  write_settings({{"commands", {{{"name", "A"}, {"prompt", "Shout"}}}}});
  run_combo(*control, "command:0");
  run_combo(*control, "command:1");
  run_combo(*control, "command:x");
  run_combo(*control, "translate_selection");
  run_combo(*control, "flip_key");
  run_combo(*control, "no_such_key");
  EXPECT_EQ(run_jobs(), (std::vector<std::string>{"revise:command:0", "revise:Translation", "flip"}));
  auto builder = std::get<1>(prompts.at(1));
  EXPECT_EQ(builder("שלום"),
            "Translate the text below into English. Reply with the translation only, nothing "
            "else.\n\n");
  EXPECT_EQ(builder("hello"),
            "Translate the text below into Hebrew. Reply with the translation only, nothing "
            "else.\n\n");
}

TEST_F(KeyTest, ActionsFollowTheirTable) {
  std::vector<std::string> settings;
  for (const auto& action : actions(*control)) settings.push_back(action.setting);
  EXPECT_EQ(settings, (std::vector<std::string>{
                          "grab_key", "dictate_key", "flip_key", "revise_key", "summarize_key",
                          "ask_key", "reply_key", "english_key", "emoji_key", "speak_key",
                          "read_key", "chat_key", "clipboard_key", "clipboard_combo"}));
  for (const auto& action : actions(*control)) action.run();
  fake->callback<void(const std::string&)>(Op::grab_text)("found");
  EXPECT_EQ(run_jobs(), (std::vector<std::string>{
                            "dictate", "chat", "flip", "revise:Revision", "read:<none>:Summary",
                            "read:<none>:Answer", "read:<none>:Reply", "revise:Translation",
                            "revise:<none>", "read:<none>:<none>", "read:found:<none>"}));
  EXPECT_EQ(fake->count("show_clipboard"), 2);
  control->paused = true;
  for (const auto& action : actions(*control)) action.run();
  EXPECT_EQ(fake->count("show_clipboard"), 2);
  EXPECT_EQ(fake->count("grab_text"), 1);
}

TEST_F(KeyTest, TheStartedControllerHearsTheListenersAndOffersItsCombinations) {
  Features f;
  install_key_handler(f);
  auto started = TextControl::create({}, f);
  started->start();
  type("ab");
  EXPECT_EQ(started->typing.get().word, "ab");
  auto watched = fake->callback<Combos()>(Op::set_combo_handler, 1);
  started->stop();
  ASSERT_TRUE(watched);
  EXPECT_EQ(watched(), combos(*started));
  EXPECT_FALSE(watched().empty());
}

}  // namespace
}  // namespace core::test
