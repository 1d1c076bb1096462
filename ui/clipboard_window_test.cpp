#include "platform/desktop/key_codes.h"
#include "ui/clipboard_window.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/clock.h"
#include "core/settings.h"
#include "mac/api_key.h"
#include "mac/test_desktop.h"
#include "platform/desktop/pasteboard.h"
#include "platform/desktop/quartz_events.h"
#include "platform/desktop/screen.h"
#include "platform/kit/alert.h"
#include "platform/kit/app_driver.h"
#include "platform/kit/application.h"
#include "platform/kit/image.h"
#include "testing/eventually.h"
#include "testing/fake_vendor.h"
#include "ui/clipboard_watcher.h"
#include "ui/clipboard_store.h"
#include "ui/snippets.h"
#include "ui/typed_store.h"

namespace ui {
namespace {

namespace fs = std::filesystem;
namespace pb = platform::pasteboard;
using base::Json;
using platform::sim::on_main;

constexpr std::uint64_t CMD = platform::EventModifierCommand, OPT = platform::EventModifierOption,
                        SHIFT = platform::EventModifierShift;

TEST(ClipWindowPlace, TheWindowOpensAtThePointerAndStaysInsideTheVisibleFrame) {
  const platform::Rect visible{0, 0, 1440, 875};
  EXPECT_EQ(detail::_clip_frame({100, 800}, visible), (platform::Rect{100, 240, 600, 560}));
  EXPECT_EQ(detail::_clip_frame({1439, 1}, visible), (platform::Rect{840, 0, 600, 560}));
  EXPECT_EQ(detail::_clip_frame({-50, 900}, visible), (platform::Rect{0, 315, 600, 560}));
}

TEST(ClipTitle, EachKindOfRowHasItsTitle) {
  EXPECT_EQ(_clip_title({{"text", ":)"}, {"name", "smile"}, {"kind", "face"}}, Origin::character), ":)   smile");
  EXPECT_EQ(_clip_title({{"text", "\u2603"}, {"name", "SNOWMAN"}, {"kind", "symbol"}}, Origin::character), "Snowman");
  EXPECT_EQ(_clip_title({{"app", "Mail"}, {"text", std::string(80, 'a')}}, Origin::typed),
            "Mail \u00b7 " + std::string(70, 'a') + "\u2026");
  EXPECT_EQ(_clip_title({{"name", "Sign"}, {"text", "Best,\n\n  Dana"}}, Origin::snippet), "Sign: Best, Dana");
  EXPECT_EQ(_clip_title({{"name", "Logo"}, {"image", "a.png"}}, Origin::snippet), "Logo (image)");
  EXPECT_EQ(_clip_title({{"image", "a.png"}, {"size", {640, 480}}}, Origin::history), "Image 640 \u00d7 480");
  EXPECT_EQ(_clip_title({{"text", std::string(81, 'b')}}, Origin::pinned), std::string(80, 'b') + "\u2026");
}

class ClipWindow : public mac::testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    platform::application::sim::reset_application();
    core::save_config({{"language", "en"}, {"clipboard_paste", false}});
    _forget_clips();
    field = front_field("");
    start_main_thread();
  }
  void TearDown() override {
    on_main([] {
      if (_clip_panel) _clip_panel->close();
      _clip_panel.reset();
    });
    // The simulated keyboard's router, started by a paste, ends with the test.
    platform::quartz::sim::reset();
    _forget_clips();
    core::drop_caches();
    DesktopTest::TearDown();
  }
  void history(const Json& pinned, const Json& recent) {
    on_main([&] {
      _load_clips() = Json{{"pinned", pinned}, {"history", recent}};
      _save_clips();
    });
  }
  std::string picture() {
    base::files::make_private_dir(CLIPBOARD_IMAGES());
    return keep_by_content(CLIPBOARD_IMAGES(), platform::Bitmap(40, 20).png(), ".png");
  }
  std::shared_ptr<ClipPanel> open() {
    show_clipboard();
    std::shared_ptr<ClipPanel> p;
    on_main([&] { p = _clip_panel; });
    return p;
  }
  bool shown() {
    bool open = false;
    on_main([&] { open = _clip_panel && _clip_panel->panel; });
    return open;
  }
  // (origin, title) of each row.
  std::vector<std::pair<Origin, std::string>> listed() {
    std::vector<std::pair<Origin, std::string>> out;
    on_main([&] {
      for (const auto& r : _clip_panel->rows) out.emplace_back(r.origin, _clip_title(r.entry, r.origin));
    });
    return out;
  }
  void search(const std::string& text) {
    on_main([&] {
      _clip_panel->search->set_string_value(text);
      _clip_panel->filter();
    });
  }
  int tab() {
    int t = 0;
    on_main([&] { t = _clip_panel->tab; });
    return t;
  }
  Json history_list(const char* which) {
    Json out;
    on_main([&] { out = _load_clips()[which]; });
    return out;
  }
  // The titles and whether each is enabled, of the row's action menu.
  std::vector<std::pair<std::string, bool>> actions(long row) {
    std::vector<std::pair<std::string, bool>> out;
    on_main([&] {
      auto menu = _clip_panel->table->sim_menu_for_row(row);
      for (const auto& item : menu->items)
        if (!item.separator) out.emplace_back(item.title, item.enabled);
    });
    return out;
  }

