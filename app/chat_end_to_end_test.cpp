// A chat tried as a new user would: the chat's shortcut key, a typed message and Return, piped
// into the Orvessa program or typed at it on a terminal, and the answer of a model vendor on
// loopback in the chat panel the program shows.
#include <gtest/gtest.h>

#include <string>

#include "build_paths.h"
#include "app/terminal_screen_run.h"
#include "app/test_programs.h"
#include "base/files.h"
#include "base/json.h"
#include "base/process.h"
#include "testing/fake_vendor.h"
#include "testing/returning_user.h"
#include "testing/fixtures/temp_home.h"

namespace app {
namespace {

const std::string SECURITY = std::string(ORVESSA_BINARY_DIR) + "/platform/programs/security";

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

TEST_F(ChatEndToEnd, OnATerminalTheTypedMessageIsAnswered) {
  auto o = program({ORVESSA});
  o.env_set["KELBRIN_FM_URL"] = vendor.url("");
  o.env_set["TERM"] = "xterm-256color";

  const std::string screen = terminal_screen_until(o, {{CHAT_KEY}, {"hello there\r"}}, "You said:");

  EXPECT_NE(screen.find("You said:"), std::string::npos)
      << screen.substr(screen.size() > 4000 ? screen.size() - 4000 : 0);
}

}  // namespace
}  // namespace app
