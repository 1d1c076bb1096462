// The simulated Mac's terminal screen tried as a newcomer meets it: keys typed at the program on
// a terminal or piped into it, as run.sh starts it, and the screen it draws read back.
#include <gtest/gtest.h>

#include <string>

#include "app/terminal_screen_run.h"
#include "app/test_programs.h"
#include "base/process.h"
#include "testing/returning_user.h"
#include "testing/temp_home.h"

namespace app {
namespace {

class TerminalScreen : public testing::TempHomeTest {
 protected:
  void SetUp() override { testing::returning_user(home.path()); }

  base::ProcessOptions program() const {
    base::ProcessOptions o;
    o.argv = {ORVESSA};
    o.env_set["HOME"] = home.path().string();
    o.env_set["KELBRIN_SIM_DIR"] = (home.path() / "sim").string();
    o.env_set["TERM"] = "xterm-256color";
    o.env_unset = {"KELBRIN_FM_URL"};
    return o;
  }

  // What the program printed for piped keys: the focused field's text, then the windows.
  std::string piped(const std::string& keys) {
    auto o = program();
    o.env_set.erase("TERM");
    auto r = base::run_process(o, keys, 60);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  }

  // The last screen drawn once `wanted` showed after the keys.
  std::string screen_after(const std::vector<Typed>& bursts, const std::string& wanted) {
    const std::string received = terminal_screen_until(program(), bursts, wanted);
    EXPECT_NE(received.find(wanted), std::string::npos)
        << received.substr(received.size() > 4000 ? received.size() - 4000 : 0);
    return last_screen(received);
  }
};

TEST_F(TerminalScreen, AWindowIsDrawnOnceAndNotAsAPopUp) {
  const std::string screen = screen_after({{CHAT_KEY}}, "(keys go here)");
  EXPECT_EQ(screen.find("pop-up"), std::string::npos) << screen;
}

TEST_F(TerminalScreen, AWindowWithoutATitleShowsItsName) {
  const std::string screen = screen_after({{CHAT_KEY}}, "(keys go here)");
  EXPECT_NE(screen.find("\u250C chat  (keys go here)"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("KeyPanel"), std::string::npos) << screen;
}

TEST_F(TerminalScreen, ReturnBreaksTheLineInTheTextEditor) {
  const std::string out = piped("ab\rcd ");
  EXPECT_NE(out.find("\nab\nCd \n"), std::string::npos) << out;
}

TEST_F(TerminalScreen, AltTakesAButtonNumberOfSeveralDigits) {
  // F9 opens the menu-bar menu; six steps up from its top is Settings; its 18th button is the
  // Statistics page.
  const Typed up{"\x1b[A"};
  const std::string screen =
      screen_after({{"\x1b[20~", "\u250C menu"}, up, up, up, up, up, up,
                    {"\r", "Orvessa Settings  (keys go here)"}, {"\x1b" "1\x1b" "8"}},
                   "What Orvessa did for you");
  EXPECT_NE(screen.find("Orvessa Settings  (keys go here)"), std::string::npos) << screen;
}

TEST_F(TerminalScreen, TheCalculatorsAnswerShowsAsGhostText) {
  const std::string screen = screen_after({{"total 2+2="}}, "\u2502 4 ");
  EXPECT_NE(screen.find("\u250C pop-up\n  \u2502 4 "), std::string::npos) << screen;
}

TEST_F(TerminalScreen, APipedTabTakesTheCalculatorsAnswer) {
  const std::string out = piped("total 2+2=\t");
  EXPECT_NE(out.find("\nTotal 2+2=4\n"), std::string::npos) << out;
}

// A fresh machine: the program's first start opens the walkthrough.
class FirstStart : public TerminalScreen {
 protected:
  void SetUp() override {}
};

TEST_F(FirstStart, PipedKeysTypeIntoTheTextField) {
  const std::string out = piped("I have teh book ");
  EXPECT_NE(out.find("\nI have the book \n"), std::string::npos) << out;
}

}  // namespace
}  // namespace app
