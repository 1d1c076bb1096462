#include "ui/shortcut_editor.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "mac/shortcuts.h"
#include "platform/desktop/key_codes.h"
#include "platform/kit/application.h"
#include "ui/settings_test_fixture.h"

namespace ui {
namespace {

using namespace testing_settings;
namespace app = platform::application;
using platform::sim::on_main;

constexpr long DICTATE_ROW = 6, CHAT_ROW = 5;
using platform::KEY_ESCAPE;
using platform::KEY_K;

std::vector<std::string> values_of(const platform::PopUpButton& p) {
  std::vector<std::string> values;
  for (long i = 0; i < p.number_of_items(); ++i)
    values.push_back(p.is_separator_at(i) ? "---" : p.represented_object_at(i));
  return values;
}

ShortcutRow row_for(long index, const std::string& value) {
  base::Json values = base::Json::object();
  values[std::string(SHORTCUT_ACTIONS[std::size_t(index)].setting)] = value;
  return shortcut_rows(values)[std::size_t(index)];
}

TEST(ShortcutRows, NineSettingsThenFourReferenceRows) {
  const auto rows = shortcut_rows({{"chat_key", "alt_r"}});
  ASSERT_EQ(rows.size(), 13u);
  EXPECT_EQ(rows[CHAT_ROW].setting, "chat_key");
  EXPECT_EQ(rows[CHAT_ROW].keys, "alt_r");
  EXPECT_EQ(rows[0].keys, "") << "a setting missing from the map has no value";
  EXPECT_EQ(rows[9].setting, "");
  EXPECT_EQ(rows[9].keys, "\u2303\u2190 / \u2303\u2192");
  EXPECT_EQ(rows[12].action, "Show current app shortcuts");
}

TEST(ShortcutPopUp, FnIsOfferedOnlyForDictationOrWhereItIsTheValue) {
  struct Case {
    long row;
    std::string value;
    bool fn;
  } cases[] = {{DICTATE_ROW, "fn", true}, {DICTATE_ROW, "off", true},
               {CHAT_ROW, "alt_l", false}, {CHAT_ROW, "fn", true}};
  for (const auto& c : cases) {
    auto p = platform::PopUpButton::make({});
    fill_shortcut_popup(*p, row_for(c.row, c.value), {});
    const auto values = values_of(*p);
    EXPECT_EQ(std::count(values.begin(), values.end(), "fn"), c.fn ? 1 : 0) << c.row << c.value;
    EXPECT_EQ(p->represented_object_at(p->index_of_selected_item()), c.value);
    EXPECT_EQ(values.back(), "record");
    EXPECT_EQ(values[values.size() - 2], "---");
    EXPECT_EQ(p->item_titles().back(), "Record Shortcut\u2026");
  }
}

TEST(ShortcutPopUp, ARecordedCombinationShowsItsLabelUntilAnotherValueIsStored) {
  const std::string combo = "combo:1179648:40:\u21e7\u2318K";
  auto p = platform::PopUpButton::make({});
  fill_shortcut_popup(*p, row_for(CHAT_ROW, combo), {});
  EXPECT_EQ(p->title, "\u21e7\u2318K");
  EXPECT_EQ(values_of(*p).size(), 9u + 1 + 1 + 1);  // no fn; the combination, a separator, record
  fill_shortcut_popup(*p, row_for(CHAT_ROW, "off"), {});
  EXPECT_EQ(p->index_of_item_with_represented_object(combo), -1);
  EXPECT_EQ(p->title, "Off");
}

// ---- In the dialog

class ShortcutEditor : public SettingsDialog {
 protected:
  // The pop-up of a configurable row, as the table shows it now.
  std::shared_ptr<platform::PopUpButton> popup(SettingsWindow& d, long row) {
    auto holder = d.shortcut_list.table->view_at_column_row(2, row);
    return holder ? std::dynamic_pointer_cast<platform::PopUpButton>(holder->subviews().at(0)) : nullptr;
  }
  void record(long row) {
    edit([&](SettingsWindow& d) {
      auto p = popup(d, row);
      p->sim_pick(p->index_of_item_with_represented_object("record"));
    });
  }
  // A key down as the application receives it.
  void key(int code, std::uint64_t flags, const std::string& characters) {
    platform::AppEvent event;
    event.key_code = code;
    event.modifier_flags = flags;
    event.characters = event.characters_ignoring_modifiers = characters;
    on_main([&] { app::dispatch_key(event); });
  }
  std::string stored(const std::string& setting) {
    std::string value;
    edit([&](SettingsWindow& d) { value = d.shortcut_settings.value(setting, ""); });
    return value;
  }
};

TEST_F(ShortcutEditor, RecordingKeepsTheOldValueOnEscBeepsAtPlainKeysAndStoresACombination) {
  core::save_config({{"chat_key", "alt_r"}});
  ASSERT_TRUE(open("Shortcuts"));
  record(CHAT_ROW);
  edit([&](SettingsWindow& d) {
    EXPECT_TRUE(d.recorder);
    EXPECT_EQ(popup(d, CHAT_ROW)->title, "Press the shortcut\u2026 (esc cancels)");
  });
  EXPECT_TRUE(mac::recording());
  key(KEY_ESCAPE, 0, "\x1b");
  EXPECT_FALSE(mac::recording());
  EXPECT_EQ(stored("chat_key"), "alt_r");
  edit([&](SettingsWindow& d) {
    EXPECT_FALSE(d.recorder);
    EXPECT_EQ(popup(d, CHAT_ROW)->title, "Right Option twice");
  });

  record(CHAT_ROW);
  const int beeps = app::sim::beeps();
  key(KEY_K, 0, "k");
  key(KEY_K, platform::EventModifierShift, "K");
  EXPECT_EQ(app::sim::beeps(), beeps + 2);
  EXPECT_TRUE(mac::recording()) << "a plain key does not end the recording";
  key(KEY_K, platform::EventModifierCommand | platform::EventModifierShift, "k");
  EXPECT_FALSE(mac::recording());
  const std::string combo = "combo:1179648:40:\u21e7\u2318K";
  EXPECT_EQ(stored("chat_key"), combo);
  edit([&](SettingsWindow& d) {
    EXPECT_EQ(popup(d, CHAT_ROW)->title, "\u21e7\u2318K");
    EXPECT_EQ(d.shortcut_list.table->source->object_value(CHAT_ROW, "key"), "\u21e7\u2318K");
  });
  close("Save");
  EXPECT_EQ(core::load_config()["chat_key"], combo);
}

TEST_F(ShortcutEditor, PickingAValueStoresItAndTheNoteFollowsTheSelection) {
  ASSERT_TRUE(open("Shortcuts"));
  edit([&](SettingsWindow& d) {
    EXPECT_EQ(d.shortcut_note->string_value(), std::string(SHORTCUT_ACTIONS[0].note));
    auto p = popup(d, 1);
    p->sim_pick(p->index_of_item_with_represented_object("ctrl_r"));
    d.shortcut_list.table->sim_click_row(10);
    EXPECT_EQ(d.shortcut_note->string_value(), std::string(SHORTCUT_HELP[1].note));
    d.shortcut_list.table->deselect_all();
    EXPECT_EQ(d.shortcut_note->string_value(), "");
    EXPECT_FALSE(d.shortcut_list.table->view_at_column_row(2, 10)->subviews().size() > 0 &&
                 std::dynamic_pointer_cast<platform::PopUpButton>(
                     d.shortcut_list.table->view_at_column_row(2, 10)->subviews()[0]))
        << "a reference row has no pop-up";
  });
  EXPECT_EQ(stored("read_key"), "ctrl_r");
}

TEST_F(ShortcutEditor, ClosingTheDialogStopsARecording) {
  ASSERT_TRUE(open("Shortcuts"));
  record(DICTATE_ROW);
  EXPECT_TRUE(mac::recording());
  close("Cancel");
  EXPECT_FALSE(mac::recording());
  const int beeps = app::sim::beeps();
  key(KEY_K, 0, "k");
  EXPECT_EQ(app::sim::beeps(), beeps) << "the monitor is gone";
}

TEST_F(ShortcutEditor, RecordingAnotherRowEndsTheFirstRecording) {
  ASSERT_TRUE(open("Shortcuts"));
  record(0);
  record(1);
  EXPECT_TRUE(mac::recording());
  key(KEY_K, platform::EventModifierControl, "k");
  EXPECT_EQ(stored("read_key"), "combo:262144:40:\u2303K");
  EXPECT_NE(stored("revise_key"), "combo:262144:40:\u2303K");
}

}  // namespace
}  // namespace ui
