#include "platform/system/process_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "base/process.h"

namespace platform {
namespace {

TEST(ProcessList, ShowsEachProcessWithItsResolvedExecutableAndArguments) {
  base::ProcessOptions options;
  options.argv = {"/bin/sh", "-c", "read line", "stand-in", "--user-data-dir=/some folder"};
  base::Child child(options);
  auto listed = running_processes();
  auto found = std::find_if(listed.begin(), listed.end(),
                            [&](const RunningProcess& p) { return p.pid == child.pid(); });
  ASSERT_NE(found, listed.end());
  EXPECT_EQ(found->executable, std::filesystem::canonical("/bin/sh").string());
  EXPECT_EQ(found->arguments, options.argv);
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end(),
                             [](const auto& a, const auto& b) { return a.pid < b.pid; }));
  EXPECT_EQ(command_line(getpid()).value_or(std::vector<std::string>{}).empty(), false);
  EXPECT_FALSE(command_line(-1));
}

}  // namespace
}  // namespace platform
