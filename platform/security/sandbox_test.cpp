#include "platform/security/sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/files.h"
#include "base/process.h"
#include "platform/system/system_programs.h"
#include "platform/system/test_sim_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(Sandbox, ProfilesItCannotHonourAreRefused) {
  const struct {
    const char* why;
    const char* profile;
  } cases[] = {
      {"no version", "(allow default)"},
      {"another version", "(version 2)\n(allow default)"},
      {"everything denied", "(version 1)\n(deny default)"},
      {"writes denied in one folder only", "(version 1)\n(deny file-write* (subpath \"/x\"))"},
      {"a filter kind it does not know", "(version 1)\n(deny file-read-data (regex #\"^/x\"))"},
      {"reads denied everywhere", "(version 1)\n(deny file-read-data)"},
      {"every program denied", "(version 1)\n(deny process-exec)"},
      {"an operation it does not know", "(version 1)\n(deny iokit-open)"},
      {"an unclosed form", "(version 1)\n(deny network*"},
      {"an unclosed string", "(version 1)\n(deny file-read-data (subpath \"/x))"},
      {"the whole disk hidden", "(version 1)\n(deny file-read-data (subpath \"/\"))"},
  };
  for (const auto& c : cases)
    EXPECT_THROW(sandbox_arguments(c.profile, {"/bin/true"}, "/"), SandboxError) << c.why;
}

TEST(Sandbox, HiddenFoldersAreMountedBeforeWhatTheyLetThrough) {
  const fs::path root =
      fs::canonical(base::files::create_private_temp_dir(fs::temp_directory_path(), "sbx-"));
  fs::create_directories(root / "home" / "work" / "chat");
  const std::string profile = "(version 1)\n(allow default)\n(deny file-write*)\n"
                              "(allow file-write* (subpath \"" + (root / "home/work/chat").string() +
                              "\"))\n(deny file-read-data (subpath \"" + (root / "home").string() +
                              "\") (subpath \"/Volumes\"))\n";
  const auto args = sandbox_arguments(profile, {"/bin/true"}, root);
  const std::string home = (root / "home").string(), chat = (root / "home/work/chat").string();
  auto at = [&](std::initializer_list<std::string> run) {
    return std::search(args.begin(), args.end(), run.begin(), run.end()) - args.begin();
  };
  const auto end = static_cast<long>(args.size());
  EXPECT_LT(at({"--ro-bind", "/", "/"}), at({"--tmpfs", home}));
  EXPECT_LT(at({"--tmpfs", home}), at({"--bind", chat, chat}));
  EXPECT_LT(at({"--bind", chat, chat}), at({"--remount-ro", home}));
  EXPECT_LT(at({"--remount-ro", home}), end);
  EXPECT_EQ(at({"--unshare-net"}), end) << "the network stays when the profile allows it";
  EXPECT_EQ(at({"/Volumes"}), end) << "a folder that does not exist is left alone";
  EXPECT_EQ(args.back(), "/bin/true");
  fs::remove_all(root);
}

class SandboxProgram : public SimDirTest {
 protected:
  base::ProcessResult confined(const std::string& profile, const std::string& script,
                               const std::string& path = "/usr/bin:/bin") {
    base::ProcessOptions options;
    options.argv = {program_path("/usr/bin/sandbox-exec"), "-p", profile, "/bin/sh", "-c", script};
    options.env_set = {{"PATH", path}};
    return base::run_process(options, {}, 60);
  }
};

TEST_F(SandboxProgram, ConfinesReadsAndWritesToWhatTheProfileAllows) {
  ASSERT_NE(program_path("/usr/bin/sandbox-exec"), "/usr/bin/sandbox-exec")
      << "the simulated Mac's sandbox-exec is named by default";
  const fs::path root = fs::canonical(dir);
  fs::create_directories(root / "secret" / "open");
  base::files::write_atomic(root / "secret" / "key", "hidden");
  base::files::write_atomic(root / "secret" / "open" / "note", "visible");
  const std::string profile =
      "(version 1)\n(allow default)\n(deny network*)\n(deny file-write*)\n"
      "(allow file-write* (subpath \"" + (root / "secret/open").string() + "\") (literal \"/dev/null\"))\n"
      "(deny file-read-data (subpath \"" + (root / "secret").string() + "\"))\n"
      "(allow file-read-data (subpath \"" + (root / "secret/open").string() + "\"))\n";
  const std::string s = root.string();
  auto r = confined(profile, "cat " + s + "/secret/key; cat " + s + "/secret/open/note; echo ok > " +
                                 s + "/secret/open/new && echo wrote; echo no > " + s +
                                 "/outside || echo refused; echo quiet > /dev/null && echo null");
  EXPECT_EQ(r.out, "visiblewrote\nrefused\nnull\n") << r.err;
  EXPECT_NE(r.err.find("Read-only file system"), std::string::npos) << r.err;
  EXPECT_EQ(base::files::read(root / "secret" / "open" / "new"), "ok\n");
  EXPECT_FALSE(fs::exists(root / "outside"));
}

TEST_F(SandboxProgram, NothingRunsWithoutBubblewrapOrWithABadProfile) {
  const fs::path mark = dir / "ran";
  auto r = confined("(version 1)\n(allow default)", "touch " + mark.string(), "/nowhere");
  EXPECT_EQ(r.exit_code, 71);
  EXPECT_NE(r.err.find("bubblewrap"), std::string::npos) << r.err;
  r = confined("(version 1)\n(deny default)", "touch " + mark.string());
  EXPECT_EQ(r.exit_code, 65);
  EXPECT_NE(r.err.find("(deny default)"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(mark));
}

}  // namespace
}  // namespace platform
