#include "ui/terminal_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/files.h"
#include "base/process.h"
#include "base/text.h"
#include "platform/system/system_programs.h"
#include "platform/system/temporary_directory.h"
#include "testing/eventually.h"
#include "testing/fixtures/temp_home.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

constexpr const char* ESC = "\x1b";

class TerminalRun : public ::testing::TempHomeTest {
 protected:
  void SetUp() override {
    ::testing::TempHomeTest::SetUp();
    folder = base::files::home();
    // A login shell of the user's own, quiet: no first-run questions from zsh.
    base::files::write_atomic(folder / ".zshrc", "alias greet='echo hello from an alias'\n");
    base::files::write_atomic(folder / ".bashrc", "alias greet='echo hello from an alias'\n");
    base::files::write_atomic(folder / ".bash_profile", "shopt -s expand_aliases; . ~/.bashrc\n");
    closer = folder / "fake-osascript";
    base::files::write_atomic(closer, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$HOME/closed\"\n", 0700);
  }

  // The script written for the shell, run for real as Terminal runs it, with the keys typed
  // after the command; what the window showed.
  std::string run(const std::string& command, const std::string& shell, const std::string& keys) {
    const fs::path script = folder / "kelbrin-run-test.command";
    base::files::write_atomic(script, detail::_terminal_script(command, shell, closer.string(), script.string()), 0700);
    base::ProcessOptions options;
    options.argv = {"/bin/zsh", script.string()};
    options.cwd = "/";
    base::ProcessResult result = base::run_process(options, keys, 60);
    EXPECT_FALSE(fs::exists(script)) << "the script deletes itself as it starts";
    return result.out;
  }

  fs::path folder, closer;
};

TEST_F(TerminalRun, HostileTextIsShownAsWrittenAndRunOnlyAsTheCommand) {
  const std::string command = "  echo 'it'\"'\"'s' '$(touch pwned)' `echo` \"$((6*7))\"\ngreet\n";
  for (const std::string shell : {"/bin/zsh", "/bin/bash"}) {
    SCOPED_TRACE(shell);
    fs::remove(folder / "closed");
    const std::string shown = run(command, shell, "x ");
    const std::string trimmed = base::text::strip(command);
    EXPECT_NE(shown.find(std::string(ESC) + "]0;Orvessa: echo 'it'\"'\"'s' '$(touch pwned)' `echo` \"$((6*7))\"\a"),
              std::string::npos) << shown;
    EXPECT_NE(shown.find(std::string(ESC) + "[1m" + trimmed + ESC + "[0m\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("it's $(touch pwned) 42\nhello from an alias\n"), std::string::npos)
        << "the command ran in the user's login shell with their aliases:\n" << shown;
    EXPECT_FALSE(fs::exists(folder / "pwned"));
    EXPECT_FALSE(fs::exists(fs::path("/") / "pwned"));
    EXPECT_TRUE(shown.ends_with(std::string("\n") + ESC + "[2m[Press space to close]" + ESC + "[0m")) << shown;
    // The window is closed once a space is typed, by a run that outlives the shell.
    ASSERT_TRUE(::testing::eventually([&] {
      return base::files::read(folder / "closed").value_or("").find("end run") != std::string::npos;
    }));
    const std::string closed = base::files::read(folder / "closed").value_or("");
    EXPECT_TRUE(closed.starts_with("-e\non run argv\ndelay 0.2\n")) << closed;
    EXPECT_NE(closed.find("every window whose selected tab's tty is item 1 of argv"), std::string::npos);
  }
}

TEST_F(TerminalRun, UnderZshThePauseAlsoFollowsAControlC) {
  const std::string shown = run("echo before; kill -INT $$; echo never", "/bin/zsh", " ");
  EXPECT_NE(shown.find("before\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("\nnever"), std::string::npos) << shown;
  EXPECT_NE(shown.find("[Press space to close]"), std::string::npos) << shown;
}

TEST(AfterCommand, ZshWrapsTheCommandInAnAlwaysBlockAndOtherShellsFollowItOnTheNextLine) {
  EXPECT_EQ(after_command("/usr/local/bin/zsh", "ls", "done"),
            "{\nls\n} always {\nTRY_BLOCK_INTERRUPT=0\ndone\n}");
  EXPECT_EQ(after_command("/bin/bash", "ls", "done"), "ls\ndone");
  EXPECT_EQ(detail::_quoted("a'b"), "'a'\\''b'");
}

TEST_F(TerminalRun, TheScriptIsMadeInTheUsersOwnFolderAndOpenedInTerminal) {
  setenv("TMPDIR", (folder / "tmp").c_str(), 1);
  base::files::make_private_dir(folder / "tmp");
  run_in_terminal("ls -la");
  unsetenv("TMPDIR");
  ASSERT_TRUE(::testing::eventually([] { return !platform::sim::program_runs("open").empty(); }));
  const auto args = platform::sim::program_runs("open").back();
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[0], "-a");
  EXPECT_EQ(args[1], "Terminal");
  const fs::path script = args[2];
  EXPECT_EQ(script.parent_path(), folder / "tmp");
  EXPECT_TRUE(script.filename().string().starts_with("kelbrin-run-"));
  EXPECT_EQ(script.extension(), ".command");
  struct stat info{};
  ASSERT_EQ(stat(script.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(base::files::read(script).value_or("").starts_with("#!/bin/zsh\nrm -f '" + script.string() + "'\nclear\n"));
}

}  // namespace
}  // namespace ui
