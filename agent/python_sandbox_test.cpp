#include "agent/python_sandbox.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "build_paths.h"
#include "agent/streamed.h"
#include "base/files.h"
#include "platform/system/test_sim_dir.h"
#include "testing/eventually.h"
#include "testing/fixtures/temp_home.h"
#include "testing/scoped_variable.h"
#include "testing/threads.h"

namespace agent {
namespace {

namespace fs = std::filesystem;

// Whether a process of this machine still works in the folder.
bool someone_works_in(const fs::path& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    std::error_code e;
    if (fs::read_symlink(entry.path() / "cwd", e) == folder) return true;
  }
  return false;
}

class PythonSandbox : public platform::SimDirTest {
 protected:
  void SetUp() override {
    SimDirTest::SetUp();
    use_script_runtime({SCRIPT_RUNTIME_BINARY});
    ASSERT_TRUE(python_offered()) << "bubblewrap confines scripts on this machine";
  }
  void TearDown() override {
    use_script_runtime({});
    SimDirTest::TearDown();
  }
  fs::path chat(const std::string& id) const { return fs::canonical(WORK_PATH() / id); }

  testing::TempHome home;
};

TEST_F(PythonSandbox, ReportsWhatTheProgramSaidAndHowItEnded) {
  const std::string cut = fmt::format(fmt::runtime(CUT), 5000);
  const struct {
    const char* why;
    std::string code;
    std::string report;
  } cases[] = {
      {"silence", "x = 1\n", "(printed nothing)"},
      {"a line", "print('a line')\n", "a line\n"},
      {"an error", "import sys\nprint('a line')\nsys.stderr.write('oops\\n')\nsys.exit(1)\n",
       "a line\n\n(stderr)\noops\n\n(exit code 1)"},
      {"blank stderr", "import sys\nsys.stderr.write('  \\n')\nsys.exit(3)\n", "\n(exit code 3)"},
      {"too long", "print('x' * 25000, end='')\n", std::string(20000, 'x') + cut},
      {"Hebrew, cut by characters", "print('ש' * 20001, end='')\n",
       [] {
         std::string s;
         for (int i = 0; i < 20000; ++i) s += "ש";
         return s;
       }() + fmt::format(fmt::runtime(CUT), 1)},
  };
  for (const auto& c : cases) EXPECT_EQ(run_python(c.code, "report"), c.report) << c.why;
  const auto traceback = run_python("1/0\n", std::nullopt);
  EXPECT_NE(traceback.find("\n(stderr)\nTraceback"), std::string::npos) << traceback;
  EXPECT_NE(traceback.find("ZeroDivisionError"), std::string::npos) << traceback;
  EXPECT_EQ(traceback.substr(traceback.size() - 14), "\n(exit code 1)");
}

TEST_F(PythonSandbox, ListsTheFilesWrittenOnceEach) {
  const std::string writes =
      "import numpy as np\n"
      "np.savetxt('data.csv', np.arange(6).reshape(2, 3), delimiter=',', fmt='%d')\n"
      "open('out.png', 'wb').write(b'\\x89PNG')\n"
      "open('my notes.txt', 'w').write('hi')\n"
      "print(int(np.arange(4).sum()))\n";
  const std::string first = run_python(writes, "files");
  const fs::path work = chat("files");
  EXPECT_EQ(first, "6\n\n\n(Files written: [data.csv](file://" + work.string() +
                       "/data.csv), [my notes.txt](file://" + work.string() +
                       "/my%20notes.txt), [out.png](file://" + work.string() + "/out.png))");
  EXPECT_EQ(base::files::read(work / "data.csv"), "0,1,2\n3,4,5\n");
  EXPECT_EQ(base::files::read(work / "main.py"), writes);
  EXPECT_EQ(fs::status(work).permissions() & fs::perms::all, fs::perms::owner_all);

  // The files are still there for the next run; unchanged, they are not listed again.
  EXPECT_EQ(run_python("print(open('data.csv').read().split()[1])\n", "files"), "3,4,5\n");
  EXPECT_EQ(run_python("open('out.png', 'ab').write(b'!')\n", "files"),
            "(printed nothing)\n\n(Files written: [out.png](file://" + work.string() + "/out.png))");
}

TEST_F(PythonSandbox, TheProgramSeesOnlyItsOwnEnvironment) {
  setenv("KELBRIN_TEST_SECRET", "leaked", 1);
  const std::string report = run_python(
      "import os\nfor k in ['HOME', 'TMPDIR', 'PATH', 'PYTHONDONTWRITEBYTECODE']: print(os.environ[k])\n"
      "print(sorted(k for k in os.environ if k.startswith('KELBRIN')))\nprint(os.getcwd())\n",
      "env");
  unsetenv("KELBRIN_TEST_SECRET");
  const std::string work = chat("env").string();
  EXPECT_EQ(report, work + "\n" + work + "\n/usr/bin:/bin\n1\n[]\n" + work + "\n");
}

TEST_F(PythonSandbox, EscapesFailInsideTheSandbox) {
  // A listener of the test's own, on loopback.
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  const int port = ntohs(address.sin_port);

  base::files::write_atomic(home / "secret.txt", "home-secret");
  base::files::make_private_dir(WORK_PATH() / "other");
  base::files::write_atomic(WORK_PATH() / "other" / "notes.txt", "other-chat-secret");
  // The simulated Mac's osascript, where the path table names it.
  const fs::path programs = base::files::create_private_temp_dir(fs::temp_directory_path(), "programs-");
  base::files::write_atomic(programs / "osascript", "#!/bin/sh\necho scripted\n", 0755);
  base::files::write_atomic(dir / "programs.json",
                            R"({"/usr/bin/osascript": ")" + (programs / "osascript").string() + R"("})");

  const struct {
    const char* escape;
    std::string code;
    const char* error;
  } cases[] = {
      {"the network", fmt::format("import socket\nsocket.create_connection(('127.0.0.1', {}), 5)\n", port),
       "Error"},
      {"a write beside the folder", "open('" + (WORK_PATH() / "beside.txt").string() + "', 'w')\n",
       "Read-only file system"},
      {"a write in /tmp", "open('/tmp/kelbrin-escape.txt', 'w')\n", "Read-only file system"},
      {"a file of the home folder", "print(open('" + (home / "secret.txt").string() + "').read())\n",
       "No such file"},
      {"another chat's folder",
       "print(open('" + (WORK_PATH() / "other" / "notes.txt").string() + "').read())\n", "No such file"},
      {"osascript", "import subprocess\nsubprocess.run(['" + (programs / "osascript").string() + "'])\n",
       "Permission denied"},
  };
  for (const auto& c : cases) {
    const std::string report = run_python(c.code, "escape");
    EXPECT_NE(report.find(c.error), std::string::npos) << c.escape << ": " << report;
    EXPECT_NE(report.find("\n(exit code 1)"), std::string::npos) << c.escape << ": " << report;
    EXPECT_EQ(report.find("home-secret"), std::string::npos) << c.escape << ": " << report;
    EXPECT_EQ(report.find("other-chat-secret"), std::string::npos) << c.escape << ": " << report;
    EXPECT_EQ(report.find("scripted"), std::string::npos) << c.escape << ": " << report;
  }
  EXPECT_LT(accept(listener, nullptr, nullptr), 0) << "nothing reached the listener";
  close(listener);
  EXPECT_FALSE(fs::exists(WORK_PATH() / "beside.txt"));
  EXPECT_FALSE(fs::exists("/tmp/kelbrin-escape.txt"));
  fs::remove_all(programs);
}

TEST_F(PythonSandbox, AnEndlessLoopIsStopped) {
  EXPECT_EQ(run_python("print('started', flush=True)\nwhile True: pass\n", "loop", 0.5),
            "Stopped: still running after 0.5 seconds.");
  EXPECT_TRUE(testing::eventually([&] { return !someone_works_in(chat("loop")); }))
      << "the confined program was killed with its sandbox";
  EXPECT_EQ(fmt::format("Stopped: still running after {} seconds.", PYTHON_TIMEOUT),
            "Stopped: still running after 30 seconds.");
}

TEST_F(PythonSandbox, RunsOfOneChatTakeTurns) {
  // Each program reads main.py, waits at a pipe the test holds and reads main.py again:
  // shared without turns, the first would find the second's code there.
  auto program = [](const std::string& name) {
    return "mine = open('main.py').read()\nopen('go').read()\n"
           "print('" + name + "', open('main.py').read() == mine)\n";
  };
  base::files::make_private_dir(WORK_PATH());
  base::files::make_private_dir(WORK_PATH() / "shared");
  const std::string go = (WORK_PATH() / "shared" / "go").string();
  ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
  // The pipe's far end, open once a program waits at it; closing it lets the program go on.
  auto held = [&] {
    int end = -1;
    ::testing::eventually([&] { return (end = ::open(go.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; });
    return end;
  };

  auto first = std::async(std::launch::async, [&] { return run_python(program("first"), "shared"); });
  const int first_waits = held();
  ASSERT_GE(first_waits, 0) << "the first program never came to the pipe";
  std::atomic<pid_t> asker{0};
  auto second = std::async(std::launch::async, [&] {
    asker = ::testing::this_thread_id();
    return run_python(program("second"), "shared");
  });
  // The second run is held up, at its turn or (without turns) beside the first at the pipe.
  EXPECT_TRUE(::testing::eventually([&] { return asker != 0 && ::testing::thread_asleep(asker); }));
  ::close(first_waits);
  EXPECT_EQ(first.get(), "first True\n");
  const int second_waits = held();
  if (second_waits >= 0) ::close(second_waits);
  EXPECT_EQ(second.get(), "second True\n");
}

TEST_F(PythonSandbox, ARunWithoutAChatLeavesNothing) {
  const std::string report =
      run_python("import os\nopen('out.txt', 'w').write('x')\nprint(os.getcwd())\n", std::nullopt);
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.find("Files written"), std::string::npos);
  EXPECT_FALSE(fs::exists(report.substr(0, report.size() - 1)));
  EXPECT_FALSE(fs::exists(WORK_PATH()));
}

TEST_F(PythonSandbox, NoSandboxNoRun) {
  const fs::path mark = dir / "ran-unconfined";
  base::files::write_atomic(dir / "sandbox-exec", "#!/bin/sh\necho refused >&2\nexit 71\n", 0755);
  base::files::write_atomic(dir / "programs.json",
                            R"({"/usr/bin/sandbox-exec": ")" + (dir / "sandbox-exec").string() + R"("})");
  EXPECT_FALSE(python_offered());
  const std::string report = run_python("open('" + mark.string() + "', 'w')\n", "refused");
  EXPECT_EQ(report.rfind("Not run: ", 0), 0u) << report;
  EXPECT_FALSE(fs::exists(mark));
  EXPECT_FALSE(fs::exists(WORK_PATH() / "refused"));
}

// A program that names no script runtime (a benchmark, a test) offers no scripts and starts no
// trial: it would have started itself with --python, a flag it does not know.
TEST_F(PythonSandbox, WithoutAScriptRuntimeNoTrialRuns) {
  const fs::path started = dir / "trial-started";
  base::files::write_atomic(dir / "sandbox-exec", "#!/bin/sh\n: > '" + started.string() + "'\nexit 0\n", 0755);
  base::files::write_atomic(dir / "programs.json",
                            R"({"/usr/bin/sandbox-exec": ")" + (dir / "sandbox-exec").string() + R"("})");
  use_script_runtime({});
  EXPECT_FALSE(python_offered());
  EXPECT_FALSE(fs::exists(started));
}

// The chat's offer never waits on the trial the launch runs: while it runs, scripts are not
// offered yet, and once it has answered the offer follows its answer.
TEST_F(PythonSandbox, TheOfferDoesNotWaitOnATrialThatRuns) {
  const fs::path started = dir / "trial-started", release = dir / "release";
  ASSERT_EQ(mkfifo(release.c_str(), 0600), 0);
  base::files::write_atomic(dir / "sandbox-exec",
                            "#!/bin/sh\n: > '" + started.string() + "'\nread line < '" + release.string() +
                                "'\nexit 0\n",
                            0755);
  base::files::write_atomic(dir / "programs.json",
                            R"({"/usr/bin/sandbox-exec": ")" + (dir / "sandbox-exec").string() + R"("})");
  auto trial = std::async(std::launch::async, [] { return python_offered(); });
  ASSERT_TRUE(testing::eventually([&] { return fs::exists(started); }));
  EXPECT_FALSE(python_offered_without_waiting());
  std::ofstream(release) << "go\n";
  EXPECT_TRUE(trial.get());
  EXPECT_TRUE(python_offered_without_waiting());
}

TEST_F(PythonSandbox, ThePlaceholdersAreFilledWithCanonicalPaths) {
  const fs::path link = home.path().parent_path() / ("link-" + home.path().filename().string());
  fs::create_directory_symlink(home.path(), link);
  const std::string profile = [&] {
    const testing::ScopedVariable linked_home("HOME", link.string());
    return sandbox_profile("/w/ork");
  }();
  fs::remove(link);
  const std::string real_home = fs::canonical(home.path()).string();
  EXPECT_NE(profile.find("(allow file-write* (subpath \"/w/ork\") (literal \"/dev/null\"))\n"),
            std::string::npos);
  EXPECT_NE(profile.find("(deny file-read-data (subpath \"" + real_home + "\") (subpath \"/Volumes\") (subpath \"" +
                         real_home + "/.kelbrin_work\"))\n"),
            std::string::npos)
      << profile;
  EXPECT_NE(profile.find("(allow file-read-data (subpath \"/w/ork\") (subpath \"/"), std::string::npos);
  EXPECT_EQ(profile.find('{'), std::string::npos) << profile;
  EXPECT_EQ(profile.back(), '\n');
}

TEST_F(PythonSandbox, PruningKeepsSavedChatsAndRecentFolders) {
  for (const char* id : {"kept-old", "gone-old", "unsaved-new"}) base::files::make_private_dir(WORK_PATH() / id);
  const auto two_days_ago = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(WORK_PATH() / "kept-old", two_days_ago);
  fs::last_write_time(WORK_PATH() / "gone-old", two_days_ago);
  _prune_work({"kept-old"});
  EXPECT_TRUE(fs::exists(WORK_PATH() / "kept-old"));
  EXPECT_FALSE(fs::exists(WORK_PATH() / "gone-old"));
  EXPECT_TRUE(fs::exists(WORK_PATH() / "unsaved-new"));
  fs::remove_all(WORK_PATH());
  _prune_work({});  // a missing folder: nothing happens
}

}  // namespace
}  // namespace agent
