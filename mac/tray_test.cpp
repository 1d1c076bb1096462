#include "mac/tray.h"

#include <gtest/gtest.h>

#include <future>

#include "base/files.h"
#include "base/guarded.h"
#include "core/app_info.h"
#include "core/controller.h"
#include "mac/fixes_menu.h"
#include "mac/key_listener.h"
#include "mac/system_feeds.h"
#include "mac/test_desktop.h"
#include "platform/desktop/key_codes.h"
#include "platform/desktop/pasteboard.h"
#include "platform/desktop/quartz_events.h"
#include "platform/kit/application.h"
#include "platform/kit/status_item.h"
#include "testing/eventually.h"

namespace mac {
namespace {

// The back end's side of the menu bar on a running main thread: the controller attached and
// the status item made, as the interface's start-up does.
class Tray : public testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    platform::sim::reset_status_bar();
    ::setenv("KELBRIN_RESOURCES", home.path().c_str(), 1);  // no mark images: the text marks show
    clock = use_test_clock();
    control = core::TextControl::create();
    main_thread = std::thread([this] {
      attach_control(*control);
      made = make_status_item();
      platform::main_run_loop().run();
      remove_status_item();
      detach_control();
    });
    while (!platform::main_run_loop().running()) std::this_thread::yield();
    settle();
    item = made;
  }
  void TearDown() override {
    platform::main_run_loop().stop();
    main_thread.join();
    ::unsetenv("KELBRIN_RESOURCES");
    platform::quartz::sim::reset();  // the routing thread ends with the test
    DesktopTest::TearDown();
  }
  // Waits until the main thread has drawn what was queued before.
  void settle() {
    std::promise<void> done;
    platform::main_run_loop().perform([&] { done.set_value(); });
    done.get_future().wait();
  }
  // The status item's title, read on the main thread, which draws it.
  std::string shown_title() {
    std::promise<std::string> title;
    platform::main_run_loop().perform([&] { title.set_value(item->title); });
    return title.get_future().get();
  }

  std::shared_ptr<base::TestClock> clock;
  std::shared_ptr<core::TextControl> control;
  std::shared_ptr<platform::StatusItem> made, item;
};

TEST_F(Tray, TheStatusItemShowsTheMarkAndTheCoresTexts) {
  settle();
  EXPECT_TRUE(item->visible);
  EXPECT_EQ(item->autosave_name, "Kelbrin");
  EXPECT_EQ(item->title, core::ICON);
  set_status("\u280B");  // a spinner frame: without the mark images, as text
  settle();
  EXPECT_EQ(item->title, "\u280B");
  set_status("\U0001F399 hello");
  settle();
  EXPECT_EQ(item->title, "\U0001F399 hello");
  control->paused = true;
  set_status(std::nullopt);
  settle();
  EXPECT_EQ(item->title, core::PAUSED_ICON);
  EXPECT_EQ(item->image, "");
}

TEST_F(Tray, TheSpinnerBlinksTheMarkAndKeepsItOpenWithoutTheShutEyeFiles) {
  const auto dir = home.path();
  base::files::write_atomic(dir / "menubar.png", "mark");
  base::files::write_atomic(dir / "menubar@2x.png", "mark");
  clock->advance(0.1);  // within the first quarter of the second: the eye would shut
  set_status("\u280B");
  settle();
  EXPECT_EQ(item->image, "menubar");
  EXPECT_EQ(item->title, "");

  base::files::write_atomic(dir / "menubar-blink.png", "shut");
  base::files::write_atomic(dir / "menubar-blink@2x.png", "shut");
  set_status("\u2819");
  settle();
  EXPECT_EQ(item->image, "menubar-blink");
  clock->advance(0.5);
  set_status("\u2839");
  settle();
  EXPECT_EQ(item->image, "menubar");
}

