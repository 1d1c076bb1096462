// A program started orphaned runs on by itself: no child is left to the caller, none of the
// caller's descriptors stays open in it, and a program that cannot start is an error.
#include "platform/system/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/files.h"
#include "testing/eventually.h"

namespace platform {
namespace {

class SpawnOrphaned : public ::testing::Test {
 protected:
  void SetUp() override { folder = base::files::create_private_temp_dir(std::filesystem::temp_directory_path(), "spawn-"); }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
};

TEST_F(SpawnOrphaned, TheProgramRunsOnWithNoChildLeftToWaitFor) {
  const auto said = folder / "said";
  const auto go = folder / "go";
  ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
  // It speaks only when told, after the call has returned.
  spawn_orphaned("/bin/sh", {"/bin/sh", "-c", "read word < \"$3\"; echo \"$1 $PPID\" > \"$2.tmp\"; mv \"$2.tmp\" \"$2\"",
                             "sh", "rang", said.string(), go.string()});
  int told = -1;
  ASSERT_TRUE(::testing::eventually([&] { return (told = open(go.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
  ASSERT_EQ(write(told, "go\n", 3), 3);
  close(told);
  ASSERT_TRUE(::testing::eventually([&] { return std::filesystem::exists(said); }));
  const std::string line = base::files::read(said).value_or("");
  ASSERT_EQ(line.rfind("rang ", 0), 0u) << line;
  // Its parent is whoever adopted it, never this process.
  EXPECT_NE(std::stol(line.substr(5)), static_cast<long>(getpid()));
}

TEST_F(SpawnOrphaned, NoDescriptorOfTheCallerStaysOpenInIt) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);  // inheritable, as a careless caller's pipe is
  spawn_orphaned("/bin/sleep", {"sleep", "5"});
  close(ends[1]);
  char byte = 0;
  // The sleeping program does not hold the write end, so the read ends at once.
  EXPECT_EQ(read(ends[0], &byte, 1), 0);
  close(ends[0]);
}

TEST_F(SpawnOrphaned, AProgramThatCannotStartIsAnError) {
  try {
    spawn_orphaned((folder / "missing").string(), {"missing"});
    FAIL() << "started";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), ENOENT);
  }
}

}  // namespace
}  // namespace platform
