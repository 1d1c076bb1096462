#include "memory/told_once.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/files.h"
#include "base/json.h"
#include "core/settings.h"
#include "testing/fixtures/temp_home.h"

namespace memory {
namespace {

class ToldOnce : public ::testing::TempHomeTest {
 protected:
  void SetUp() override {
    clock = std::make_shared<base::TestClock>();
    base::set_clock(clock);
    core::save_config({{"nudges", true}, {"nudge_kinds", base::Json::object()}});
  }
  void TearDown() override { base::set_clock(nullptr); }
  std::shared_ptr<base::TestClock> clock;
};

TEST_F(ToldOnce, AKeyIsToldOnceAndOnlyTipsStayForGood) {
  EXPECT_TRUE(nudge_once("tip:clipboard"));
  EXPECT_TRUE(nudge_once("prep:meeting"));
  EXPECT_FALSE(nudge_once("tip:clipboard"));
  EXPECT_FALSE(nudge_once("prep:meeting"));
  EXPECT_EQ(base::files::mode_of(home / ".kelbrin_nudges.json"), 0600u);
  clock->advance(TOLD_KEEP_SECONDS + 1);
  EXPECT_FALSE(nudge_once("tip:clipboard"));
  EXPECT_TRUE(nudge_once("prep:meeting"));
}

TEST_F(ToldOnce, AnUnreadableStoreCountsAsEmpty) {
  base::files::write_atomic(home / ".kelbrin_nudges.json", "[1, 2");
  EXPECT_TRUE(nudge_once("tip:chat"));
  EXPECT_TRUE(base::parse_json(*base::files::read(home / ".kelbrin_nudges.json")).contains("tip:chat"));
}

TEST_F(ToldOnce, KindsFollowTheSettings) {
  EXPECT_TRUE(nudge_on("tips"));
  core::save_config({{"nudge_kinds", {{"tips", false}}}});
  EXPECT_FALSE(nudge_on("tips"));
  EXPECT_TRUE(nudge_on("dates"));
  core::save_config({{"nudges", false}, {"nudge_kinds", base::Json::object()}});
  EXPECT_FALSE(nudge_on("dates"));
}

}  // namespace
}  // namespace memory
