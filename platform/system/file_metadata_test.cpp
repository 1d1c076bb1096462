// Spotlight's dates of a file and its content modification date, as the file's times give them.
#include "platform/system/file_metadata.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class FileMetadata : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = base::files::create_private_temp_dir(fs::temp_directory_path(), "metadata-"); }
  void TearDown() override { fs::remove_all(dir_); }

  std::string fileWithTimes(const std::string& name, long accessed, long modified) {
    const fs::path path = dir_ / name;
    base::files::write_atomic(path, "text");
    const timespec times[2] = {{accessed, 0}, {modified, 500000000}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    return path.string();
  }

  fs::path dir_;
};

TEST_F(FileMetadata, LastUsedIsTheAccessTimeAndContentChangeTheModificationTime) {
  const std::string path = fileWithTimes("a.txt", 1'700'000'000, 1'600'000'000);
  std::optional<MetadataItem> item = MetadataItem::with_path(path);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->date(kMDItemLastUsedDate), 1'700'000'000.0);
  EXPECT_EQ(item->date(kMDItemFSContentChangeDate), 1'600'000'000.5);
  EXPECT_EQ(item->date("kMDItemContentCreationDate"), std::nullopt);
  EXPECT_EQ(content_modification_date(path), 1'600'000'000.5);
}

TEST_F(FileMetadata, LinksAreFollowedAndMissingFilesHaveNone) {
  const std::string target = fileWithTimes("target.txt", 1'700'000'000, 1'600'000'000);
  fs::create_symlink(target, dir_ / "link.txt");
  EXPECT_EQ(content_modification_date((dir_ / "link.txt").string()), 1'600'000'000.5);
  fs::create_symlink(dir_ / "gone", dir_ / "dangling.txt");
  EXPECT_FALSE(MetadataItem::with_path((dir_ / "dangling.txt").string()));
  EXPECT_FALSE(MetadataItem::with_path((dir_ / "missing.txt").string()));
  EXPECT_EQ(content_modification_date((dir_ / "missing.txt").string()), std::nullopt);
}

}  // namespace
}  // namespace platform
