#include "build_paths.h"
#include "vimbry/relaunch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "base/files.h"
#include "base/process.h"
#include "vimbry/test_home.h"

namespace vimbry {
namespace {

using RelaunchTest = TestHome;
using VimbryBinary = TestHome;

// The copy is a shell that writes the arguments it got, one a line, then ends as told.
std::vector<std::string> shellCopy(const std::string& ending, const std::filesystem::path& file) {
  return {"sh", "-c", "printf '%s\\n' \"$@\" > '" + file.string() + "'; " + ending, "sh",
          "--chat", "--stream"};
}

TEST_F(RelaunchTest, CopyGetsOwnArgumentsWithDisclaimedLastAndItsStatusIsReturned) {
  auto file = root / "args";
  EXPECT_EQ(relaunchDisclaimed("/bin/sh", shellCopy("exit 7", file)), 7);
  EXPECT_EQ(base::files::read(file), "--chat\n--stream\n--disclaimed\n");
  EXPECT_EQ(relaunchDisclaimed("/bin/sh", shellCopy("exit 0", file)), 0);
}

TEST_F(RelaunchTest, CopyEndedBySignalGives128PlusTheSignal) {
  auto file = root / "args";
  EXPECT_EQ(relaunchDisclaimed("/bin/sh", shellCopy("kill -TERM $$", file)), 128 + 15);
  EXPECT_EQ(relaunchDisclaimed("/bin/sh", shellCopy("kill -KILL $$", file)), 128 + 9);
}

TEST_F(RelaunchTest, CopyThatCannotStartThrows) {
  EXPECT_THROW(relaunchDisclaimed((root / "missing").string(), {"missing"}), std::system_error);
}

base::ProcessResult runVimbry(const std::string& binary, std::vector<std::string> flags) {
  base::ProcessOptions options;
  options.argv = {binary};
  options.argv.insert(options.argv.end(), flags.begin(), flags.end());
  return base::run_process(options, "", 20);
}

// Outside the bundle --chat runs in a copy; the caller sees exactly what the copy does, as it
// would without the relaunch.
TEST_F(VimbryBinary, OutsideTheBundleChatRunsInACopyWhoseRunPassesThrough) {
  auto copy = runVimbry(VIMBRY_BINARY, {"--chat", "--disclaimed"});
  auto relaunched = runVimbry(VIMBRY_BINARY, {"--chat"});
  EXPECT_EQ(relaunched.exit_code, copy.exit_code);
  EXPECT_EQ(relaunched.out, copy.out);
  EXPECT_EQ(relaunched.err, copy.err);

  auto bundle = root / "Orvessa.app" / "Contents" / "MacOS";
  std::filesystem::create_directories(bundle);
  std::filesystem::copy_file(VIMBRY_BINARY, bundle / "vimbry");
  auto inside = runVimbry((bundle / "vimbry").string(), {"--chat"});
  EXPECT_EQ(inside.exit_code, copy.exit_code);
  EXPECT_EQ(inside.err, copy.err);
}

TEST_F(VimbryBinary, TranslateWithoutLanguageIsABadRequest) {
  auto result = runVimbry(VIMBRY_BINARY, {"--translate"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "--translate needs a language (he or en)\n");
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace vimbry
