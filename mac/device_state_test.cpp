// Whether the user is at the Mac, the battery's charge and the files newly downloaded.
#include "mac/device_state.h"

#include <gtest/gtest.h>

#include "base/file_times.h"
#include "base/files.h"
#include "mac/local_data_test_fixture.h"
#include "platform/desktop/quartz_events.h"
#include "platform/system/sim_dir.h"

namespace mac {
namespace {

namespace fs = std::filesystem;

class DeviceState : public testing::LocalDataTest {
 protected:
  void SetUp() override {
    LocalDataTest::SetUp();
    base::files::make_private_dir(platform::sim_dir());
    platform::quartz::sim::reset();
  }
  void TearDown() override {
    platform::quartz::sim::reset();
    LocalDataTest::TearDown();
  }
  fs::path downloaded(const std::string& name) {
    fs::create_directories(DOWNLOADS());
    base::files::write_atomic(DOWNLOADS() / name, "data");
    return DOWNLOADS() / name;
  }
};

TEST_F(DeviceState, TheUserIsActiveForTwoMinutesAfterTheLastInput) {
  platform::quartz::sim::move_pointer(10, 10);
  clock->advance(119);
  EXPECT_TRUE(user_active());
  clock->advance(2);
  EXPECT_FALSE(user_active()) << "121 seconds without a key or the mouse";
  platform::quartz::sim::click(20, 20);
  EXPECT_TRUE(user_active());
}

TEST_F(DeviceState, TheBatteryIsItsChargeAndNothingWithoutOne) {
  base::files::write_atomic(platform::sim_dir() / "power.json", R"({"battery": 57})");
  EXPECT_EQ(battery(), 57);
  base::files::write_atomic(platform::sim_dir() / "power.json", R"({"battery": null})");
  EXPECT_EQ(battery(), std::nullopt);
}

TEST_F(DeviceState, DownloadsAreFinishedVisibleFilesMadeAfterTheLastLook) {
  EXPECT_TRUE(downloaded_since(0).empty()) << "no Downloads folder";
  const fs::path report = downloaded("report.pdf");
  const fs::path partial = downloaded("movie.mp4.crdownload");
  downloaded(".DS_Store");
  downloaded("setup.dmg.part");
  downloaded("song.mp3.download");
  fs::create_directories(DOWNLOADS() / "unpacked");
  const double made = *base::files::creation_time(report);

  EXPECT_EQ(downloaded_since(made - 1), std::vector<std::string>{"report.pdf"});
  EXPECT_TRUE(downloaded_since(made).empty()) << "made exactly at the last look";
  fs::rename(partial, DOWNLOADS() / "movie.mp4");
  EXPECT_EQ(downloaded_since(made - 1), (std::vector<std::string>{"movie.mp4", "report.pdf"}));
}

}  // namespace
}  // namespace mac
