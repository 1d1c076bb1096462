// The drag panel beside System Settings and the start-up request for the Accessibility
// permission, on the simulated Mac with its `open` stand-in and real child processes.
#include "mac/permission_panel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "base/files.h"
#include "base/log.h"
#include "mac/test_desktop.h"
#include "mac/test_interface.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/app_driver.h"
#include "platform/kit/application.h"
#include "platform/sim/application_run.h"
#include "platform/system/bundle.h"
#include "platform/system/file_manager.h"
#include "platform/system/process_end.h"
#include "platform/system/system_programs.h"
#include "testing/eventually.h"

namespace mac {
namespace {

namespace fs = std::filesystem;
using ::testing::eventually;

class PermissionPanelTest : public testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    platform::sim::catch_process_end(true);
    platform::application::sim::set_attach_terminal(false);
  }
  void TearDown() override {
    stop_main_thread();
    if (requesting.joinable()) {
      platform::main_run_loop().stop();
      requesting.join();
    }
    platform::sim::catch_process_end(false);
    platform::sim::set_main_bundle_executable_path(std::nullopt);
    platform::sim::set_process_arguments(std::nullopt);
    DesktopTest::TearDown();
  }

  // An executable script that notes each start, with its arguments, in ~/started.
  void make_executable(const fs::path& path) {
    fs::create_directories(path.parent_path());
    base::files::write_atomic(
        path, "#!/bin/sh\necho \"$0 $*\" >> '" + (home.path() / "started").string() + "'\n", 0755);
  }
  // Runs packaged from a bundle at a macOS path.
  void run_packaged(const std::string& bundle) {
    const std::string executable = bundle + "/Contents/MacOS/Orvessa";
    make_executable(platform::file_manager::local_path(executable));
    platform::sim::set_main_bundle_executable_path(executable);
  }
  std::string started() { return base::files::read(home.path() / "started").value_or(""); }

  std::shared_ptr<platform::Panel> shown_panel() {
    std::shared_ptr<platform::Panel> panel;
    platform::sim::on_main([&] { panel = _drag_panel(ACCESSIBILITY_PANE); });
    return panel;
  }

  // request_permission on a thread of its own, which becomes the main thread; the status the
  // process ended with lands in `ended`.
  void start_request() {
    requesting = std::thread([this] {
      try {
        request_permission();
      } catch (const platform::sim::ProcessEnded& e) {
        ended = e.status;
      }
    });
    ASSERT_TRUE(eventually([] { return !platform::sim::visible_panels().empty(); }));
  }
  // One tick of the request's timer on the test clock.
  void tick(base::TestClock& clock) {
    ASSERT_TRUE(eventually([&] { return clock.waiters() > 0; }));
    clock.advance(1.0);
  }

  std::thread requesting;
  std::atomic<int> ended{-1};
};

TEST_F(PermissionPanelTest, PanelSitsAboveTheDockBesideTheOpenedPane) {
  run_packaged("/Applications/Orvessa.app");
  platform::sim::set_screens({{0, 0, 1440, 900}}, {{0, 70, 1440, 806}});
  front_field("");  // another application in front
  auto panel = shown_panel();

  EXPECT_EQ(panel->title, "Allow Orvessa");
  EXPECT_EQ(panel->style_mask, platform::StyleTitled | platform::StyleClosable |
                                   platform::StyleNonactivatingPanel);
  EXPECT_EQ(panel->level, platform::FloatingWindowLevel);
  EXPECT_FALSE(panel->hides_on_deactivate);
  EXPECT_FALSE(panel->released_when_closed);
  EXPECT_EQ(panel->content_rect().width, 420);
  EXPECT_EQ(panel->content_rect().height, 100);
  EXPECT_DOUBLE_EQ(panel->frame().x + panel->frame().width / 2, 720);
  EXPECT_EQ(panel->frame().y, 70 + 60);

  auto icon = std::dynamic_pointer_cast<_DragIcon>(panel->content_view()->subviews().at(0));
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->frame(), (platform::Rect{18, 18, 64, 64}));
  EXPECT_TRUE(icon->image);
  auto label = platform::sim::find_field(
      panel, "Drag this icon into the list in System Settings, then switch Orvessa on.");
  ASSERT_TRUE(label);
  EXPECT_TRUE(label->wraps);
  EXPECT_EQ(label->frame(), (platform::Rect{96, 18, 306, 64}));

  EXPECT_EQ(platform::sim::opened_urls(), std::vector<std::string>{std::string(ACCESSIBILITY_PANE)});
  EXPECT_EQ(platform::sim::visible_panels(), std::vector<std::shared_ptr<platform::Panel>>{panel});
  EXPECT_FALSE(platform::application::is_active()) << "the panel comes forward without activating";
  EXPECT_EQ(_DRAGGED().path, "/Applications/Orvessa.app");
}

