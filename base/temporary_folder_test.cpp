#include "base/temporary_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdexcept>

#include "base/files.h"

namespace base::files {
namespace {

namespace fs = std::filesystem;

TEST(TemporaryFolder, GoesWithItsContentsOnEveryWayOut) {
  TemporaryFolder outer(fs::temp_directory_path(), "folder-test-");
  fs::path kept;
  try {
    TemporaryFolder folder(outer.path(), "copy-");
    kept = folder.path();
    struct stat st {};
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    fs::create_directories(kept / "inner");
    write_atomic(kept / "inner" / "History", "rows");
    throw std::runtime_error("the reading failed");
  } catch (const std::runtime_error&) {
  }
  ASSERT_FALSE(kept.empty());
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_TRUE(fs::is_empty(outer.path()));
}

}  // namespace
}  // namespace base::files
