#include "platform/system_programs.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/process.h"
#include "platform/sim_dir.h"
#include "platform/test_sim_dir.h"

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
  EXPECT_EQ(program_path("/usr/bin/ditto"), "/usr/bin/ditto");  // no stand-in: as named
  write("programs.json", R"({"/usr/bin/osascript": "/fake/osascript", "/usr/bin/open": 3})");
  EXPECT_EQ(program_path("/usr/bin/osascript"), "/fake/osascript");
  EXPECT_EQ(program_path("/usr/bin/open"), "/usr/bin/open");  // not a path: ignored
  EXPECT_EQ(program_path("osascript"), "osascript");           // names are whole macOS paths
  write("programs.json", "not json");
  EXPECT_EQ(program_path("/usr/bin/osascript"), (stand_in_dir() / "osascript").string());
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

}  // namespace
}  // namespace platform
