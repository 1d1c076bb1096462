#include "base/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "testing/eventually.h"

namespace base {
namespace {

ProcessOptions command(std::vector<std::string> argv) {
  ProcessOptions o;
  o.argv = std::move(argv);
  return o;
}

ProcessOptions shell(const std::string& script) { return command({"sh", "-c", script}); }

// True once pid is gone or only a zombie waiting for its new parent to reap it.
bool process_gone(pid_t pid) {
  return testing::eventually([pid] {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
  });
}

struct ExitCase {
  std::string name;
  std::string script;
  int exit_code;
  int signal;
};

class ProcessExit : public testing::TestWithParam<ExitCase> {};

TEST_P(ProcessExit, ReportsStatusAndSignal) {
  ProcessResult r = run_process(shell(GetParam().script));
  EXPECT_EQ(r.exit_code, GetParam().exit_code);
  EXPECT_EQ(r.signal, GetParam().signal);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.ok(), GetParam().exit_code == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessExit,
    testing::Values(ExitCase{"Success", "exit 0", 0, 0}, ExitCase{"Failure", "exit 3", 3, 0},
                    ExitCase{"Terminated", "kill -TERM $$", 128 + SIGTERM, SIGTERM},
                    ExitCase{"Killed", "kill -KILL $$", 128 + SIGKILL, SIGKILL}),
    [](const testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

TEST(RunProcess, FeedsStdinAndEchoesLargeInputWithoutDeadlock) {
  // cat answers while we are still writing: 2 MiB is far beyond both pipe buffers.
  std::string input(2 * 1024 * 1024, 'x');
  for (size_t i = 0; i < input.size(); i += 1000) input[i] = '\n';
  ProcessResult r = run_process(command({"cat"}), input, 10);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.out.size(), input.size());
  EXPECT_TRUE(r.out == input);
}

TEST(RunProcess, ReadsMegabyteOfStderrAndStdoutLines) {
  ProcessResult r = run_process(
      shell("head -c 1048576 /dev/zero >&2; echo line1; printf '\\327\\251\\327\\225\\n'"), {}, 10);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.out, "line1\nשו\n");
  EXPECT_EQ(r.err.size(), 1048576u);
}

TEST(RunProcess, MergedStderrArrivesOnStdout) {
  ProcessOptions o = shell("echo a; echo b >&2");
  o.merge_stderr = true;
  ProcessResult r = run_process(o);
  EXPECT_EQ(r.out, "a\nb\n");
  EXPECT_EQ(r.err, "");
}

TEST(RunProcess, TimeOutKillsTheWholeGroup) {
  // The grandchild keeps stdout open too, so only killing the group ends the wait.
  ProcessResult r = run_process(shell("sleep 30 & echo $!; wait"), {}, 0.3);
  EXPECT_TRUE(r.timed_out);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.signal, SIGKILL);
  EXPECT_EQ(r.exit_code, 128 + SIGKILL);
  pid_t grandchild = std::atoi(r.out.c_str());
  ASSERT_GT(grandchild, 0) << r.out;
  EXPECT_TRUE(process_gone(grandchild));
}

TEST(RunProcess, TimeOutWhileTheChildNeverReadsItsInput) {
  std::string input(1024 * 1024, 'x');
  ProcessResult r = run_process(command({"sleep", "30"}), input, 0.2);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.signal, SIGKILL);
}

TEST(RunProcess, EnvironmentEditsAndWorkingFolder) {
  ::setenv("ORVESSA_PROCESS_TEST_DROP", "inherited", 1);
  ::setenv("ORVESSA_PROCESS_TEST_KEEP", "inherited", 1);
  auto dir = std::filesystem::canonical(std::filesystem::temp_directory_path());
  ProcessOptions o = shell(
      "echo \"$ORVESSA_PROCESS_TEST_SET|${ORVESSA_PROCESS_TEST_DROP-unset}|"
      "$ORVESSA_PROCESS_TEST_KEEP|$(pwd)\"");
  o.env_set = {{"ORVESSA_PROCESS_TEST_SET", "a b=c"}};
  o.env_unset = {"ORVESSA_PROCESS_TEST_DROP"};
  o.cwd = dir.string();
  ProcessResult r = run_process(o);
  EXPECT_EQ(r.out, "a b=c|unset|inherited|" + dir.string() + "\n");
  ::unsetenv("ORVESSA_PROCESS_TEST_DROP");
  ::unsetenv("ORVESSA_PROCESS_TEST_KEEP");
}

