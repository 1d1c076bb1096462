#include "platform/stores/location.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "base/clock.h"
#include "base/files.h"
#include "platform/system/test_sim_dir.h"
#include "testing/eventually.h"

namespace platform::location {
namespace {

class LiveUpdateScript : public SimDirTest {
 protected:
  void SetUp() override {
    SimDirTest::SetUp();
    base::files::write_atomic(dir / "privacy.json", R"({"status": {"location": "authorizedWhenInUse"}})");
    base::set_clock(clock);
  }
  void TearDown() override {
    base::set_clock(nullptr);
    SimDirTest::TearDown();
  }

  // Starts the updates, moves the test clock on by `advance`, then (unless `arrives` is false)
  // awaits the first update; the updates are cancelled after, so an update still waited for
  // is nothing.
  std::optional<LiveUpdate> after(const std::string& location_json, double advance, bool arrives = true) {
    base::files::write_atomic(dir / "location.json", location_json);
    LiveUpdates updates;
    std::atomic<bool> done = false;
    std::optional<LiveUpdate> got;
    std::thread waiting([&] {
      got = updates.next();
      done = true;
    });
    EXPECT_TRUE(::testing::eventually([&] { return done || clock->waiters() > 0; }));
    clock->advance(advance);
    if (arrives) EXPECT_TRUE(::testing::eventually([&] { return done.load(); }));
    updates.cancel();
    waiting.join();
    return got;
  }

  std::shared_ptr<base::TestClock> clock = std::make_shared<base::TestClock>();
};

TEST_F(LiveUpdateScript, AFixComesAfterItsDelay) {
  auto got = after(R"({"latitude": 32.08, "longitude": 34.78, "liveUpdate": {"after": 3}})", 3);
  ASSERT_TRUE(got && got->location);
  EXPECT_EQ(got->location->longitude, 34.78);
  EXPECT_FALSE(got->authorizationDenied);
  EXPECT_FALSE(after(R"({"latitude": 32.08, "longitude": 34.78, "liveUpdate": {"after": 7}})", 5, false))
      << "not yet at 5 seconds";
}

TEST_F(LiveUpdateScript, ADenialIsAnUpdateWithoutALocation) {
  auto got = after(R"({"latitude": 32.08, "longitude": 34.78, "liveUpdate": {"after": 1, "update": "denied"}})", 1);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->authorizationDenied);
  EXPECT_FALSE(got->location);
}

TEST_F(LiveUpdateScript, NoUpdateWaitsUntilCancelled) {
  const std::string none = R"({"latitude": 32.08, "longitude": 34.78, "liveUpdate": {"update": "none"}})";
  EXPECT_FALSE(after(none, 3600, false));
  EXPECT_FALSE(after(R"({"liveUpdate": {"after": 1}})", 3600, false)) << "no position to send";
}

TEST_F(LiveUpdateScript, WithoutAScriptThePositionComesAtOnceAndThenNothingMore) {
  base::files::write_atomic(dir / "location.json", R"({"latitude": 31.77, "longitude": 35.21})");
  LiveUpdates updates;
  auto update = updates.next();
  ASSERT_TRUE(update && update->location);
  EXPECT_EQ(update->location->latitude, 31.77);
  updates.cancel();
  EXPECT_FALSE(updates.next());
}

}  // namespace
}  // namespace platform::location
