// A chat tried as a new user would: the chat's shortcut key, a typed message and Return, piped
// into the Orvessa program or typed at it on a terminal, and the answer of a model vendor on
// loopback in the chat panel the program shows.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "build_paths.h"
#include "app/test_programs.h"
#include "base/files.h"
#include "base/json.h"
#include "base/process.h"
#include "testing/eventually.h"
#include "testing/fake_vendor.h"
#include "testing/returning_user.h"
#include "testing/temp_home.h"

namespace app {
namespace {

const std::string SECURITY = std::string(ORVESSA_BINARY_DIR) + "/platform/programs/security";

// The terminal's F6: Right Option tapped twice, the chat's default shortcut.
constexpr const char* CHAT_KEY = "\x1b[17~";

class ChatEndToEnd : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    vendor.answer_rest(testing::echo_reply);
    testing::returning_user(home.path());
  }

  base::ProcessOptions program(const std::vector<std::string>& argv) const {
    base::ProcessOptions o;
    o.argv = argv;
    o.env_set["HOME"] = home.path().string();
    o.env_set["KELBRIN_SIM_DIR"] = (home.path() / "sim").string();
    o.env_unset = {"KELBRIN_FM_URL"};
    return o;
  }

  // What the program printed after the keys ran out, its panels among it.
  std::string screen_after(const std::string& keys, base::ProcessOptions o) {
    auto r = base::run_process(o, keys, 120);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  }

  testing::FakeVendor vendor;
};

TEST_F(ChatEndToEnd, TheOnDeviceModelAnswersThroughTheHelper) {
  auto o = program({ORVESSA});
  o.env_set["KELBRIN_FM_URL"] = vendor.url("");

  const std::string out = screen_after(std::string(CHAT_KEY) + "hello there\r", o);

  EXPECT_NE(out.find("You said: Hello there"), std::string::npos) << out;
  EXPECT_FALSE(vendor.requests().empty());
}

TEST_F(ChatEndToEnd, AVendorAtALocalAddressAnswersWithTheKeychainsKey) {
  base::files::write_atomic(
      home.path() / ".kelbrin.json",
      base::Json{{"vendor", "openai"}, {"url", vendor.url("/v1/chat/completions")}}.dump());
  testing::returning_user(home.path());
  auto add_key = program({SECURITY, "add-generic-password", "-s", "Kelbrin API key", "-w"});
  ASSERT_EQ(base::run_process(add_key, "any-key\n", 30).exit_code, 0);

  const std::string out = screen_after(std::string(CHAT_KEY) + "what is new\r", program({ORVESSA}));

  EXPECT_NE(out.find("You said: What is new"), std::string::npos) << out;
  bool sent_key = false;
  for (const auto& request : vendor.requests())
    sent_key = sent_key || request.header("authorization") == "Bearer any-key";
  EXPECT_TRUE(sent_key);
}

// The program on a pseudo-terminal, as run.sh starts it in a terminal: the keys typed burst by
// burst, each key once the program has drawn what the last one did, the screen read until
// `wanted` shows, then Ctrl-D.
std::string terminal_screen_until(const base::ProcessOptions& o,
                                  const std::vector<std::string>& bursts,
                                  const std::string& wanted) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (!o.env_set.contains(name) &&
        std::find(o.env_unset.begin(), o.env_unset.end(), name) == o.env_unset.end())
      env.push_back(entry);
  }
  for (const auto& [name, value] : o.env_set) env.push_back(name + "=" + value);
  std::vector<char*> argv, envp;
  for (const auto& a : o.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int master = -1;
  struct winsize size {};
  size.ws_row = 60;
  size.ws_col = 160;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return "forkpty failed";
  if (pid == 0) {
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  std::string screen;
  bool ended = false;
  // Reads what the program draws until `shown` holds for it, or the program ends.
  auto read_until = [&](const std::function<bool()>& shown) {
    return ::testing::eventually([&] {
      struct pollfd p {master, POLLIN, 0};
      while (!ended && ::poll(&p, 1, 0) > 0) {
        char buf[8192];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) {
          ended = true;
          break;
        }
        screen.append(buf, std::size_t(n));
      }
      return ended || shown();
    });
  };
  // Until something new is drawn: the program has taken the key.
  auto read_change = [&] {
    const std::size_t seen = screen.size();
    read_until([&] { return screen.size() > seen; });
  };
  // The program listens to keys once it says it runs, and the terminal is its own once it has
  // hidden the cursor: keys typed before would be the terminal's line, echoed.
  read_until([&] {
    return screen.find("Orvessa running.") != std::string::npos && screen.find("\x1b[?25l") != std::string::npos;
  });
  // An escape sequence goes in one write, as a terminal sends a function key; other keys one
  // at a time, as typed.
  for (const auto& burst : bursts) {
    if (burst.starts_with('\x1b')) {
      (void)!::write(master, burst.data(), burst.size());
      read_change();
      continue;
    }
    for (char c : burst) {
      (void)!::write(master, &c, 1);
      read_change();
    }
  }
  read_until([&] { return screen.find(wanted) != std::string::npos; });
  (void)!::write(master, "\x04", 1);
  read_until([] { return false; });  // to its end
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(master);
  return screen;
}

TEST_F(ChatEndToEnd, OnATerminalTheTypedMessageIsAnswered) {
  auto o = program({ORVESSA});
  o.env_set["KELBRIN_FM_URL"] = vendor.url("");
  o.env_set["TERM"] = "xterm-256color";

  const std::string screen = terminal_screen_until(o, {CHAT_KEY, "hello there\r"}, "You said:");

  EXPECT_NE(screen.find("You said:"), std::string::npos)
      << screen.substr(screen.size() > 4000 ? screen.size() - 4000 : 0);
}

}  // namespace
}  // namespace app
