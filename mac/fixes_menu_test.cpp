#include "mac/fixes_menu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "mac/focused_field.h"
#include "mac/test_desktop.h"
#include "platform/desktop/key_codes.h"
#include "platform/desktop/screen.h"
#include "platform/kit/menu.h"
#include "platform/kit/panel.h"

namespace mac {
namespace {

namespace psim = platform::sim;

class FixesMenu : public testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    psim::reset_menus();
    psim::reset_panels();
    field = front_field("I like teh cat");
    start_main_thread();
    handle = focused_text().first;
  }
  void TearDown() override {
    hide_fixes();
    settle();
    DesktopTest::TearDown();
  }

  // Waits until the main thread has run everything queued so far.
  void settle() {
    if (!main_thread.joinable()) return;
    std::promise<void> done;
    platform::main_run_loop().perform([&] { done.set_value(); });
    done.get_future().wait();
  }
  platform::sim::OpenMenu wait_for_menu() {
    for (;;) {
      if (auto m = psim::open_menu()) return *m;
      std::this_thread::yield();
    }
  }
  std::vector<std::string> titles(const platform::sim::OpenMenu& m) {
    std::vector<std::string> out;
    for (const auto& item : m.items) out.push_back(item.separator ? "---" : item.title);
    return out;
  }

  std::shared_ptr<platform::ax::sim::TextField> field;
  core::FieldRef handle;
};

TEST_F(FixesMenu, PickSpellingWithoutFixesOffersToKeepTheWord) {
  auto escaped = std::async(std::launch::async, [&] { return pick_spelling(handle, "teh", {}, 7); });
  auto menu = wait_for_menu();
  EXPECT_EQ(titles(menu), (std::vector<std::string>{"---", "Keep \u201Cteh\u201D"}));
  ASSERT_TRUE(psim::menu_key(platform::KEY_ESCAPE));
  EXPECT_EQ(escaped.get(), std::nullopt);

  auto kept = std::async(std::launch::async, [&] { return pick_spelling(handle, "teh", {"the", "tea"}, 7); });
  menu = wait_for_menu();
  EXPECT_EQ(titles(menu), (std::vector<std::string>{"the", "tea", "---", "Keep \u201Cteh\u201D"}));
  EXPECT_EQ(menu.highlighted, 0u);
  psim::menu_key(platform::KEY_UP);  // up from the first wraps past the separator's neighbours to the last
  psim::menu_key(platform::KEY_RETURN);
  EXPECT_EQ(kept.get(), "teh");
}

TEST_F(FixesMenu, ThePickMenuHangsFourPointsUnderTheWordsLeftEdge) {
  auto rect = _caret_rect(handle, false, 7);
  ASSERT_TRUE(rect);
  auto chosen = std::async(std::launch::async, [&] { return pick_spelling(handle, "teh", {"the"}, 7); });
  auto menu = wait_for_menu();
  EXPECT_DOUBLE_EQ(menu.x, rect->x - rect->width);
  EXPECT_DOUBLE_EQ(menu.y, 900 - rect->y - rect->height - 4);
  psim::choose_menu_item(0);
  EXPECT_EQ(chosen.get(), "the");
}

