#include "testing/gallery.h"
#include "ui/welcome.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/files.h"
#include "build_paths.h"
#include "core/app_info.h"
#include "core/hotkeys.h"
#include "core/settings.h"
#include "platform/desktop/screen.h"
#include "platform/kit/alert.h"
#include "platform/kit/app_driver.h"
#include "platform/pictures/window_picture.h"
#include "platform/sim/sim_desktop.h"
#include "testing/failing_writes.h"
#include "testing/fixtures/temp_home.h"
#include "ui/interface_language.h"

namespace ui {
namespace {

using platform::sim::on_main;

class Walkthrough : public ::testing::TempHomeTest {
 protected:
  void SetUp() override { platform::sim::reset_desktop(); }
  void TearDown() override {
    on_main([] {
      if (auto panel = welcome_panel()) panel->close();
    });
    platform::sim::set_screens({{0, 0, 1440, 900}});
  }
  static std::vector<std::string> names(const std::vector<WelcomeCard>& cards) {
    std::vector<std::string> out;
    for (const auto& card : cards) out.push_back(card.name);
    return out;
  }
  static const WelcomeCard* card(const std::vector<WelcomeCard>& cards, const std::string& name) {
    for (const auto& c : cards)
      if (c.name == name) return &c;
    return nullptr;
  }
};

TEST_F(Walkthrough, KeysOfEachKindOfShortcut) {
  using K = Keycap;
  EXPECT_TRUE(keys_of("off").empty());
  EXPECT_EQ(keys_of("fn"), (Keycaps{{K::label, "Hold"}, {K::key, "\U0001F310"}}));
  EXPECT_EQ(keys_of("alt_l"), (Keycaps{{K::label, "Left"}, {K::key, "\u2325"}, {K::key, "\u2325"}}));
  EXPECT_EQ(keys_of("cmd_r"), (Keycaps{{K::label, "Right"}, {K::key, "\u2318"}, {K::key, "\u2318"}}));
  const std::string combo = "combo:1048576:40:\u2318K";
  ASSERT_TRUE(core::is_combo(combo));
  EXPECT_EQ(keys_of(combo), (Keycaps{{K::key, core::hotkey_label(combo)}}));
}

TEST_F(Walkthrough, RowsFollowTheSettingsAndEmptyCardsGo) {
  const auto all = welcome_cards(core::load_config());
  EXPECT_EQ(names(all), (std::vector<std::string>{"Typing", "AI", "Ask the chat", "Voice",
                                                  "Clipboard", "Windows & shortcuts"}));

  auto s = core::load_config();
  s["chat_key"] = "off";
  s["clipboard_key"] = "off";
  s["grab_key"] = "off";
  s["dictate_key"] = "fn";
  const auto some = welcome_cards(s);
  EXPECT_EQ(names(some), (std::vector<std::string>{"Typing", "AI", "Voice", "Windows & shortcuts"}));
  EXPECT_EQ(card(some, "AI")->rows.size(), 4u);
  const auto& dictate = card(some, "Voice")->rows.front();
  EXPECT_EQ(dictate.title, "Dictate");
  EXPECT_EQ(dictate.keycaps, keys_of("fn"));
}

TEST_F(Walkthrough, ColumnsByTheScreensWidth) {
  const auto cards = welcome_cards(core::load_config());
  struct Case {
    double screen;
    int columns;
    double width;
  };
  for (const Case& c : {Case{1280, 2, 900}, Case{1440, 3, 1380}, Case{1920, 3, 1400}}) {
    const auto layout = welcome_layout(cards, c.screen - 60);
    EXPECT_EQ(layout.columns, c.columns) << c.screen;
    EXPECT_EQ(layout.width, c.width) << c.screen;
    // Cards keep their order across the columns, and every column gets one.
    EXPECT_TRUE(std::is_sorted(layout.column_of.begin(), layout.column_of.end()));
    EXPECT_EQ(layout.column_of.back(), c.columns - 1);
    EXPECT_EQ(layout.column_of.front(), 0);
  }
}

TEST_F(Walkthrough, ShownOncePerVersionAndASecondOpeningFrontsTheFirst) {
  EXPECT_TRUE(welcome_due()) << "a fresh install";
  platform::sim::set_screens({{0, 0, 1280, 800}});
  std::shared_ptr<platform::Panel> first;
  on_main([&] {
    show_welcome();
    first = welcome_panel();
  });
  ASSERT_TRUE(first);
  EXPECT_EQ(first->frame().width, 900);
  EXPECT_EQ(first->level, platform::FloatingWindowLevel);
  EXPECT_FALSE(welcome_due()) << "shown counts as seen, closed or not";

  on_main([&] { show_welcome(); });
  EXPECT_EQ(welcome_panel(), first);
  EXPECT_TRUE(first->is_key());

  auto got_it = platform::sim::find_button(first, "Got it");
  ASSERT_TRUE(got_it);
  platform::sim::click_view(got_it);
  EXPECT_FALSE(first->visible());
  core::save_config({{"welcomed", "1.0.0"}});
  EXPECT_TRUE(welcome_due()) << "after an update";
}

TEST_F(Walkthrough, ShownWhenItCannotBeMarkedSeenAndTheUserIsTold) {
  ::testing::put_folder_in_place_of(home.path() / ".kelbrin.json");
  platform::sim::reset_alerts();
  platform::sim::answer_alert(0);
  on_main([] { show_welcome(); });
  ASSERT_TRUE(welcome_panel());
  EXPECT_TRUE(welcome_panel()->visible());
  const auto told = platform::sim::shown_alerts();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].message_text, "Could not save the settings");
}

