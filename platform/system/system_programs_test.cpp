#include "platform/system/system_programs.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/process.h"
#include "testing/eventually.h"
#include "platform/system/file_manager.h"
#include "platform/system/sim_dir.h"
#include "platform/system/test_sim_dir.h"

namespace platform {
namespace {

class SystemPrograms : public SimDirTest {
 protected:
  base::ProcessResult run(const std::string& program, std::vector<std::string> args,
                          std::string_view input = {}) {
    base::ProcessOptions options;
    options.argv = {program_path(program)};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return base::run_process(options, input, 60);
  }
  void write(const std::string& name, const std::string& json) {
    base::files::write_atomic(dir / name, json);
  }
};

TEST_F(SystemPrograms, TheTableNamesTheStandInsAndTheSimTableOverrides) {
  EXPECT_EQ(sim_dir(), dir);
  EXPECT_EQ(program_path("/usr/bin/osascript"), (stand_in_dir() / "osascript").string());
  EXPECT_EQ(program_path("/usr/bin/shortcuts"), "/usr/bin/shortcuts");  // no stand-in
  write("programs.json", R"({"/usr/bin/osascript": "/fake/osascript", "/usr/bin/open": 3})");
  EXPECT_EQ(program_path("/usr/bin/osascript"), "/fake/osascript");
  EXPECT_EQ(program_path("/usr/bin/open"), (stand_in_dir() / "open").string());  // not a path
  EXPECT_EQ(program_path("osascript"), "osascript");           // names are whole macOS paths
  write("programs.json", "not json");
  EXPECT_EQ(program_path("/usr/bin/osascript"), (stand_in_dir() / "osascript").string());
}

// The keep-awake program has nothing to do here, but lasts as long as the process it watches.
TEST_F(SystemPrograms, CaffeinateRecordsItsStartAndEndsWithTheWatchedProcess) {
  base::ProcessOptions watched_options;
  watched_options.argv = {"cat"};
  base::Child watched(watched_options);
  base::ProcessOptions options;
  options.argv = {program_path("/usr/bin/caffeinate"), "-i", "-w", std::to_string(watched.pid())};
  base::Child keep_awake(options);
  ASSERT_TRUE(testing::eventually([] { return !sim::program_runs("caffeinate").empty(); }));
  EXPECT_EQ(sim::program_runs("caffeinate").front(),
            (std::vector<std::string>{"-i", "-w", std::to_string(watched.pid())}));
  EXPECT_TRUE(keep_awake.running());
  watched.close_stdin();
  EXPECT_EQ(watched.wait(10).exit_code, 0);
  EXPECT_EQ(keep_awake.wait(10).exit_code, 0);
}

// The administrator line runs its command only once the prompt is allowed, and only a command
// of plain words: nothing in it reaches a shell.
TEST_F(SystemPrograms, OsascriptRunsTheAdministratorLine) {
  const std::string line = "-- administrator shell\ndo shell script \"/usr/bin/pmset -a "
                           "disablesleep 1\" with administrator privileges";
  write("osascript.json", R"({"administrator": "cancel"})");
  auto cancelled = run("/usr/bin/osascript", {"-e", line});
  EXPECT_EQ(cancelled.exit_code, 1);
  EXPECT_NE(cancelled.err.find("execution error: User canceled. (-128)"), std::string::npos)
      << cancelled.err;
  EXPECT_TRUE(sim::program_runs("pmset").empty());

  write("osascript.json", R"({"administrator": "allow"})");
  EXPECT_EQ(run("/usr/bin/osascript", {"-e", line}).exit_code, 0);
  EXPECT_EQ(sim::program_runs("pmset"),
            (std::vector<std::vector<std::string>>{{"-a", "disablesleep", "1"}}));
  auto shown = run("/usr/bin/pmset", {"-g"});
  EXPECT_NE(shown.out.find("SleepDisabled\t\t1"), std::string::npos) << shown.out;

  auto unsafe = run("/usr/bin/osascript",
                    {"-e", "-- administrator shell", "-e",
                     "do shell script \"/usr/bin/pmset -g; touch " + (dir / "owned").string() +
                         "\" with administrator privileges"});
  EXPECT_EQ(unsafe.exit_code, 1);
  EXPECT_FALSE(base::files::exists(dir / "owned"));

  auto unknown = run("/usr/bin/osascript", {"-e", "tell application \"Finder\" to quit"});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_NE(unknown.err.find("no script named"), std::string::npos) << unknown.err;
}

TEST_F(SystemPrograms, SayListsItsVoicesTheMacsWay) {
  write("voices.json", R"json({"voices": [
      {"name": "Carmit", "locale": "he_IL", "espeak": "he"},
      {"name": "Ava (Premium)", "locale": "en_US", "espeak": "en-us"}]})json");
  auto listed = run("/usr/bin/say", {"-v", "?"});
  EXPECT_EQ(listed.exit_code, 0);
  EXPECT_EQ(listed.out,
            "Carmit               he_IL    # שלום! שמי Carmit.\n"
            "Ava (Premium)        en_US    # Hello! My name is Ava (Premium).\n");
  auto unknown = run("/usr/bin/say", {"-v", "Nobody", "--", "hi"});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_EQ(unknown.err, "Voice `Nobody' not found.\n");
  EXPECT_EQ(run("/usr/bin/pmset", {"-a", "disablesleep", "yes"}).exit_code, 1);
}

