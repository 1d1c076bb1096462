// The probes of Orvessa's own permissions.
#include "mac/permissions.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "base/files.h"
#include "mac/test_desktop.h"
#include "platform/screen_capture.h"

namespace mac {
namespace {

class Probes : public testing::DesktopTest {};

TEST_F(Probes, AccessibilityAndScreenRecordingAreAsTheSystemSays) {
  EXPECT_TRUE(is_input_control_enabled());
  EXPECT_TRUE(can_see_screen());
  platform::ax::sim::set_trusted(false);
  platform::sim::set_screen_capture_access(false);
  EXPECT_FALSE(is_input_control_enabled());
  EXPECT_FALSE(can_see_screen());
}

TEST_F(Probes, FullDiskAccessIsAReadablePrivacyDatabase) {
  EXPECT_FALSE(full_disk_access()) << "missing";
  std::filesystem::create_directories(TCC_DB().parent_path());
  base::files::write_atomic(TCC_DB(), "not a database, though the file is there");
  EXPECT_FALSE(full_disk_access()) << "not a database";
  std::filesystem::remove(TCC_DB());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(TCC_DB().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE access (service TEXT, client TEXT)", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  EXPECT_TRUE(full_disk_access()) << "present";
}

}  // namespace
}  // namespace mac