  std::shared_ptr<platform::ax::sim::TextField> field;
};

TEST_F(ClipWindow, ASearchSpansEveryTabTheShownOneFirstAndHidesTheTabs) {
  history(Json::array(), {{{"text", "apple pie recipe"}}, {{"text", "banana"}}, {{"image", picture()}, {"size", {40, 20}}}});
  _save_details({{{"name", "Apple note"}, {"text", "remember the apples"}}, {{"name", "Other"}, {"text", "x"}}});
  _save_typed({{{"app", "Notes"}, {"text", "an apple a day"}, {"time", base::clock().time()}}});
  open();
  EXPECT_EQ(listed().size(), 3u) << "History alone without a search";
  on_main([] { _clip_panel->switchMode(1); });
  search("apple");
  const auto found = listed();
  ASSERT_GE(found.size(), 4u);
  EXPECT_EQ(found[0], (std::pair{Origin::snippet, std::string("Apple note: remember the apples")}));
  EXPECT_EQ(found[1], (std::pair{Origin::history, std::string("apple pie recipe")}));
  EXPECT_EQ(found[2].first, Origin::typed);
  for (std::size_t i = 3; i < found.size(); ++i) EXPECT_EQ(found[i].first, Origin::character);
  bool hidden = false;
  on_main([&] { hidden = _clip_panel->tabs[0]->hidden && _clip_panel->kinds->hidden; });
  EXPECT_TRUE(hidden);
  search("imag");
  EXPECT_EQ(listed().front(), (std::pair{Origin::history, std::string("Image 40 \u00d7 20")}));
  search("");
  on_main([&] { hidden = _clip_panel->tabs[0]->hidden || _clip_panel->kinds->hidden; });
  EXPECT_FALSE(hidden);
  EXPECT_EQ(listed().size(), 2u);
}

TEST_F(ClipWindow, KeysMoveBetweenTabsAndRowsAndCommandDigitsPick) {
  history(Json::array(), {{{"text", "one"}}, {{"text", "two"}}, {{"text", "three"}}, {{"text", "four"}}});
  pb::set_string("before");
  open();
  platform::sim::press(platform::KEY_LEFT);  // Left on History stays
  EXPECT_EQ(tab(), 0);
  for (int i = 0; i < 3; ++i) platform::sim::press(platform::KEY_TAB);
  EXPECT_EQ(tab(), 3);
  platform::sim::press(platform::KEY_RIGHT);  // Right on Characters stays
  EXPECT_EQ(tab(), 3);
  platform::sim::press(platform::KEY_TAB);
  EXPECT_EQ(tab(), 0) << "Tab after the last tab goes to the first";
  platform::sim::press(platform::KEY_UP);
  platform::sim::press(platform::KEY_DOWN);
  platform::sim::press(platform::KEY_DOWN);
  long selected = -1;
  on_main([&] { selected = _clip_panel->table->selected_row(); });
  EXPECT_EQ(selected, 2);
  platform::sim::press(platform::KEY_5, CMD);  // Command-5 with four rows
  on_main([&] { selected = _clip_panel->table->selected_row(); });
  EXPECT_EQ(selected, 3);
  EXPECT_TRUE(shown());
  EXPECT_EQ(pb::string_for_type(), "before");
  platform::sim::press(platform::KEY_3, CMD);  // Command-3
  EXPECT_FALSE(shown());
  EXPECT_EQ(pb::string_for_type(), "three");
  EXPECT_EQ(history_list("history")[0]["text"], "three") << "a history pick goes to the top";
}

