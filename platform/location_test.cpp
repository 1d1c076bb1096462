#include "platform/location.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "base/clock.h"
#include "base/files.h"
#include "platform/test_sim_dir.h"
#include "testing/eventually.h"

namespace platform::location {
namespace {

class LiveUpdates : public SimDirTest {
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

  // Starts the updates with a 5-second limit, moves the test clock on by `advance`, and gives
  // what came, or nothing when the updates still wait then.
  std::optional<std::optional<LiveUpdate>> after(const std::string& location_json, double advance) {
    base::files::write_atomic(dir / "location.json", location_json);
    std::atomic<bool> done = false;
    std::optional<LiveUpdate> got;
    std::thread waiting([&] {
      got = next_live_update(5);
      done = true;
    });
    EXPECT_TRUE(::testing::eventually([&] { return done || clock->waiters() > 0; }));
    clock->advance(advance);
    bool came = ::testing::eventually([&] { return done.load(); });
    if (!came) clock->advance(60);  // lets the thread end before the test does
    waiting.join();
    if (!came) return std::nullopt;
    return got;
  }

  std::shared_ptr<base::TestClock> clock = std::make_shared<base::TestClock>();
};

TEST_F(LiveUpdates, AFixAfterADelayInsideTheLimit) {
  auto got = after(R"({"latitude": 32.08, "longitude": 34.78, "liveUpdate": {"after": 3}})", 3);
  ASSERT_TRUE(got && *got && (*got)->location);
  EXPECT_EQ((*got)->location->longitude, 34.78);
  EXPECT_FALSE((*got)->authorizationDenied);
}

TEST_F(LiveUpdates, AFixPastTheLimitIsNothingAtTheLimit) {
  auto got = after(R"({"latitude": 32.08, "longitude": 34.78, "liveUpdate": {"after": 7}})", 5);
  ASSERT_TRUE(got);
  EXPECT_FALSE(*got);
}

TEST_F(LiveUpdates, ADenialEndsTheWaitEarly) {
  auto got = after(R"({"latitude": 32.08, "longitude": 34.78, "liveUpdate": {"after": 1, "update": "denied"}})", 1);
  ASSERT_TRUE(got && *got);
  EXPECT_TRUE((*got)->authorizationDenied);
  EXPECT_FALSE((*got)->location);
}

TEST_F(LiveUpdates, NoUpdateWaitsTheWholeLimit) {
  const std::string none = R"({"latitude": 32.08, "longitude": 34.78, "liveUpdate": {"update": "none"}})";
  auto got = after(none, 5);
  ASSERT_TRUE(got);
  EXPECT_FALSE(*got);
}

TEST_F(LiveUpdates, WithoutAScriptThePositionComesAtOnce) {
  base::files::write_atomic(dir / "location.json", R"({"latitude": 31.77, "longitude": 35.21})");
  auto update = next_live_update(5);
  ASSERT_TRUE(update && update->location);
  EXPECT_EQ(update->location->latitude, 31.77);
}

}  // namespace
}  // namespace platform::location
