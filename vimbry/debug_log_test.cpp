#include "testing/fixtures/time_zone.h"
#include "vimbry/debug_log.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/files.h"
#include "vimbry/test_home.h"

namespace vimbry {
namespace {

using DebugLog = TestHome;

TEST_F(DebugLog, AppendsEntriesInUtcToAnExistingFile) {
  auto log = root / "debug.log";
  base::files::write_atomic(log, "earlier\n\n");
  setenv("KELBRIN_DEBUG", log.c_str(), 1);
  {
    ::testing::ScopedTimeZone zone("Asia/Jerusalem");
    base::set_clock(std::make_shared<base::TestClock>(1797367267.6));  // 2026-12-15 20:41:07 UTC
    debugLog("tools offered: [\"getEvents\"]");
    debugLog("שלום");
    base::set_clock(nullptr);
  }
  EXPECT_EQ(base::files::read(log),
            "earlier\n\n"
            "2026-12-15 20:41:07 +0000 vimbry tools offered: [\"getEvents\"]\n\n"
            "2026-12-15 20:41:07 +0000 vimbry שלום\n\n");
}

TEST_F(DebugLog, NeverCreatesTheFile) {
  auto log = root / "debug.log";
  setenv("KELBRIN_DEBUG", log.c_str(), 1);
  debugLog("dropped");
  EXPECT_FALSE(std::filesystem::exists(log));
  unsetenv("KELBRIN_DEBUG");
  debugLog("nowhere to go");
  EXPECT_FALSE(std::filesystem::exists(log));
}

// "0" is the switch the main program reads as off, never a file named "0".
TEST_F(DebugLog, ZeroIsTheLogSwitchedOff) {
  base::files::write_atomic(root / "0", "");
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(root);
  setenv("KELBRIN_DEBUG", "0", 1);
  debugLog("dropped");
  unsetenv("KELBRIN_DEBUG");
  std::filesystem::current_path(before);
  EXPECT_EQ(base::files::read(root / "0"), "");
}

}  // namespace
}  // namespace vimbry
