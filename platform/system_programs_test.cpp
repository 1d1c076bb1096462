#include "platform/system_programs.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "platform/sim_dir.h"
#include "platform/test_sim_dir.h"

namespace platform {
namespace {

class SystemPrograms : public SimDirTest {};

TEST_F(SystemPrograms, TableNamesTheStandIn) {
  EXPECT_EQ(sim_dir(), dir);
  EXPECT_EQ(program_path("/usr/bin/osascript"), "/usr/bin/osascript");  // no table
  base::files::write_atomic(dir / "programs.json",
                            R"({"/usr/bin/osascript": "/fake/osascript", "/usr/bin/open": 3})");
  EXPECT_EQ(program_path("/usr/bin/osascript"), "/fake/osascript");
  EXPECT_EQ(program_path("/usr/bin/open"), "/usr/bin/open");  // not a path: ignored
  EXPECT_EQ(program_path("osascript"), "osascript");           // names are whole macOS paths
  base::files::write_atomic(dir / "programs.json", "not json");
  EXPECT_EQ(program_path("/usr/bin/osascript"), "/usr/bin/osascript");
}

}  // namespace
}  // namespace platform
