// The simulated Mac's Trash: items go to ~/.Trash, never over another item there.
#include "platform/system/file_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "base/files.h"
#include "testing/fixtures/temp_home.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class Trash : public ::testing::Test {
 protected:
  fs::path made(const std::string& name, const std::string& content) {
    base::files::write_atomic(home_ / name, content, 0644);
    return home_ / name;
  }

  ::testing::TempHome home{"trash-home"};
  const fs::path& home_ = home.path();
};

TEST_F(Trash, ItemsTakeTheNextFreeNameAndSayWhereTheyWent) {
  const fs::path bin = home_ / ".Trash";
  EXPECT_EQ(file_manager::trash_item(made("report.pdf", "one")), bin / "report.pdf");
  EXPECT_EQ(file_manager::trash_item(made("report.pdf", "two")), bin / "report 2.pdf");
  EXPECT_EQ(file_manager::trash_item(made("report.pdf", "three")), bin / "report 3.pdf");
  EXPECT_EQ(base::files::read(bin / "report.pdf"), "one");
  EXPECT_EQ(base::files::read(bin / "report 3.pdf"), "three");
  EXPECT_EQ(base::files::mode_of(bin), 0700);

  fs::create_directory(home_ / "Notes");
  base::files::write_atomic(home_ / "Notes" / "a.txt", "kept");
  EXPECT_EQ(file_manager::trash_item(home_ / "Notes"), bin / "Notes");
  EXPECT_EQ(base::files::read(bin / "Notes" / "a.txt"), "kept");

  // A link goes itself; what it names stays.
  fs::create_symlink(home_ / "report.txt", home_ / "link");
  made("report.txt", "target");
  EXPECT_EQ(file_manager::trash_item(home_ / "link"), bin / "link");
  EXPECT_TRUE(fs::is_symlink(bin / "link"));
  EXPECT_EQ(base::files::read(home_ / "report.txt"), "target");
}

TEST_F(Trash, AMissingItemIsASystemError) {
  try {
    file_manager::trash_item(home_ / "gone.txt");
    FAIL() << "a missing item was trashed";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
  }
  EXPECT_FALSE(fs::exists(home_ / ".Trash" / "gone.txt"));
}

}  // namespace
}  // namespace platform
