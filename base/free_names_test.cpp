#include "base/free_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <system_error>

#include "base/files.h"

namespace base::files {
namespace {

class FreeNames : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "free_names_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path dir_;
};

TEST_F(FreeNames, NoReplaceRenameNeverTakesATakenName) {
  write_atomic(dir_ / "a", "A");
  write_atomic(dir_ / "b", "B");
  EXPECT_FALSE(rename_no_replace(dir_ / "a", dir_ / "b"));
  EXPECT_EQ(read(dir_ / "b"), "B");
  EXPECT_EQ(read(dir_ / "a"), "A");
  EXPECT_TRUE(rename_no_replace(dir_ / "a", dir_ / "c"));
  EXPECT_EQ(read(dir_ / "c"), "A");
  EXPECT_THROW(rename_no_replace(dir_ / "missing", dir_ / "d"), std::system_error);

  auto numbered = [&](int i) { return dir_ / ("n" + std::to_string(i)); };
  write_atomic(numbered(1), "1");
  write_atomic(numbered(2), "2");
  EXPECT_EQ(rename_to_free_name(dir_ / "c", numbered), numbered(3));
  EXPECT_EQ(read(numbered(3)), "A");
  EXPECT_EQ(read(numbered(1)), "1");
}

TEST_F(FreeNames, DamagedFilesAreKeptAsideUnderFreeNames) {
  const fs::path state = dir_ / "state.json";
  write_atomic(state, "{torn");
  EXPECT_EQ(set_aside(state), dir_ / "state.json.bad");
  EXPECT_FALSE(fs::exists(state));
  write_atomic(state, "{torn again");
  EXPECT_EQ(copy_aside(state), dir_ / "state.json.bad-2");
  EXPECT_EQ(read(state), "{torn again");  // a copy leaves the file in place
  EXPECT_EQ(read(dir_ / "state.json.bad"), "{torn");
  EXPECT_EQ(read(dir_ / "state.json.bad-2"), "{torn again");
  struct stat st{};
  ASSERT_EQ(::stat((dir_ / "state.json.bad-2").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // What cannot be read at all (here a folder) is moved aside instead.
  fs::create_directory(dir_ / "folder");
  EXPECT_EQ(copy_aside(dir_ / "folder"), dir_ / "folder.bad");
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"state.json", "state.json.bad", "state.json.bad-2",
                                          "folder.bad"}));
}

}  // namespace
}  // namespace base::files
