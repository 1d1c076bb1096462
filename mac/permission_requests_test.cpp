// Turning permissions on from the Permissions page, the Apple Intelligence notice and the
// token cap, on the simulated Mac with real helper processes.
#include "mac/permission_requests.h"

#include <gtest/gtest.h>

#include <future>
#include <limits>
#include <thread>

#include "agent/apple_helper.h"
#include "base/files.h"
#include "build_paths.h"
#include "core/debug_log.h"
#include "core/settings.h"
#include "mac/login_item.h"
#include "mac/notifications.h"
#include "mac/permission_panel.h"
#include "mac/permissions.h"
#include "mac/test_desktop.h"
#include "platform/desktop/screen_capture.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/alert.h"
#include "platform/kit/app_driver.h"
#include "platform/kit/panel.h"
#include "platform/kit/user_notification.h"
#include "platform/system/sim_dir.h"
#include "testing/eventually.h"
#include "testing/fake_programs.h"

namespace mac {
namespace {

using ::testing::eventually;

const std::string PRIVACY = "x-apple.systempreferences:com.apple.preference.security?Privacy_";

class Enable : public testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    platform::user_notifications::sim::reset_notification_center();
    detail::_forget_notes();
    base::files::make_dirs(platform::sim_dir());
    fakes.emplace(platform::sim_dir(), home.path() / "fakes");
    fakes->add("/usr/bin/open", {{}});
    start_main_thread();
  }
  void TearDown() override {
    platform::sim::on_main([] {
      for (auto& panel : platform::sim::visible_panels()) panel->close();
    });
    agent::_use_vimbry({});
    core::set_debug(false);
    detail::_forget_notes();
    DesktopTest::TearDown();
  }
  // The addresses `open` was given, in order.
  std::vector<std::string> opened() {
    std::vector<std::string> urls;
    for (const auto& run : fakes->runs()) urls.insert(urls.end(), run.argv.begin(), run.argv.end());
    return urls;
  }
  void fakeHelper(const std::string& script) {
    auto path = home.path() / "fake-vimbry";
    base::files::write_atomic(path, "#!/bin/sh\necho \"$@\" >> '" + (home.path() / "helper-runs").string() +
                                        "'\n" + script + "\n", 0700);
    agent::_use_vimbry(path);
  }
  std::string helperRuns() { return base::files::read(home.path() / "helper-runs").value_or(""); }

  std::optional<::testing::FakePrograms> fakes;
};

TEST_F(Enable, StartAtLoginSwitchesOffWhenAllowedAndOnOtherwise) {
  EXPECT_EQ(enable_permission("Start at Login", "off"), "switched");
  EXPECT_TRUE(launches_at_login());
  EXPECT_EQ(enable_permission("Start at Login", ""), "switched");
  EXPECT_TRUE(launches_at_login());
  EXPECT_EQ(enable_permission("Start at Login", "allowed"), "switched");
  EXPECT_FALSE(launches_at_login());
}

TEST_F(Enable, BrowserHistoryNotAskedReadsOneVisitAndRecordsTheOutcome) {
  core::save_config(base::Json{{"browser_history", "not asked"}});
  EXPECT_EQ(enable_permission("Browser history", "not asked"), "asked");
  EXPECT_NE(core::load_config().value("browser_history", ""), "not asked");
  EXPECT_TRUE(opened().empty());
}

TEST_F(Enable, AnAllowedPermissionOpensItsPaneToBeTurnedOff) {
  std::vector<std::string> panes;
  for (auto [name, pane] : {std::pair<const char*, std::string>{"Calendar", PRIVACY + "Calendars"},
                            {"Accessibility", PRIVACY + "Accessibility"},
                            {"Mail", PRIVACY + "Automation"},
                            {"Browser history", PRIVACY + "AllFiles"},
                            {"Notifications",
                             "x-apple.systempreferences:com.apple.Notifications-Settings.extension"},
                            {"Apple Intelligence", std::string(INTELLIGENCE_PANE)}}) {
    EXPECT_EQ(enable_permission(name, "allowed"), "opened") << name;
    panes.push_back(pane);
  }
  EXPECT_EQ(opened(), panes);
  EXPECT_TRUE(platform::sim::visible_panels().empty());
}

