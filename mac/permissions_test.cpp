// The probes of Orvessa's own permissions.
#include "mac/permissions.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "agent/apple_helper.h"
#include "base/files.h"
#include "build_paths.h"
#include "core/settings.h"
#include "mac/login_item.h"
#include "mac/test_desktop.h"
#include "platform/desktop/screen_capture.h"
#include "platform/kit/user_notification.h"
#include "platform/system/service_management.h"
#include "platform/system/sim_dir.h"

namespace mac {
namespace {

class Probes : public testing::DesktopTest {};

TEST_F(Probes, AccessibilityAndScreenRecordingAreAsTheSystemSays) {
  EXPECT_TRUE(is_input_control_enabled());
  EXPECT_TRUE(can_see_screen());
  platform::ax::sim::set_trusted(false);
  platform::sim::set_screen_capture_access(false);
  EXPECT_FALSE(is_input_control_enabled());
  EXPECT_FALSE(can_see_screen());
}

TEST_F(Probes, FullDiskAccessIsAReadablePrivacyDatabase) {
  EXPECT_FALSE(full_disk_access()) << "missing";
  std::filesystem::create_directories(TCC_DB().parent_path());
  base::files::write_atomic(TCC_DB(), "not a database, though the file is there");
  EXPECT_FALSE(full_disk_access()) << "not a database";
  std::filesystem::remove(TCC_DB());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(TCC_DB().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE access (service TEXT, client TEXT)", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  EXPECT_TRUE(full_disk_access()) << "present";
}

// The whole report, with the real helper program or a fake one in its place.
class Report : public testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    platform::user_notifications::sim::reset_notification_center();
    agent::_use_vimbry(VIMBRY_BINARY);
  }
  void TearDown() override {
    agent::_use_vimbry({});
    auto& waits = detail::_permission_waits();
    waits.note_settings = NOTE_SETTINGS_WAIT;
    waits.helper_list = HELPER_LIST_WAIT;
    DesktopTest::TearDown();
  }
  void simFile(const std::string& name, const std::string& text) {
    base::files::make_dirs(platform::sim_dir());
    base::files::write_atomic(platform::sim_dir() / name, text);
  }
  // A helper program that runs this shell script.
  void fakeHelper(const std::string& script) {
    auto path = home.path() / "fake-vimbry";
    base::files::write_atomic(path, "#!/bin/sh\n" + script + "\n", 0700);
    agent::_use_vimbry(path);
  }
};

TEST_F(Report, HelperStatesFromThePrivacyDatabaseJoinOrvessasOwn) {
  simFile("privacy.json", R"({"status": {"events": "fullAccess", "contacts": "denied"},
                              "automation": {"com.apple.Notes": "allowed"}})");
  simFile("notification_center.json", R"({"status": "provisional"})");
  core::save_config(base::Json{{"browser_history", "blocked for Arc"}});
  platform::sim::set_screen_capture_access(false);
  set_launch_at_login(true);

  const core::TextMap states = permissions();
  EXPECT_EQ(states.at("Accessibility"), "allowed");
  EXPECT_EQ(states.at("Screen Recording"), "denied");
  EXPECT_EQ(states.at("Start at Login"), "allowed");
  EXPECT_EQ(states.at("Notifications"), "allowed");
  EXPECT_EQ(states.at("Browser history"), "blocked for Arc");
  EXPECT_EQ(states.at("Full Disk Access"), FULL_DISK_ACCESS_OFF);
  EXPECT_EQ(states.at("Calendar"), "allowed");
  EXPECT_EQ(states.at("Contacts"), "denied");
  EXPECT_EQ(states.at("Reminders"), "not asked");
  EXPECT_EQ(states.at("Notes"), "allowed");
  EXPECT_TRUE(states.count("Apple Intelligence"));
  EXPECT_FALSE(states.count(HELPER_ENTRY));
  // Reading asks nobody.
  auto privacy = base::parse_json(base::files::read(platform::sim_dir() / "privacy.json").value());
  EXPECT_FALSE(privacy.contains("asked"));
}

TEST_F(Report, TheHelpersListIsMergedOverOrvessasEntries) {
  fakeHelper(R"(printf '{"Calendar": "allowed", "Accessibility": "denied", "Odd": 3}')");
  const core::TextMap states = permissions();
  EXPECT_EQ(states.at("Calendar"), "allowed");
  EXPECT_EQ(states.at("Accessibility"), "denied");
  EXPECT_EQ(states.at("Odd"), "3");
  EXPECT_FALSE(states.count(HELPER_ENTRY));
}

TEST_F(Report, AHelperThatCannotAnswerLeavesTheFailedEntryAndNoneOfItsNames) {
  detail::_permission_waits().helper_list = 0.5;
  struct Case {
    const char* script;  // empty: no program at all
    const char* error;
  };
  for (const Case& c : {Case{"echo 'no model here' >&2; exit 3", "failed: no model here"},
                        Case{"exit 4", "failed: exit status 4"},
                        Case{"printf 'Calendar: allowed'", "failed: it printed no JSON object"},
                        Case{"printf '[\"allowed\"]'", "failed: it printed no JSON object"},
                        Case{"sleep 5", "failed: Command 'vimbry --chat --permissions' timed out after 0.5 seconds"},
                        Case{"", "failed: "}}) {
    if (*c.script)
      fakeHelper(c.script);
    else
      agent::_use_vimbry(home.path() / "no-such-program");
    const core::TextMap states = permissions();
    ASSERT_TRUE(states.count(HELPER_ENTRY)) << c.script;
    EXPECT_TRUE(states.at(HELPER_ENTRY).starts_with(c.error)) << states.at(HELPER_ENTRY);
    EXPECT_FALSE(states.count("Calendar")) << c.script;
    EXPECT_EQ(states.at("Accessibility"), "allowed") << c.script;
  }
}

TEST_F(Report, NotificationStatesAndALateAnswer) {
  fakeHelper("printf '{}'");
  for (auto [stored, word] : {std::pair<const char*, const char*>{"notDetermined", "not asked"},
                              {"authorized", "allowed"},
                              {"ephemeral", "allowed"},
                              {"denied", NOTIFICATIONS_OFF}}) {
    simFile("notification_center.json", std::string(R"({"status": ")") + stored + R"("})");
    EXPECT_EQ(permissions().at("Notifications"), word) << stored;
  }
  detail::_permission_waits().note_settings = 0.2;
  simFile("notification_center.json", R"({"status": "authorized", "settingsDelay": 1})");
  EXPECT_EQ(permissions().at("Notifications"), NOTIFICATIONS_OFF);
}

TEST_F(Report, NamesOfMissingServicesAreLeftOut) {
  fakeHelper("printf '{}'");
  simFile("notification_center.json", R"({"missing": true})");
  platform::service_management::sim::set_login_item_service_missing(true);
  const core::TextMap states = permissions();
  EXPECT_FALSE(states.count("Notifications"));
  EXPECT_FALSE(states.count("Start at Login"));
  EXPECT_TRUE(states.count("Full Disk Access"));
}

}  // namespace
}  // namespace mac
