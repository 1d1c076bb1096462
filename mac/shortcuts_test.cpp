#include "mac/shortcuts.h"

#include "base/log.h"
#include "core/settings.h"
#include "mac/key_desktop.h"
#include "platform/desktop/carbon_hot_keys.h"
#include "platform/desktop/key_codes.h"

namespace mac::testing {
namespace {

namespace q = platform::quartz;
namespace keyboard = platform::quartz::sim;
namespace carbon = platform::carbon;

using platform::KEY_COMMAND;
using platform::KEY_SHIFT;

struct RecordCase {
  std::string name;
  std::uint64_t flags;
  int keycode;
  std::string characters;
  std::optional<std::string> combo;
};

class ComboOf : public ::testing::TestWithParam<RecordCase> {};

TEST_P(ComboOf, RecordsTheKeyWithItsModifiers) {
  const RecordCase& c = GetParam();
  EXPECT_EQ(combo_of(c.flags, c.keycode, c.characters), c.combo);
}

INSTANTIATE_TEST_SUITE_P(
    Recording, ComboOf,
    ::testing::Values(
        RecordCase{"ShiftCommandK", q::FlagMaskShift | q::FlagMaskCommand, 40, "k",
                   "combo:1179648:40:⇧⌘K"},
        RecordCase{"ControlOptionSpace", q::FlagMaskControl | q::FlagMaskAlternate, 49, " ",
                   "combo:786432:49:⌃⌥Space"},
        RecordCase{"ShiftAloneIsTyping", q::FlagMaskShift, 0, "a", std::nullopt},
        RecordCase{"HebrewKeyGivesItsEnglishLetter", q::FlagMaskControl | q::FlagMaskAlphaShift, 0,
                   "ש", "combo:262144:0:⌃A"},
        RecordCase{"SemicolonLabelEndsInAColon", q::FlagMaskShift | q::FlagMaskCommand, 41, ":",
                   "combo:1179648:41:⇧⌘:"},
        RecordCase{"NamedKey", q::FlagMaskCommand, 122, "", "combo:1048576:122:⌘F1"}),
    [](const auto& info) { return info.param.name; });

TEST(ComboText, SplitsAtTheFirstThreeColonsOnly) {
  auto c = parse_combo("combo:1179648:41:⇧⌘:");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->mask, 1179648u);
  EXPECT_EQ(c->keycode, 41);
  EXPECT_EQ(c->label, "⇧⌘:");
  EXPECT_FALSE(parse_combo("combo:x:41:K"));
  EXPECT_FALSE(parse_combo("cmd+k"));
}

class ShortcutTest : public KeyDesktopTest {
 protected:
  void SetUp() override {
    KeyDesktopTest::SetUp();
    field = front_field("");
    listen();
    set_combo_handler(
        [this](const std::string& name) {
          std::lock_guard lock(mu);
          ran.push_back({name, q::flags_state() & MODIFIER_MASK});
        },
        [this] {
          std::lock_guard lock(mu);
          return combos;
        });
  }
  std::vector<std::string> names_run() {
    std::lock_guard lock(mu);
    std::vector<std::string> out;
    for (const auto& [name, flags] : ran) out.push_back(name);
    return out;
  }

  std::shared_ptr<ax::sim::TextField> field;
  core::Combos combos{{"read_key", "combo:1048576:40:⌘K"}, {"same_key", "combo:1048576:40:⌘K"}};
  std::vector<std::pair<std::string, std::uint64_t>> ran;
};

TEST_F(ShortcutTest, AComboRunsOnceItsModifiersAreUpAndNeverReachesTheApplication) {
  keyboard::key(KEY_COMMAND, true);
  keyboard::tap_key(platform::KEY_K);
  keyboard::settle();
  EXPECT_TRUE(names_run().empty()) << "Command is still down";
  keyboard::key(KEY_COMMAND, false);
  ASSERT_TRUE(wait_until([this] { return !names_run().empty(); }));
  EXPECT_EQ(names_run(), std::vector<std::string>{"read_key"}) << "the first listed wins";
  EXPECT_EQ(ran[0].second, 0u);
  EXPECT_TRUE(keyboard::actions().empty());
}

TEST_F(ShortcutTest, TheMaskMustMatchExactly) {
  keyboard::key(KEY_SHIFT, true);
  keyboard::key(KEY_COMMAND, true);
  keyboard::tap_key(platform::KEY_K);
  keyboard::key(KEY_COMMAND, false);
  keyboard::key(KEY_SHIFT, false);
  EXPECT_EQ(keyboard::actions(), std::vector<std::string>{"shortcut ⇧⌘K"});
  EXPECT_TRUE(names_run().empty());
}

TEST_F(ShortcutTest, RecordingLetsTheComboThrough) {
  set_recording(true);
  keyboard::key(KEY_COMMAND, true);
  keyboard::tap_key(platform::KEY_K);
  keyboard::key(KEY_COMMAND, false);
  EXPECT_EQ(keyboard::actions(), std::vector<std::string>{"shortcut ⌘K"});
  EXPECT_TRUE(names_run().empty());
}

TEST_F(ShortcutTest, HotKeysMirrorTheCombosOnlyUnderSecureInput) {
  on_main([] { sync_hot_keys(false, false); });
  EXPECT_TRUE(carbon::sim::registered().empty());

  carbon::sim::set_secure_event_input(true);
  on_main([] { sync_hot_keys(false, false); });
  auto keys = carbon::sim::registered();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys.begin()->first, std::pair(40u, carbon::CMD_KEY));
  EXPECT_EQ(keys.begin()->second.signature, HOT_KEY_SIGNATURE);

