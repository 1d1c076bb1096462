// The simulated Mac's terminal screen tried as a newcomer meets it: keys typed at the program on
// a terminal or piped into it, as run.sh starts it, and the screen it draws read back.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "app/terminal_screen_run.h"
#include "app/test_programs.h"
#include "base/files.h"
#include "base/json.h"
#include "base/process.h"
#include "testing/eventually.h"
#include "testing/fixtures/temp_home.h"
#include "testing/returning_user.h"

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

TEST_F(TerminalScreen, ShiftTabOpensTheSuggestionsOtherChoices) {
  const std::string screen =
      screen_after({{"total 2+2=", "\u2502 4 "}, {"\x1b[Z"}}, "Replace with 4");
  EXPECT_NE(screen.find("= 4"), std::string::npos) << screen;
}

TEST_F(TerminalScreen, APipedTabTakesTheCalculatorsAnswer) {
  const std::string out = piped("total 2+2=\t");
  EXPECT_NE(out.find("\nTotal 2+2=4\n"), std::string::npos) << out;
}

TEST_F(TerminalScreen, ASavedChatOpensFromTheSidebarByItsNumber) {
  const double now = double(std::time(nullptr));
  base::files::write_atomic(
      home.path() / ".kelbrin_chats.json",
      base::Json::array({base::Json{{"id", "1"},
                                    {"title", "Trip to Haifa"},
                                    {"at", now},
                                    {"turns", base::Json::array({base::Json::array(
                                                  {"Plan a trip to Haifa", "Take the train at nine."})})},
                                    {"files", base::Json::array()},
                                    {"off", base::Json::array()},
                                    {"summary", {0, ""}}}})
          .dump());
  // The chat's first button opens its sidebar, where the saved chat is a numbered row.
  const Typed sidebar{"\x1b" "1", "Trip to Haifa"};
  const std::string listed = screen_after({{CHAT_KEY}, sidebar}, "Trip to Haifa");
  const std::size_t row = listed.find(") Trip to Haifa");
  ASSERT_NE(row, std::string::npos) << listed;
  const std::string number = listed.substr(listed.rfind('(', row) + 1, row - listed.rfind('(', row) - 1);
  const std::string opened =
      screen_after({{CHAT_KEY}, {sidebar.keys, "(" + number + ") Trip to Haifa"}, {"\x1b" + number}},
                   "Take the train at nine.");
  EXPECT_NE(opened.find("Take the train at nine."), std::string::npos) << opened;
}

TEST_F(TerminalScreen, PipedKeysPickFromTheMenuBarMenuAndPressAButtonOfTwoDigits) {
  // F9, six steps up to Settings, Return, then its 18th button, the Statistics page.
  const std::string up = "\x1b[A";
  const std::string out = piped("\x1b[20~" + up + up + up + up + up + up + "\r\x1b" "1\x1b" "8");
  EXPECT_NE(out.find("Orvessa Settings  (keys go here)"), std::string::npos) << out;
  EXPECT_NE(out.find("What Orvessa did for you"), std::string::npos) << out;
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

// Every way out of the program on its terminal puts system sleep back on when this run turned
// it off with Keep Mac Awake's "Even with the Lid Closed".
struct WayOut {
  const char* name;
  std::function<void(int terminal, pid_t program)> leave;
};
class LeavingTheTerminal : public TerminalScreen, public ::testing::WithParamInterface<WayOut> {};

TEST_P(LeavingTheTerminal, PutsSleepBackOn) {
  const auto sim = home.path() / "sim";
  std::filesystem::create_directories(sim);
  base::files::write_atomic(sim / "alert_answers.json", R"(["Keep Awake"])");
  auto sleep_disabled = [&] {
    auto power = base::try_parse_json(base::files::read(sim / "power.json").value_or("{}"));
    return power && power->is_object() && power->value("SleepDisabled", 0) == 1;
  };
  // F9 opens the menu; up from its first item wraps to Quit, three more reach Keep Mac Awake,
  // whose submenu's last item, up from its first, is the lid's.
  const std::string up = "\x1b[A";
  bool was_disabled = false;
  const std::string received = terminal_screen_until(program(), {{"\x1b[20~", "\u25B8 Meetings"},
                                                                {up + up + up + up + "\x1b[C", "\u25B8 10 Minutes"},
                                                                {up, "\u25B8 Even with the Lid Closed"},
                                                                {"\r"}},
                        "Keep the Mac awake with the lid closed?", [&](int terminal, pid_t pid) {
                          was_disabled = ::testing::eventually(sleep_disabled);
                          GetParam().leave(terminal, pid);
                        });
  ASSERT_TRUE(was_disabled) << "the lid item turned sleep off\n" << last_screen(received);
  EXPECT_FALSE(sleep_disabled()) << base::files::read(sim / "power.json").value_or("(none)");
}

INSTANTIATE_TEST_SUITE_P(
    Quit, LeavingTheTerminal,
    ::testing::Values(WayOut{"CtrlD", [](int terminal, pid_t) { (void)!::write(terminal, "\x04", 1); }},
                      WayOut{"CtrlC", [](int terminal, pid_t) { (void)!::write(terminal, "\x03", 1); }},
                      WayOut{"TerminationSignal", [](int, pid_t pid) { ::kill(pid, SIGTERM); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace app