TEST_F(Enable, ADragListShowsThePanelBesideItsPane) {
  platform::sim::set_screen_capture_access(false);
  EXPECT_EQ(enable_permission("Screen Recording", "denied"), "opened");
  ASSERT_TRUE(eventually([] { return platform::sim::visible_panels().size() == 1; }));
  EXPECT_EQ(platform::sim::opened_urls(), std::vector<std::string>{PRIVACY + "ScreenCapture"});
  EXPECT_TRUE(opened().empty());
}

TEST_F(Enable, NotificationsNotAskedAskMacOSOnceALaunch) {
  base::files::make_dirs(platform::sim_dir());
  base::files::write_atomic(platform::sim_dir() / "notification_center.json", R"({"answer": "allow"})");
  watch_notes();
  EXPECT_EQ(enable_permission("Notifications", "not asked"), "asked");
  EXPECT_EQ(platform::user_notifications::sim::authorization_requests(), 1);
  EXPECT_EQ(enable_permission("Notifications", "not asked"), "opened");
  EXPECT_EQ(platform::user_notifications::sim::authorization_requests(), 1);
  EXPECT_EQ(opened(), std::vector<std::string>{
                          "x-apple.systempreferences:com.apple.Notifications-Settings.extension"});
}

TEST_F(Enable, AnAskablePermissionIsAskedThroughTheHelper) {
  fakeHelper("echo allowed");
  EXPECT_EQ(enable_permission("Speech Recognition", "not asked"), "allowed");
  EXPECT_EQ(helperRuns(), "--chat --ask Speech Recognition\n");
  EXPECT_TRUE(opened().empty());

  fakeHelper("echo denied");
  EXPECT_EQ(enable_permission("Contacts", "not asked"), "opened");
  EXPECT_EQ(opened(), std::vector<std::string>{PRIVACY + "Contacts"});
}

TEST_F(Enable, TheRealHelperAsksMacOSForItself) {
  agent::_use_vimbry(VIMBRY_BINARY);
  base::files::make_dirs(platform::sim_dir());
  base::files::write_atomic(platform::sim_dir() / "privacy.json",
                            R"({"answers": {"contacts": "authorized"}})");
  EXPECT_EQ(enable_permission("Contacts", "not asked"), "allowed");
  auto privacy = base::parse_json(base::files::read(platform::sim_dir() / "privacy.json").value());
  EXPECT_EQ(privacy["asked"], base::Json::array({"contacts"}));
}

TEST_F(Enable, AHelperThatFailsIsInTheDebugLogAndThePaneOpens) {
  core::set_debug(true);
  detail::_permission_waits().helper_ask = 0.5;
  fakeHelper("echo 'no prompt today' >&2; exit 1");
  EXPECT_EQ(enable_permission("Photos", "not asked"), "opened");
  fakeHelper("sleep 5");
  EXPECT_EQ(enable_permission("Location", "not asked"), "opened");
  detail::_permission_waits().helper_ask = HELPER_ASK_WAIT;
  EXPECT_EQ(opened(), (std::vector<std::string>{PRIVACY + "Photos", PRIVACY + "LocationServices"}));
  const std::string debug = base::files::read(core::DEBUG_PATH()).value_or("");
  EXPECT_NE(debug.find("asking for Photos failed: no prompt today"), std::string::npos) << debug;
  EXPECT_NE(debug.find("asking for Location failed: Command 'vimbry --chat --ask Location' timed out"),
            std::string::npos)
      << debug;
}

TEST_F(Enable, AskableButAlreadyRefusedOpensThePaneWithoutAsking) {
  fakeHelper("echo allowed");
  EXPECT_EQ(enable_permission("Reminders", "denied"), "opened");
  EXPECT_EQ(helperRuns(), "");
  EXPECT_EQ(opened(), std::vector<std::string>{PRIVACY + "Reminders"});
}