  ASSERT_TRUE(carbon::sim::press(platform::KEY_K, carbon::CMD_KEY));
  ASSERT_TRUE(wait_until([this] { return !names_run().empty(); }));
  EXPECT_EQ(names_run(), std::vector<std::string>{"same_key"}) << "the last listed wins";

  on_main([] { sync_hot_keys(true, false); });
  EXPECT_TRUE(carbon::sim::registered().empty()) << "paused";
  on_main([] { sync_hot_keys(false, false); });
  carbon::sim::set_secure_event_input(false);
  on_main([] { sync_hot_keys(false, false); });
  EXPECT_TRUE(carbon::sim::registered().empty());
  EXPECT_EQ(carbon::sim::handlers_installed(), 1);
}

TEST_F(ShortcutTest, AHotKeyRunsOnlyOnceItsModifiersAreUp) {
  carbon::sim::set_secure_event_input(true);
  on_main([] { sync_hot_keys(false, false); });
  keyboard::key(KEY_COMMAND, true);
  ASSERT_TRUE(carbon::sim::press(platform::KEY_K, carbon::CMD_KEY));
  on_main([] {});
  EXPECT_TRUE(names_run().empty());
  keyboard::key(KEY_COMMAND, false);
  ASSERT_TRUE(wait_until([this] { return !names_run().empty(); }));
  EXPECT_EQ(ran[0].second, 0u) << "the action saw no modifier held";
}

TEST_F(ShortcutTest, AHotKeyThatCannotBeRegisteredIsLoggedAndLeftOut) {
  combos.push_back({"other", "combo:786432:9:⌃⌥V"});
  carbon::sim::refuse(40, carbon::CMD_KEY);
  carbon::sim::set_secure_event_input(true);
  std::vector<std::string> lines;
  base::log::set_sink([&](std::string_view l) { lines.emplace_back(l); });
  on_main([] { sync_hot_keys(false, false); });
  base::log::set_sink(nullptr);
  EXPECT_EQ(lines, std::vector<std::string>{"Hot key combo:1048576:40:⌘K not registered"});
  EXPECT_EQ(carbon::sim::registered().size(), 1u);
}

class LayoutTest : public KeyDesktopTest {};

TEST_F(LayoutTest, TheSwitchPicksTheFirstEnabledSourceOfTheLanguage) {
  platform::tis::sim::set_enabled({"com.apple.keylayout.ABC"});
  set_layout("en");
  on_main([] {});
  EXPECT_EQ(platform::tis::sim::selections(), std::vector<std::string>{"com.apple.keylayout.ABC"});
  set_layout("he");
  on_main([] {});
  EXPECT_EQ(platform::tis::sim::selections().size(), 1u) << "no Hebrew source: nothing happens";
}

TEST_F(LayoutTest, TheHebrewFlagFollowsTheCurrentSource) {
  EXPECT_FALSE(hebrew());
  set_layout("he");
  EXPECT_TRUE(wait_until([] { return hebrew(); }));
  switch_by_hand(platform::tis::US_LAYOUT);
  EXPECT_FALSE(hebrew());
}

TEST_F(LayoutTest, DeletingThenSwitchingByHandOffersTheWrongLayoutTip) {
  std::vector<std::string> tips;
  set_layout_hooks({.tip = [&](const std::string& key, const std::string& text) {
    tips.push_back(key + ": " + text);
  }});
  auto clock = use_test_clock();
  front_field("abc");
  listen();
  for (int i = 0; i < 3; ++i) keyboard::tap_key(platform::KEY_DELETE);
  set_layout("he");  // the program's own switch says nothing
  ASSERT_TRUE(wait_until([] { return hebrew(); }));
  on_main([] {});
  EXPECT_TRUE(tips.empty());
  clock->advance(1.5);  // the own switch now lies more than a second back
  for (int i = 0; i < 3; ++i) keyboard::tap_key(platform::KEY_DELETE);
  switch_by_hand(platform::tis::US_LAYOUT);
  on_main([] {});
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_TRUE(tips[0].starts_with("layout: Typed in the wrong layout? No need to delete it"));
}

}  // namespace
}  // namespace mac::testing
