#include "vimbry/conversation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "base/files.h"
#include "vimbry/input.h"
#include "vimbry/output.h"
#include "vimbry/test_home.h"

namespace vimbry {
namespace {

// The main program's side of the pipes: it reads the lines vimbry writes and answers.
class Caller {
 public:
  Caller() {
    EXPECT_EQ(pipe(toVimbry_), 0);
    EXPECT_EQ(pipe(fromVimbry_), 0);
    setInputFd(toVimbry_[0]);
    setOutputFd(fromVimbry_[1]);
  }
  ~Caller() {
    setInputFd(-1);
    setOutputFd(-1);
    closeInput();
    for (int fd : {toVimbry_[0], fromVimbry_[0], fromVimbry_[1]}) close(fd);
  }
  // The next line vimbry wrote (blocks).
  std::string line() {
    std::string out;
    char c;
    while (read(fromVimbry_[0], &c, 1) == 1 && c != '\n') out += c;
    return out;
  }
  void answer(std::string_view text) {
    std::string line(text);
    line += '\n';
    ASSERT_EQ(write(toVimbry_[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  void closeInput() {
    if (toVimbry_[1] >= 0) close(toVimbry_[1]);
    toVimbry_[1] = -1;
  }
  // Whatever vimbry wrote and nobody read yet, without waiting.
  std::string pending() {
    std::string out;
    char buf[4096];
    int flags = fcntl(fromVimbry_[0], F_GETFL);
    fcntl(fromVimbry_[0], F_SETFL, flags | O_NONBLOCK);
    ssize_t n;
    while ((n = read(fromVimbry_[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    fcntl(fromVimbry_[0], F_SETFL, flags);
    return out;
  }

 private:
  int toVimbry_[2]{-1, -1};
  int fromVimbry_[2]{-1, -1};
};

using Confirmation = TestHome;

struct AnswerCase {
  const char* name;
  std::optional<std::string> answer;  // nullopt: input ends
  bool allowed;
};

class ConfirmationAnswer : public TestHome, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ConfirmationAnswer, OnlyExactlyYesAllowsAndSetsActed) {
  arguments({"--chat", "--stream"});
  Caller caller;
  bool expected = GetParam().allowed;
  std::thread vimbry([expected] { EXPECT_EQ(confirmed("Send?", "to Dana", "Send"), expected); });
  EXPECT_EQ(caller.line(), R"({"confirm":{"title":"Send?","details":"to Dana","button":"Send"}})");
  if (GetParam().answer) {
    caller.answer(*GetParam().answer);
  } else {
    caller.closeInput();
  }
  vimbry.join();
  EXPECT_EQ(acted, GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ConfirmationAnswer,
    ::testing::Values(AnswerCase{"Yes", "yes", true}, AnswerCase{"Capital", "Yes", false},
                      AnswerCase{"TrailingSpace", "yes ", false},
                      AnswerCase{"CarriageReturn", "yes\r", false},
                      AnswerCase{"Empty", "", false}, AnswerCase{"EndOfInput", std::nullopt, false}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST_F(Confirmation, RefusalLeavesActedAsItWas) {
  arguments({"--chat", "--stream"});
  acted = true;
  Caller caller;
  std::thread vimbry([] { EXPECT_FALSE(confirmed("t", "d", "b")); });
  caller.line();
  caller.answer("no");
  vimbry.join();
  EXPECT_TRUE(acted);
}

// Confirmations asked from several tool threads at once: each answer line reaches the
// question it answers, and status lines in between need no answer.
TEST_F(Confirmation, ConcurrentQuestionsEachGetTheirOwnAnswer) {
  arguments({"--chat", "--stream"});
  Caller caller;
  constexpr int rounds = 40;
  std::thread answering([&] {
    int questions = 0;
    while (questions < 2 * rounds) {
      auto value = base::parse_json(caller.line());
      if (!value.contains("confirm")) continue;
      ++questions;
      caller.answer(value["confirm"]["title"] == "allow" ? "yes" : "no");
    }
  });
  std::vector<std::thread> tools;
  for (const char* title : {"allow", "refuse"}) {
    tools.emplace_back([title] {
      for (int i = 0; i < rounds; ++i) {
        doing("Working", "עובד");
        EXPECT_EQ(confirmed(title, "", "OK"), std::string(title) == "allow");
      }
    });
  }
  for (auto& t : tools) t.join();
  answering.join();
}

TEST_F(Confirmation, OutsideAStreamedChatTheSystemAlertAsks) {
  arguments({"--chat"});
  struct {
    const char* answer;
    bool allowed;
  } cases[] = {{"default", true}, {"alternate", false}, {"timeout", false}, {nullptr, false}};
  for (const auto& c : cases) {
    acted = false;
    std::filesystem::remove(root / "sim" / "user_notification.json");
    if (c.answer) {
      base::files::write_atomic(root / "sim" / "user_notification.json",
                                std::string(R"({"answer":")") + c.answer + "\"}");
    }
    EXPECT_EQ(confirmed("Open it?", "https://example.com", "Open"), c.allowed)
        << (c.answer ? c.answer : "not shown");
    EXPECT_EQ(acted, c.allowed);
  }
  auto shown = base::files::read(root / "sim" / "user_notifications.jsonl");
  ASSERT_TRUE(shown);
  auto first = base::parse_json(shown->substr(0, shown->find('\n')));
  EXPECT_EQ(first["header"], "Open it?");
  EXPECT_EQ(first["message"], "https://example.com");
  EXPECT_EQ(first["default_button"], "Open");
  EXPECT_EQ(first["alternate_button"], "Cancel");
  EXPECT_EQ(first["timeout"], 60);
}

using Status = TestHome;

TEST_F(Status, WrittenOnlyWhenStreamingInTheMessagesLanguage) {
  Caller caller;
  arguments({"--chat"});
  doing("Reading your calendar…", "קורא את היומן…");
  EXPECT_EQ(caller.pending(), "");

  arguments({"--stream"});
  doing("Reading your calendar…", "קורא את היומן…");
  inHebrew = true;
  doing("Reading your calendar…", "קורא את היומן…");
  EXPECT_EQ(caller.pending(),
            "{\"status\":\"Reading your calendar…\"}\n{\"status\":\"קורא את היומן…\"}\n");
}

}  // namespace
}  // namespace vimbry
