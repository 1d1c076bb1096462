#include "core/capped_log.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <thread>

#include "base/files.h"
#include "testing/fixtures/temp_home.h"

namespace core {
namespace {

class CappedLogTest : public testing::TempHomeTest {
 protected:
  std::filesystem::path path() const { return home / "Kelbrin.log"; }
  std::string read(const std::filesystem::path& p) const {
    return base::files::read(p).value_or("<missing>");
  }
};

TEST_F(CappedLogTest, AFilePastTheCapRollsOverBeforeTheNextWrite) {
  base::files::write_atomic(path(), std::string(2'000'001, 'x'));
  base::files::write_atomic(path().string() + ".old", "the generation before");
  CappedLog log(path());
  log.write("fresh\n");
  log.flush();
  EXPECT_EQ(read(path()), "fresh\n");
  EXPECT_EQ(read(path().string() + ".old"), std::string(2'000'001, 'x'));
}

TEST_F(CappedLogTest, TheWriteThatCrossesTheCapStillLandsInTheOldFile) {
  CappedLog log(path(), 10);
  log.write("0123456789");  // exactly the cap: no roll-over
  log.write("abc");         // 10 bytes on disk: not past the cap, this write crosses it
  log.write("next");        // 13 bytes on disk: past it
  log.flush();
  EXPECT_EQ(read(path().string() + ".old"), "0123456789abc");
  EXPECT_EQ(read(path()), "next");
}

// No descriptor is left for the new file: the lines go on into the file already open, and the
// roll-over happens once one is free again.
TEST_F(CappedLogTest, ARollOverThatCannotOpenTheNewFileGoesOnWithTheOldOne) {
  CappedLog log(path(), 10);
  log.write("0123456789abc");
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit none = before;
  none.rlim_cur = static_cast<rlim_t>(log.fileno());
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  log.write("kept\n");
  ::setrlimit(RLIMIT_NOFILE, &before);
  log.write("next\n");
  log.flush();
  EXPECT_EQ(read(path().string() + ".old"), "0123456789abckept\n");
  EXPECT_EQ(read(path()), "next\n");
}

TEST_F(CappedLogTest, TheLogIsPrivateAndSeveralThreadsMayWriteAtOnce) {
  {
    CappedLog log(path(), 1000);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
      writers.emplace_back([&] {
        for (int i = 0; i < 500; ++i) log.write("line of twenty bytes\n");
      });
    for (auto& w : writers) w.join();
  }
  std::string all = read(path().string() + ".old") + read(path());
  std::size_t lines = std::count(all.begin(), all.end(), '\n');
  EXPECT_LE(lines, 2000u);
  EXPECT_GT(lines, 0u);
  EXPECT_LE(base::files::size_or_zero(path()), 1000u + 21u);
  struct stat st {};
  ASSERT_EQ(::stat(path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace core
