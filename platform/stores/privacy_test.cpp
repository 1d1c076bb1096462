#include "platform/stores/privacy.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/files.h"
#include "base/json.h"
#include "platform/stores/location.h"
#include "platform/system/test_sim_dir.h"

namespace platform {
namespace {

using privacy::Authorization;
using privacy::Service;

class PrivacyDatabase : public SimDirTest {
 protected:
  void TearDown() override {
    base::set_clock(nullptr);
    SimDirTest::TearDown();
  }
  void database(const std::string& json) {
    base::files::write_atomic(dir / "privacy.json", json);
  }
  base::Json asked() {
    auto db = base::parse_json(base::files::read(dir / "privacy.json").value_or("{}"));
    return db.value("asked", base::Json::array());
  }
};

TEST_F(PrivacyDatabase, RequestsAskOnlyWhileUndeterminedAndKeepTheAnswer) {
  database(R"({"status": {"events": "writeOnly", "speech": "surprise"},
               "answers": {"photos": "limited", "contacts": "error"}})");
  EXPECT_EQ(privacy::status(Service::events), Authorization::writeOnly);
  EXPECT_EQ(privacy::status(Service::speech), Authorization::unknown);
  EXPECT_EQ(privacy::status(Service::photos), Authorization::notDetermined);

  EXPECT_FALSE(privacy::request_full_access_to_events());  // decided before: nobody is asked
  EXPECT_EQ(privacy::request_photos_authorization(), Authorization::limited);
  EXPECT_EQ(privacy::status(Service::photos), Authorization::limited);
  EXPECT_FALSE(privacy::request_audio_access());  // nobody answers: refused
  EXPECT_EQ(privacy::status(Service::microphone), Authorization::denied);
  EXPECT_THROW(privacy::request_contacts_access(), privacy::RequestError);
  EXPECT_EQ(asked(), base::Json::array({"photos", "microphone", "contacts"}));
}

TEST_F(PrivacyDatabase, AutomationAnswersByCase) {
  database(R"({"automation": {"com.apple.Notes": "allowed", "com.apple.mail": "denied",
                              "com.example.off": "notRunning"},
               "automationAnswers": {"com.example.new": "allowed"}})");
  EXPECT_EQ(privacy::determine_permission_to_automate("com.apple.Notes", false), privacy::noErr);
  EXPECT_EQ(privacy::determine_permission_to_automate("com.apple.mail", true),
            privacy::errAEEventNotPermitted);
  EXPECT_EQ(privacy::determine_permission_to_automate("com.example.off", true),
            privacy::procNotFound);
  EXPECT_EQ(privacy::determine_permission_to_automate("", false), privacy::paramErr);
  EXPECT_EQ(privacy::determine_permission_to_automate("com.example.new", false),
            privacy::errAEEventWouldRequireUserConsent);
  EXPECT_EQ(asked(), base::Json::array());
  EXPECT_EQ(privacy::determine_permission_to_automate("com.example.new", true), privacy::noErr);
  EXPECT_EQ(privacy::determine_permission_to_automate("com.example.new", false), privacy::noErr);
}

TEST_F(PrivacyDatabase, LiveLocationNeedsAuthorizationAndAFix) {
  database(R"({"answers": {"location": "authorizedWhenInUse"}})");
  auto clock = std::make_shared<base::TestClock>();
  base::set_clock(clock);
  {
    location::LiveUpdates updates;
    std::thread waiting([&] { EXPECT_FALSE(updates.next()); });  // no fix: waits until cancelled
    while (clock->waiters() == 0) std::this_thread::yield();
    updates.cancel();
    waiting.join();
  }
  EXPECT_EQ(location::authorization_status(), Authorization::authorizedWhenInUse);

  base::files::write_atomic(dir / "location.json", R"({"latitude": 32.08, "longitude": 34.78})");
  auto update = location::LiveUpdates().next();
  ASSERT_TRUE(update && update->location);
  EXPECT_EQ(update->location->latitude, 32.08);

  database(R"({"status": {"location": "denied"}})");
  update = location::LiveUpdates().next();
  ASSERT_TRUE(update);
  EXPECT_TRUE(update->authorizationDenied);
  EXPECT_FALSE(update->location);
}

}  // namespace
}  // namespace platform