TEST_F(ClipWindow, InHebrewTheArrowsSwap) {
  core::save_config({{"language", "he"}});
  open();
  platform::sim::press(platform::KEY_LEFT);
  EXPECT_EQ(tab(), 1) << "Left goes on";
  platform::sim::press(platform::KEY_RIGHT);
  EXPECT_EQ(tab(), 0);
}

TEST_F(ClipWindow, OptionPPinsAndUnpinsAndOptionDeleteRemovesThePictureWithItsLastEntry) {
  const std::string image = picture();
  history({{{"text", "kept"}}}, {{{"text", "a"}}, {{"image", image}, {"size", {40, 20}}}});
  open();
  platform::sim::press(platform::KEY_DOWN);  // "a"
  platform::sim::press(platform::KEY_P, OPT);
  EXPECT_EQ(history_list("pinned"), (Json{{{"text", "a"}}, {{"text", "kept"}}}));
  EXPECT_EQ(history_list("history").size(), 1u);
  platform::sim::press(platform::KEY_P, OPT);  // the first row: "a" again, now pinned
  EXPECT_EQ(history_list("pinned"), (Json{{{"text", "kept"}}}));
  EXPECT_EQ(history_list("history")[0], (Json{{"text", "a"}}));
  ASSERT_TRUE(fs::exists(CLIPBOARD_IMAGES() / image));
  platform::sim::press(platform::KEY_DOWN);
  platform::sim::press(platform::KEY_DOWN);
  platform::sim::press(platform::KEY_DELETE, OPT);
  EXPECT_FALSE(fs::exists(CLIPBOARD_IMAGES() / image));
  EXPECT_EQ(listed().size(), 2u);
}

TEST_F(ClipWindow, APinnedPickKeepsTheOrderAndASnippetIsConcealedAndNeverRecorded) {
  history({{{"text", "pinned one"}}, {{"text", "pinned two"}}}, {{{"text", "recent"}}});
  open();
  platform::sim::press(platform::KEY_DOWN);
  platform::sim::press(platform::KEY_RETURN);
  EXPECT_EQ(pb::string_for_type(), "pinned two");
  EXPECT_EQ(history_list("pinned")[1]["text"], "pinned two");

  _save_details({{{"name", "Sig"}, {"text", "Best, Dana"}}});
  open();
  on_main([] { _clip_panel->switchMode(1); });
  platform::sim::press(platform::KEY_RETURN);
  EXPECT_EQ(pb::string_for_type(), "Best, Dana");
  EXPECT_TRUE(pb::data_for_type(pb::TypeConcealed).has_value());
  on_main([] { watch_clipboard(); });
  EXPECT_EQ(history_list("history"), (Json{{{"text", "recent"}}}));
}

TEST_F(ClipWindow, WithPasteOnASnippetIsPastedIntoTheFieldAndTheUsersCopyComesBack) {
  core::save_config({{"clipboard_paste", true}});
  platform::quartz::sim::set_clipboard_app(pid, {});
  _save_details({{{"name", "Sig"}, {"text", "Best, Dana"}}});
  pb::set_string("what the user copied");
  open();
  on_main([] { _clip_panel->switchMode(1); });
  platform::sim::press(platform::KEY_RETURN);
  ASSERT_TRUE(::testing::eventually([&] { return field->text() == "Best, Dana"; })) << field->text();
  EXPECT_TRUE(::testing::eventually([] { return pb::string_for_type() == "what the user copied"; }));
}