TEST(RunProcess, ClearedEnvironmentHoldsOnlyWhatWasSet) {
  ProcessOptions o;
  o.argv = {"env"};  // still found on our own PATH
  o.clear_env = true;
  o.env_set = {{"ONLY", "1"}};
  EXPECT_EQ(run_process(o).out, "ONLY=1\n");
}

TEST(RunProcess, FailsToStartWithAClearError) {
  EXPECT_THROW(run_process(command({"orvessa-no-such-program"})), ProcessError);
  EXPECT_THROW(run_process(command({})), ProcessError);
  ProcessOptions bad_cwd;
  bad_cwd.argv = {"true"};
  bad_cwd.cwd = "/nonexistent/orvessa";
  EXPECT_THROW(run_process(bad_cwd), ProcessError);
}

TEST(FindProgram, LooksUpPath) {
  auto sh = find_program("sh");
  ASSERT_TRUE(sh);
  EXPECT_EQ(sh->front(), '/');
  EXPECT_EQ(find_program(*sh), sh);
  EXPECT_FALSE(find_program("orvessa-no-such-program"));
  EXPECT_FALSE(find_program("/"));
}

TEST(Child, ConversationLineByLine) {
  Child c(command({"cat"}));
  EXPECT_TRUE(c.write("one\ntwo\n"));
  EXPECT_EQ(c.read_line(5), "one");
  EXPECT_EQ(c.read_line(5), "two");
  EXPECT_TRUE(c.write("tail without newline"));
  c.close_stdin();
  EXPECT_EQ(c.read_line(5), "tail without newline");
  bool timed_out = true;
  EXPECT_EQ(c.read_line(5, &timed_out), std::nullopt);
  EXPECT_FALSE(timed_out);
  EXPECT_EQ(c.wait(5).exit_code, 0);
  EXPECT_FALSE(c.running());
}

TEST(Child, ReadLineTimesOutThenGetsTheLateLine) {
  // The second line waits for the test's word, which comes only after the time-out.
  Child c(shell("echo first; read go; echo second"));
  EXPECT_EQ(c.read_line(5), "first");
  bool timed_out = false;
  EXPECT_EQ(c.read_line(0.05, &timed_out), std::nullopt);
  EXPECT_TRUE(timed_out);
  EXPECT_TRUE(c.write("go\n"));
  EXPECT_EQ(c.read_line(5, &timed_out), "second");
  EXPECT_FALSE(timed_out);
  EXPECT_EQ(c.read_all_stdout(5), "");
  EXPECT_TRUE(c.wait(5).ok());
}

TEST(Child, StderrIsDrainedInTheBackground) {
  Child c(shell("echo oops >&2; head -c 200000 /dev/zero >&2; echo done; read x; echo late >&2"));
  EXPECT_EQ(c.read_line(5), "done");
  c.write("go\n");
  ProcessResult r = c.wait(5);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.err.substr(0, 5), "oops\n");
  EXPECT_EQ(r.err.size(), 5 + 200000 + 5u);
  EXPECT_EQ(c.take_stderr(), "");
}

TEST(Child, WriteToAChildThatEndedFailsWithoutSigpipe) {
  Child c(command({"true"}));
  ASSERT_TRUE(testing::eventually([&] { return !c.running(); }));
  // Reaching the next line at all shows SIGPIPE did not end the test program.
  EXPECT_FALSE(c.write(std::string(100000, 'x'), 5));
  EXPECT_FALSE(c.write("more"));
  EXPECT_EQ(c.wait().exit_code, 0);
}

TEST(Child, KillReachesTheGroup) {
  Child c(shell("sleep 30 & echo $!; wait"));
  pid_t grandchild = std::atoi(c.read_line(5).value_or("").c_str());
  ASSERT_GT(grandchild, 0);
  c.kill(SIGTERM);
  ProcessResult r = c.wait(5);
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_FALSE(r.timed_out);
  EXPECT_TRUE(process_gone(grandchild));
}

TEST(Child, WaitTimeOutKills) {
  Child c(command({"sleep", "30"}));
  ProcessResult r = c.wait(0.1);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.exit_code, 128 + SIGKILL);
}

TEST(Child, DestructorKillsAndReaps) {
  pid_t pid;
  {
    Child c(command({"sleep", "30"}));
    pid = c.pid();
    EXPECT_TRUE(c.running());
  }
  errno = 0;
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);  // already reaped: no zombie left behind
  EXPECT_NE(::kill(pid, 0), 0);
}

}  // namespace
}  // namespace base
