#include "core/hotkeys.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings.h"

namespace core {
namespace {

struct LabelCase {
  std::string value;
  std::string label;
};

TEST(HotkeyLabel, ShowsTheLabelOfEveryKindOfValue) {
  const LabelCase cases[] = {
      {std::string(GRAB_DEFAULT), "\u21E7\u2318" "2"},
      {"ctrl_l", "Left Control twice"},
      {"shift_r", "Right Shift twice"},
      {"alt_r", "Right Option twice"},
      {"cmd_l", "Left Command twice"},
      {"fn", "Hold \U0001F310 Fn while speaking"},
      {"off", "Off"},
      {"combo:1048576:41:\u2318:", "\u2318:"},  // a label may hold a colon itself
      {"combo:1048576:41", "combo:1048576:41"},
      {"caps_lock", "caps_lock"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(hotkey_label(c.value), c.label) << c.value;
}

TEST(IsCombo, NeedsThePrefixAndThreeColons) {
  EXPECT_TRUE(is_combo("combo:786432:9:\u2303\u2325V"));
  EXPECT_TRUE(is_combo("combo:::"));
  EXPECT_FALSE(is_combo("combo:786432:9"));
  EXPECT_FALSE(is_combo("Combo:786432:9:V"));
  EXPECT_FALSE(is_combo(" combo:786432:9:V"));
  EXPECT_FALSE(is_combo("shift_l"));
  EXPECT_FALSE(is_combo(""));
}

TEST(IsHotkey, KnowsOnlyThePlainValues) {
  for (const Hotkey& h : HOTKEYS) EXPECT_TRUE(is_hotkey(h.value)) << h.value;
  EXPECT_FALSE(is_hotkey("Off"));
  EXPECT_FALSE(is_hotkey(GRAB_DEFAULT));
}

TEST(ComboMask, TheScreenGrabDefaultIsShiftCommand) {
  EXPECT_TRUE(std::string(GRAB_DEFAULT).starts_with(
      "combo:" + std::to_string(COMBO_SHIFT + COMBO_COMMAND) + ":"));
}

}  // namespace
}  // namespace core