TEST_F(ClipWindow, TheActionMenuOffersWhatFitsTheClip) {
  history(Json::array(), {{{"text", "not json {"}}, {{"text", "#ff8800"}}, {{"text", "{\"a\": 1}"}}});
  open();
  const auto plain = actions(0);
  ASSERT_EQ(plain.size(), 10u);
  EXPECT_EQ(plain[7], (std::pair{std::string("Format JSON"), false}));
  EXPECT_EQ(plain[0], (std::pair{std::string("UPPERCASE"), true}));
  EXPECT_EQ(plain[8], (std::pair{std::string("Run in Terminal"), true}));
  EXPECT_EQ(plain[9], (std::pair{std::string("Save as Snippet\u2026"), true}));
  const auto colour = actions(1);
  ASSERT_EQ(colour.size(), 11u);
  EXPECT_EQ(colour[8].first, "Paste as rgb(255, 136, 0)");
  EXPECT_TRUE(actions(2)[7].second) << "Format JSON on JSON";
}

TEST_F(ClipWindow, SaveAsSnippetAsksForANameAndAddsTheRowAfterTheLastSnippet) {
  _save_details({{{"name", "First"}, {"text", "one"}}});
  history(Json::array(), {{{"text", "Dana Levi, 12 Herzl Street"}}});
  open();
  platform::sim::reset_alerts();
  platform::sim::answer_alert(0, [](platform::View& accessory) {
    auto& field = dynamic_cast<platform::TextField&>(accessory);
    EXPECT_EQ(field.string_value(), "Dana Levi, 12 Herzl Street");
    EXPECT_EQ(field.placeholder_string, "Snippet name");
    field.set_string_value("  Address  ");
  });
  on_main([] {
    auto menu = _clip_panel->table->sim_menu_for_row(0);
    menu->items.back().action(menu->items.back());
  });
  EXPECT_FALSE(shown());
  const auto alerts = platform::sim::shown_alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message_text, "Save as Snippet");
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Save", "Cancel"}));
  EXPECT_EQ(_load_details(), (Json{{{"name", "First"}, {"text", "one"}},
                                   {{"name", "Address"}, {"text", "Dana Levi, 12 Herzl Street"}}}));
}

TEST_F(ClipWindow, ReadingAPicturesTextSpinsAndABlankPictureBeeps) {
  // A model that takes its time and reads nothing.
  testing::FakeVendor vendor;
  testing::VendorReply slow = testing::VendorReply::json(testing::anthropic::message(" "));
  slow.delay = 1;
  vendor.reply(slow);
  core::save_config({{"vendor", "anthropic"}, {"url", vendor.url("/v1/messages")}});
  mac::save_api_key("sk-test");
  history(Json::array(), {{{"image", picture()}, {"size", {40, 20}}}});
  open();
  platform::sim::press(platform::KEY_RETURN, OPT);
  bool spinning = false;
  on_main([&] { spinning = _clip_panel->reading && _clip_panel->spinner->animating; });
  EXPECT_TRUE(spinning);
  platform::sim::press(platform::KEY_RETURN, OPT);
  EXPECT_EQ(platform::application::sim::beeps(), 1) << "a second read while one runs";
  ASSERT_TRUE(::testing::eventually([] { return platform::application::sim::beeps() == 2; }));
  on_main([&] { spinning = _clip_panel->reading || _clip_panel->spinner->animating; });
  EXPECT_FALSE(spinning);
  EXPECT_TRUE(shown());
}

TEST_F(ClipWindow, OpeningAtTheBottomRightCornerKeepsTheWindowOnTheScreen) {
  platform::quartz::warp_mouse_cursor_position(1439, 899);
  open();
  platform::Rect frame;
  on_main([&] { frame = _clip_panel->panel->frame(); });
  const auto visible = platform::visible_frames().front();
  EXPECT_GE(frame.x, visible.x);
  EXPECT_GE(frame.y, visible.y);
  EXPECT_LE(frame.x + frame.width, visible.x + visible.width);
  EXPECT_LE(frame.y + frame.height, visible.y + visible.height);
  show_clipboard();
  EXPECT_FALSE(shown()) << "the shortcut again closes it";
}

}  // namespace
}  // namespace ui