TEST_F(Tray, AfterTheStatusItemIsRemovedNothingIsDrawn) {
  platform::main_run_loop().perform([] { remove_status_item(); });
  settle();
  EXPECT_TRUE(platform::sim::status_items().empty());
  set_status("\u280B");  // no status item any more: nothing queued, nothing drawn
  settle();
}

TEST_F(Tray, ACopiedCodeShowsForSixSecondsAndIsMarkedConcealed) {
  platform::pasteboard::set_string("an earlier copy");
  const long before = platform::pasteboard::change_count();
  copy_code("482913");
  settle();
  EXPECT_EQ(item->title, "\U0001F511 482913");
  EXPECT_GT(platform::pasteboard::change_count(), before) << "cleared first";
  auto items = platform::pasteboard::items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].data_for_type(platform::pasteboard::TypeString), "482913");
  EXPECT_TRUE(items[0].data_for_type(platform::pasteboard::TypeConcealed))
      << "clipboard histories leave it out";
  clock->advance(CODE_SHOWN - 0.5);
  settle();
  EXPECT_EQ(item->title, "\U0001F511 482913");
  clock->advance(0.5);
  // The timer that takes the code away may fire on the main thread at any turn: the title is
  // read there.
  EXPECT_TRUE(::testing::eventually([&] { return shown_title() == core::ICON; }));
}

TEST_F(Tray, TheKeyboardDrivesTheFixesPopUpAndTheApplicationNeverSeesItsKeys) {
  auto field = front_field("I like teh");
  auto handle = focused_text().first;
  core::KeyHandlers handlers;
  handlers.filter = true;
  listen_keys(std::move(handlers));
  std::promise<std::string> picked;
  show_fixes(handle, "teh", {"the", "tea"}, 7, [&](const std::string& v) { picked.set_value(v); });
  settle();
  ASSERT_TRUE(fixes_shown());
  platform::quartz::sim::tap_key(platform::KEY_DOWN);
  platform::quartz::sim::settle();
  settle();
  EXPECT_EQ(detail::_fixes_state()->index, 1u);
  platform::quartz::sim::tap_key(platform::KEY_RETURN);
  EXPECT_EQ(picked.get_future().get(), "tea");
  EXPECT_TRUE(platform::quartz::sim::delivered().empty());
  EXPECT_EQ(field->text(), "I like teh");
}

// The main thread is busy while the user presses Return at one pop-up and another replaces it
// before the main thread takes the key: the Return was not for the new one.
TEST_F(Tray, AKeyForAPopUpSinceReplacedDoesNothing) {
  front_field("I like teh and wrold");
  auto handle = focused_text().first;
  core::KeyHandlers handlers;
  handlers.filter = true;
  listen_keys(std::move(handlers));
  base::Guarded<std::vector<std::string>> picked;
  const auto pick = [&](const std::string& v) { picked.with([&](auto& all) { all.push_back(v); }); };
  show_fixes(handle, "teh", {"the"}, 7, pick);
  settle();
  ASSERT_TRUE(fixes_shown());

  std::promise<void> release;
  std::promise<void> held;
  platform::main_run_loop().perform([&] {
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();
  show_fixes(handle, "wrold", {"world"}, 15, pick);  // queued behind the held main thread
  platform::quartz::sim::tap_key(platform::KEY_RETURN);                 // typed at the pop-up still showing
  platform::quartz::sim::settle();
  release.set_value();
  settle();

  ASSERT_TRUE(fixes_shown());
  EXPECT_EQ(detail::_fixes_state()->entries.at(0)->first, "world");
  // The next Return is the new pop-up's, and the only pick made.
  platform::quartz::sim::tap_key(platform::KEY_RETURN);
  ASSERT_TRUE(::testing::eventually([&] { return !picked.get().empty(); }));
  EXPECT_EQ(picked.get(), std::vector<std::string>{"world"});
  EXPECT_TRUE(platform::quartz::sim::delivered().empty());
}

}  // namespace
}  // namespace mac
