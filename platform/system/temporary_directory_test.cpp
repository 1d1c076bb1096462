#include "platform/system/temporary_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace platform {
namespace {

TEST(TemporaryDirectory, TmpdirWhenSetElseAPrivateFolderOfTheUser) {
  const char* saved = getenv("TMPDIR");
  std::string previous = saved ? saved : "";
  setenv("TMPDIR", "/some/where", 1);
  EXPECT_EQ(temporary_directory(), "/some/where");
  unsetenv("TMPDIR");
  auto dir = temporary_directory();
  EXPECT_EQ(dir, "/tmp/kelbrin-" + std::to_string(getuid()));
  struct stat st{};
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  if (saved) setenv("TMPDIR", previous.c_str(), 1);
}

}  // namespace
}  // namespace platform
