#include "mac/permissions.h"

#include "base/files.h"
#include "memory/sqlite.h"
#include "platform/accessibility.h"
#include "platform/screen_capture.h"

namespace mac {

std::filesystem::path TCC_DB() {
  return base::files::home() / "Library" / "Application Support" / "com.apple.TCC" / "TCC.db";
}

bool is_input_control_enabled() { return platform::ax::is_process_trusted(); }

bool can_see_screen() { return platform::preflight_screen_capture_access(); }

bool full_disk_access() {
  try {
    memory::Database db(TCC_DB(), 5000, /*read_only=*/true);
    // Opening reads nothing: one read of the schema tells a readable database from a
    // file that is not one, or one the system keeps closed.
    db.prepare("SELECT count(*) FROM sqlite_master").step();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace mac