TEST_F(PermissionPanelTest, RightToLeftInterfaceMirrorsTheContentInItsLanguage) {
  std::vector<platform::View*> mirrored;
  testing::HandedInterface ui;
  ui->is_rtl = [] { return true; };
  ui->translated = [](const std::string& text) { return "[he] " + text; };
  ui->mirrored = [&](const std::shared_ptr<platform::View>& view) { mirrored.push_back(view.get()); };
  auto panel = shown_panel();
  EXPECT_EQ(panel->title, "[he] Allow Orvessa");
  EXPECT_EQ(mirrored, std::vector<platform::View*>{panel->content_view().get()});
}

TEST_F(PermissionPanelTest, IconDragsTheRealExecutableOfAnUnbundledRunOnTheFirstClick) {
  const fs::path real = home.path() / "src" / "build" / "Orvessa";
  make_executable(real);
  fs::create_directories(home.path() / "bin");
  fs::create_symlink(real, home.path() / "bin" / "Orvessa");
  platform::sim::set_main_bundle_executable_path((home.path() / "bin" / "Orvessa").string());
  auto panel = shown_panel();
  ASSERT_FALSE(panel->is_key()) << "the click below must be the panel's first";

  platform::sim::drag(panel, {50, 50}, {300, 400});
  auto sessions = platform::sim::dragging_sessions();
  ASSERT_EQ(sessions.size(), 1u);
  ASSERT_EQ(sessions[0].items.size(), 1u);
  EXPECT_EQ(sessions[0].items[0].file_url, "file://" + real.string());
  EXPECT_EQ(sessions[0].items[0].image, _DRAGGED().icon);
  EXPECT_EQ(sessions[0].items[0].frame, (platform::Rect{0, 0, 64, 64}));
  EXPECT_EQ(sessions[0].operations, platform::DragOperationCopy);
}

TEST_F(PermissionPanelTest, GrantedPermissionStartsThePackagedCopyAgain) {
  auto clock = use_test_clock();
  run_packaged("/Applications/Orvessa.app");
  platform::ax::sim::set_trusted(false);
  start_request();
  EXPECT_EQ(platform::application::activation_policy(), platform::application::ActivationPolicy::Accessory);

  tick(*clock);
  EXPECT_EQ(ended, -1) << "neither granted nor closed yet";
  platform::ax::sim::set_trusted(true);
  // The check of the tick just given may not have run yet, and then it sees the grant itself.
  while (ended == -1) {
    ASSERT_TRUE(eventually([&] { return ended != -1 || clock->waiters() > 0; }));
    if (ended == -1) clock->advance(1.0);
  }
  requesting.join();
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(platform::sim::program_runs("open"),
            (std::vector<std::vector<std::string>>{{"-n", "/Applications/Orvessa.app"}}));
  EXPECT_TRUE(eventually([&] { return !started().empty(); }));
}

TEST_F(PermissionPanelTest, GrantedPermissionStartsTheSameExecutableOfAnUnbundledRun) {
  auto clock = use_test_clock();
  const fs::path executable = home.path() / "src" / "Orvessa";
  make_executable(executable);
  platform::sim::set_main_bundle_executable_path(executable.string());
  platform::sim::set_process_arguments(std::vector<std::string>{executable.string(), "--verbose"});
  platform::ax::sim::set_trusted(false);
  start_request();
  platform::ax::sim::set_trusted(true);
  tick(*clock);
  requesting.join();
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(platform::sim::program_runs("open").empty());
  EXPECT_TRUE(eventually([&] { return started() == executable.string() + " --verbose\n"; })) << started();
}

TEST_F(PermissionPanelTest, ClosingThePanelEndsWithStatusOne) {
  auto clock = use_test_clock();
  run_packaged("/Applications/Orvessa.app");
  platform::ax::sim::set_trusted(false);
  start_request();
  auto panel = platform::sim::visible_panels().front();
  platform::main_run_loop().perform([panel] { panel->perform_close(); });
  tick(*clock);
  requesting.join();
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(platform::sim::program_runs("open").empty());
}

TEST_F(PermissionPanelTest, CopyThatCannotStartAgainIsLoggedAndEndsWithStatusOne) {
  auto clock = use_test_clock();
  // A bundle without its executable: `open` refuses it.
  platform::sim::set_main_bundle_executable_path("/Applications/Orvessa.app/Contents/MacOS/Orvessa");
  std::vector<std::string> log;
  std::mutex log_mu;
  base::log::set_sink([&](std::string_view line) {
    std::lock_guard lock(log_mu);
    log.emplace_back(line);
  });
  start_request();
  tick(*clock);
  requesting.join();
  base::log::set_sink(nullptr);
  EXPECT_EQ(ended, 1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("Could not start Orvessa again: ")) << log[0];
}

}  // namespace
}  // namespace mac