TEST_F(Enable, AnUnknownNameOpensPrivacyAndSecurity) {
  EXPECT_EQ(enable_permission("Bluetooth", "denied"), "opened");
  EXPECT_EQ(opened(), std::vector<std::string>{
                          "x-apple.systempreferences:com.apple.preference.security?Privacy"});
}

TEST_F(Enable, OneListPanelAtATimeClosingItselfOnceOn) {
  auto clock = use_test_clock();
  // Moves the clock on and returns once every timer then due has fired on the main thread: a
  // timer made now falls due after them all.
  auto pass = [&](double seconds) {
    clock->advance(seconds);
    std::promise<void> fired;
    platform::main_run_loop().schedule_timer(0, false, [&] { fired.set_value(); });
    fired.get_future().wait();
  };
  auto shown = [](const std::shared_ptr<platform::Panel>& panel) {
    bool visible = false;
    platform::sim::on_main([&] { visible = panel->visible(); });
    return visible;
  };
  platform::sim::set_screen_capture_access(false);
  std::shared_ptr<platform::Panel> first, second;
  platform::sim::on_main([&] {
    ask_in_list("Screen Recording");
    first = platform::sim::visible_panels().front();
    ask_in_list("Screen Recording");
    for (auto& panel : platform::sim::visible_panels()) second = panel;
  });
  EXPECT_FALSE(first->visible());
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->visible());
  EXPECT_EQ(platform::sim::visible_panels().size(), 1u);
  pass(1.3);
  EXPECT_TRUE(shown(second)) << "still off";
  platform::sim::set_screen_capture_access(true);
  pass(1);
  EXPECT_FALSE(shown(second));
}

class AppleOff : public testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    detail::_forget_apple_off();
    platform::sim::reset_alerts();
    start_main_thread();
  }
  void TearDown() override {
    detail::_forget_apple_off();
    DesktopTest::TearDown();
  }
};

TEST_F(AppleOff, ManyThreadsOneAlertThatOpensTheSettings) {
  platform::sim::answer_alert(0);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([] { apple_off(); });
  for (auto& t : threads) t.join();
  ASSERT_TRUE(eventually([] { return !platform::sim::opened_urls().empty(); }));
  platform::sim::on_main([] {});
  auto alerts = platform::sim::shown_alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message_text, "Apple Intelligence is off");
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Open System Settings", "Not Now"}));
  EXPECT_EQ(platform::sim::opened_urls(), std::vector<std::string>{std::string(INTELLIGENCE_PANE)});
  apple_off();
  platform::sim::on_main([] {});
  EXPECT_EQ(platform::sim::shown_alerts().size(), 1u);
}

TEST_F(AppleOff, NotNowOpensNothing) {
  platform::sim::answer_alert(1);
  apple_off();
  ASSERT_TRUE(eventually([] { return platform::sim::shown_alerts().size() == 1; }));
  platform::sim::on_main([] {});
  EXPECT_TRUE(platform::sim::opened_urls().empty());
}

TEST(TokenCap, MillionsTypedInSettings) {
  struct Case {
    const char* said;
    long long tokens;
  };
  for (const Case& c : {Case{"2,5", 2'500'000}, Case{"2.5", 2'500'000}, Case{" 0.25 ", 250'000},
                        Case{"3", 3'000'000}, Case{"+1", 1'000'000}, Case{"0.0000004", 0},
                        Case{"1e-6", 1}, Case{"", 0}, Case{"ten", 0},
                        Case{"-1", 0}, Case{"inf", 0}, Case{"nan", 0}, Case{"2,5,1", 0},
                        Case{"1e30", std::numeric_limits<long long>::max()}}) {
    EXPECT_EQ(token_cap(c.said), c.tokens) << c.said;
  }
}

}  // namespace
}  // namespace mac