// The Mac's /Applications and /Volumes lie under the simulated root; rm and pkill act there
// only, whatever path or pattern they are given.
TEST_F(SystemPrograms, TheDiskProgramsStayOnTheSimulatedRoot) {
  namespace fm = file_manager;
  EXPECT_EQ(fm::local_path("/Applications/Orvessa.app"), dir / "root/Applications/Orvessa.app");
  EXPECT_EQ(fm::local_path("/Volumes/Orvessa/../Disk/x"), dir / "root/Volumes/Disk/x");
  EXPECT_EQ(fm::local_path("/Applications/../etc/passwd"), "/Applications/../etc/passwd");
  EXPECT_EQ(fm::local_path("/ApplicationsX/a"), "/ApplicationsX/a");
  EXPECT_FALSE(fm::in_simulated_root("/Applications/../etc"));

  const auto bundle = dir / "root/Volumes/Orvessa/Orvessa.app/Contents";
  std::filesystem::create_directories(bundle / "MacOS");
  base::files::write_atomic(bundle / "MacOS/Orvessa", "#!/bin/sh\n", 0755);
  std::filesystem::create_symlink("MacOS/Orvessa", bundle / "link");
  EXPECT_EQ(run("/usr/bin/ditto", {"/Volumes/Orvessa/Orvessa.app", "/Applications/O.app"}).exit_code,
            0);
  const auto copied = dir / "root/Applications/O.app/Contents";
  EXPECT_EQ(base::files::mode_of(copied / "MacOS/Orvessa"), 0755);
  EXPECT_TRUE(std::filesystem::is_symlink(copied / "link"));

  const auto outside = dir / "outside";
  base::files::write_atomic(outside, "kept");
  std::filesystem::create_symlink(dir, dir / "root/Applications/escape");
  for (const std::string& path : {outside.string(), std::string("/Applications/../..") + outside.string(),
                                  std::string("/Applications/escape/outside")}) {
    auto refused = run("/bin/rm", {"-rf", "/Applications/O.app", path});
    EXPECT_EQ(refused.exit_code, 1) << path;
    EXPECT_TRUE(base::files::exists(outside)) << path;
    EXPECT_TRUE(std::filesystem::exists(copied)) << "nothing is removed: " << path;
  }
  EXPECT_EQ(run("/bin/rm", {"-rf", "/Applications/O.app"}).exit_code, 0);
  EXPECT_FALSE(std::filesystem::exists(copied));

  EXPECT_EQ(run("/usr/bin/pkill", {"-f", "sleep"}).exit_code, 2);
  EXPECT_EQ(run("/usr/bin/pkill", {"-f", "/usr/bin/.*"}).exit_code, 2);
  EXPECT_EQ(run("/usr/bin/pkill", {"-f", "/Applications/O.app/Contents/MacOS/"}).exit_code, 1)
      << "a real pkill that finds nothing";
}

TEST_F(SystemPrograms, OpenRecordsEverythingAndStartsOnlyABundle) {
  EXPECT_EQ(run("/usr/bin/open", {"x-apple.systempreferences:com.apple.preference.security"})
                .exit_code,
            0);
  EXPECT_EQ(run("/usr/bin/open", {"-n", "/Applications/Missing.app"}).exit_code, 1);
  const auto macos = dir / "root/Applications/Orvessa.app/Contents/MacOS";
  std::filesystem::create_directories(macos);
  base::files::write_atomic(macos / "Orvessa",
                            "#!/bin/sh\necho \"$*\" > '" + (dir / "started").string() + "'\n",
                            0755);
  EXPECT_EQ(run("/usr/bin/open", {"-n", "/Applications/Orvessa.app", "--args", "--renamed", "a b"})
                .exit_code,
            0);
  EXPECT_TRUE(::testing::eventually([&] { return base::files::exists(dir / "started"); }));
  EXPECT_TRUE(::testing::eventually(
      [&] { return base::files::read(dir / "started") == std::optional<std::string>("--renamed a b\n"); }));
  EXPECT_EQ(sim::program_runs("open").size(), 3u);
}

}  // namespace
}  // namespace platform