TEST_F(Walkthrough, AHoldKeyShowsHoldAndTheGlobe) {
  core::save_config({{"dictate_key", "fn"}});
  on_main([] { show_welcome(); });
  auto panel = welcome_panel();
  EXPECT_TRUE(platform::sim::find_field(panel, "HOLD"));
  EXPECT_TRUE(platform::sim::find_field(panel, "\U0001F310"));
  EXPECT_EQ(panel->frame().width, 1380);
}

// The walkthrough drawn in each language into pictures/ of the build folder.
class WalkthroughPicture : public Walkthrough, public ::testing::WithParamInterface<const char*> {};

TEST_P(WalkthroughPicture, DrawnInTheInterfaceLanguage) {
  core::save_config({{"language", GetParam()}});
  on_main([] { show_welcome(); });
  auto panel = welcome_panel();
  const std::string heading = rtl() ? tr("Orvessa is ready") : "Orvessa is ready";
  auto field = platform::sim::find_field(panel, heading);
  ASSERT_TRUE(field);
  if (rtl()) EXPECT_NE(heading, "Orvessa is ready");
  const auto picture = platform::pictures::draw_window(*panel, 2);
  EXPECT_EQ(picture.pixels_wide, int(panel->frame().width * 2));
  ::testing::add_to_gallery(std::string("walkthrough-") + GetParam() + ".png", picture);
  // What is typed, then the arrow, then what it becomes: left to right in both languages.
  int examples = 0;
  for (const auto& card : welcome_cards(core::load_config()))
    for (const auto& row : card.rows) {
      if (row.example.find("\u2192") == std::string::npos) continue;
      const std::string shown = tr(row.example);
      for (const auto& line : picture.record.lines) {
        if (line.text != shown) continue;
        ++examples;
        EXPECT_EQ(line.direction, platform::WritingDirection::LeftToRight) << shown;
        EXPECT_LT(line.first_x(), line.last_x()) << shown;
      }
    }
  EXPECT_GE(examples, 5);
}

INSTANTIATE_TEST_SUITE_P(Languages, WalkthroughPicture, ::testing::Values("en", "he"));

}  // namespace
}  // namespace ui