TEST_F(FixesMenu, ThePopUpIsDrivenByArrowsReturnAndEscape) {
  std::promise<std::string> picked;
  show_fixes(handle, "teh", {"the", "tea"}, 7, [&](const std::string& v) { picked.set_value(v); });
  settle();
  ASSERT_TRUE(fixes_shown());
  auto state = detail::_fixes_state();
  ASSERT_EQ(state->items.size(), 3u);
  EXPECT_EQ(state->items[2]->title, "Keep \u201Cteh\u201D");
  EXPECT_EQ(state->items[0]->background, "selectedContentBackgroundColor");
  EXPECT_EQ(state->items[1]->background, "clear");
  // First entry on top: the panel's coordinates grow upwards.
  EXPECT_GT(state->items[0]->frame().y, state->items[2]->frame().y);

  auto key = [&](int code) {
    platform::main_run_loop().perform([code, state] { detail::_fixes_key(code, state); });
    settle();
  };
  key(platform::KEY_DOWN), key(platform::KEY_DOWN), key(platform::KEY_DOWN);  // past the last entry back to the first
  EXPECT_EQ(state->index, 0u);
  key(platform::KEY_UP);
  EXPECT_EQ(state->index, 2u);
  EXPECT_EQ(state->items[2]->text_color, "selectedMenuItemTextColor");
  key(platform::KEY_UP);
  key(platform::KEY_RETURN);
  EXPECT_EQ(picked.get_future().get(), "tea");
  EXPECT_FALSE(fixes_shown());
  settle();
  EXPECT_TRUE(psim::visible_panels().empty());
}

TEST_F(FixesMenu, EscapeHidesAndAStaleKeyDoesNothing) {
  std::atomic<int> picks{0};
  show_fixes(handle, "teh", {"the"}, 7, [&](const std::string&) { ++picks; });
  settle();
  auto old = detail::_fixes_state();
  show_fixes(handle, "teh", {"the", "ten"}, 7, [&](const std::string&) { ++picks; });
  settle();
  auto current = detail::_fixes_state();
  ASSERT_NE(old, current);
  platform::main_run_loop().perform([old] { detail::_fixes_key(platform::KEY_RETURN, old); });
  settle();
  EXPECT_TRUE(fixes_shown());
  platform::main_run_loop().perform([current] { detail::_fixes_key(platform::KEY_ESCAPE, current); });
  settle();
  EXPECT_FALSE(fixes_shown());
  settle();  // the panel is ordered out by a call the key queued
  EXPECT_TRUE(psim::visible_panels().empty());
  EXPECT_EQ(picks, 0);
}

TEST_F(FixesMenu, AClickOnAnEntryPicksItsValue) {
  std::promise<std::string> picked;
  show_fixes(handle, "teh", {"the"}, 7, [&](const std::string& v) { picked.set_value(v); });
  settle();
  auto state = detail::_fixes_state();
  psim::click(state->items[1]);
  EXPECT_EQ(picked.get_future().get(), "teh");
  EXPECT_FALSE(fixes_shown());
}

TEST_F(FixesMenu, NearTheBottomThePopUpSitsAboveTheWord) {
  auto rect = _caret_rect(handle, false, 7);
  ASSERT_TRUE(rect);
  show_fixes(handle, "teh", {"the"}, 7, [](const std::string&) {});
  settle();
  auto below = detail::_fixes_frame();
  ASSERT_TRUE(below);
  EXPECT_DOUBLE_EQ(below->y, rect->y + rect->height + 4);
  EXPECT_DOUBLE_EQ(below->height, 22 * 2 + 10);

  field->frame(120, 870, 400, 20);  // the word near the screen's bottom edge
  auto low = _caret_rect(handle, false, 7);
  ASSERT_TRUE(low);
  show_fixes(handle, "teh", {"the"}, 7, [](const std::string&) {});
  settle();
  auto above = detail::_fixes_frame();
  ASSERT_TRUE(above);
  EXPECT_DOUBLE_EQ(above->y + above->height, low->y - 4);

  // Clicks inside the frame, edges included, belong to the pop-up.
  EXPECT_TRUE(fixes_contains(above->x, above->y));
  EXPECT_TRUE(fixes_contains(above->x + above->width, above->y + above->height));
  EXPECT_FALSE(fixes_contains(above->x - 1, above->y));
}

TEST_F(FixesMenu, NoBoundsForTheWordNoPopUp) {
  show_fixes(handle, "teh", {"the"}, std::nullopt, [](const std::string&) {});
  settle();
  EXPECT_FALSE(fixes_shown());
  EXPECT_FALSE(fixes_contains(0, 0));
}

}  // namespace
}  // namespace mac
