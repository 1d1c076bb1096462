// Runs the Orvessa program itself in each of its modes.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/test_programs.h"
#include "base/files.h"
#include "base/process.h"
#include "testing/eventually.h"
#include "testing/failing_writes.h"
#include "testing/fixtures/temp_home.h"
#include "testing/returning_user.h"

namespace app {
namespace {

class ProgramTest : public testing::TempHomeTest {
 protected:
  void SetUp() override { testing::returning_user(home.path()); }

  base::ProcessResult run(std::vector<std::string> argv, const std::string& program = ORVESSA) {
    base::ProcessOptions o;
    o.argv = {program};
    o.argv.insert(o.argv.end(), argv.begin(), argv.end());
    o.env_set["HOME"] = home.path().string();
    return base::run_process(o, "", 60);
  }
};

TEST_F(ProgramTest, PythonRunsTheScriptWithItsArgumentsAsTheMainProgram) {
  auto script = home / "main.py";
  base::files::write_atomic(script,
                            "import sys\n"
                            "print(__name__, sys.argv)\n"
                            "sys.exit(3)\n");
  // --embed after --python belongs to the script: the script runner wins.
  auto r = run({"--embed", "--python", script.string(), "one", "two words", "--embed"});
  EXPECT_EQ(r.exit_code, 3) << r.err;
  EXPECT_EQ(r.out, "__main__ ['" + script.string() + "', 'one', 'two words', '--embed']\n");
}

TEST_F(ProgramTest, AScriptThatFailsEndsWithItsTraceback) {
  auto script = home / "bad.py";
  base::files::write_atomic(script, "raise ValueError('no such thing')\n");
  auto r = run({"--python", script.string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("ValueError: no such thing"), std::string::npos) << r.err;
}

TEST_F(ProgramTest, ADevelopmentRunKeepsItsTerminal) {
  auto r = run({"--renamed"});
  // No keys on standard input: the application runs, types nothing and prints the empty
  // field as it ends.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("\n=== ", 0), 0u) << r.out;
  EXPECT_TRUE(r.out.ends_with("Orvessa running.\n\n")) << r.out;
  EXPECT_FALSE(base::files::exists(home / "Library" / "Logs" / "Kelbrin.log"));
}

TEST_F(ProgramTest, RunFromTheBundleTheProgramWritesToItsCappedLog) {
  auto bundle = home / "Orvessa.app" / "Contents" / "MacOS";
  std::filesystem::create_directories(bundle);
  std::filesystem::copy_file(ORVESSA, bundle / "Orvessa");
  std::filesystem::permissions(bundle / "Orvessa", std::filesystem::perms::owner_all);
  auto r = run({}, (bundle / "Orvessa").string());
  // Only the simulated Mac's own line, the empty field, reaches standard output.
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "\n");
  auto log = base::files::read(home / "Library" / "Logs" / "Kelbrin.log");
  ASSERT_TRUE(log.has_value());
  EXPECT_EQ(log->rfind("\n=== ", 0), 0u) << *log;
  EXPECT_NE(log->find(" Orvessa 1.1.32 on "), std::string::npos) << *log;
  EXPECT_NE(log->find("Orvessa running."), std::string::npos) << *log;
}

TEST_F(ProgramTest, ALogThatCannotBeOpenedLeavesTheProgramOnItsStreams) {
  auto bundle = home / "Orvessa.app" / "Contents" / "MacOS";
  std::filesystem::create_directories(bundle);
  std::filesystem::copy_file(ORVESSA, bundle / "Orvessa");
  std::filesystem::create_directories(home / "Library");
  base::files::write_atomic(home / "Library" / "Logs", "a file where the folder should be");
  auto r = run({}, (bundle / "Orvessa").string());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.err.find("Opening the log "), std::string::npos) << r.err;
  EXPECT_NE(r.out.find(" Orvessa 1.1.32 on "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Orvessa running."), std::string::npos) << r.out;
}

TEST_F(ProgramTest, ASettingsFileThatCannotBeWrittenIsToldAndTheProgramRunsOn) {
  ::testing::put_folder_in_place_of(home / ".kelbrin.json");
  const auto sim = home / "sim";
  base::files::make_private_dir(sim);
  base::files::write_atomic(sim / "alert_answers.json", "[]");  // alerts wait and are recorded
  base::ProcessOptions o;
  o.argv = {ORVESSA};
  o.env_set["HOME"] = home.path().string();
  o.env_set["KELBRIN_SIM_DIR"] = sim.string();
  base::Child program(o);
  for (;;) {
    auto line = program.read_line(60);
    ASSERT_TRUE(line) << program.take_stderr();
    if (*line == "Orvessa running.") break;
  }
  // A first launch shows the walkthrough, which cannot be marked seen.
  EXPECT_TRUE(::testing::eventually([&] {
    return base::files::read(sim / "alerts_shown.jsonl").value_or("").find("Could not save the settings") !=
           std::string::npos;
  })) << program.take_stderr();
  program.close_stdin();
  auto r = program.wait(60);
  EXPECT_EQ(r.exit_code, 0) << program.take_stderr();
}

}  // namespace
}  // namespace app
