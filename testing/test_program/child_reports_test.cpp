// A checked build's test program fails the test during which a child it started reported a
// fault: here the program itself, run on a test that starts the faulty child.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "base/checked_build.h"
#include "base/process.h"
#include "build_paths.h"

namespace testing {
namespace {

constexpr const char* FAULTY_RUN = "ORVESSA_START_A_FAULTY_CHILD";

TEST(ChildReports, AFaultyChild) {
  if (std::getenv(FAULTY_RUN) == nullptr) GTEST_SKIP() << "started by the next test, in a program of its own";
  base::ProcessOptions child;
  child.argv = {std::string(ORVESSA_BINARY_DIR) + "/testing/test_program/sanitizer_fault"};
  (void)base::run_process(child);  // how the child ended is no concern of this test's body
}

TEST(ChildReports, FailTheTestThatStartedTheChild) {
  base::ProcessOptions program;
  program.argv = {std::filesystem::read_symlink("/proc/self/exe").string(),
                  "--gtest_filter=ChildReports.AFaultyChild"};
  program.env_set[FAULTY_RUN] = "1";
  // The one test whole, whichever shard of a split run this is.
  program.env_unset = {"GTEST_FILTER", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"};
  const auto run = base::run_process(program);
  const std::string said = run.out + run.err;
  EXPECT_NE(run.exit_code, 0) << said;
  EXPECT_NE(said.find("[  FAILED  ] ChildReports.AFaultyChild"), std::string::npos) << said;
  EXPECT_NE(said.find("ChildReports.AFaultyChild left the sanitizer reports of child processes changed"),
            std::string::npos)
      << said;
#ifdef ORVESSA_THREAD_CHECKED
  EXPECT_NE(said.find("WARNING: ThreadSanitizer: data race"), std::string::npos) << said;
#else
  EXPECT_NE(said.find("ERROR: AddressSanitizer: heap-buffer-overflow"), std::string::npos) << said;
#endif
}

}  // namespace
}  // namespace testing
