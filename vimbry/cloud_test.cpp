#include "vimbry/cloud.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/clock.h"
#include "base/line_splitter.h"
#include "base/text.h"
#include "vimbry/state.h"
#include "vimbry/test_fm_server.h"
#include "vimbry/test_home.h"
#include "vimbry/test_pipes.h"
#include "vimbry/web.h"

namespace vimbry {
namespace {

// The route to Private Cloud Compute in this process, against a fake local model server, with
// the main program's answer lines written ahead into a pipe and its lines read back from one.
class CloudRoute : public FmServerHome {
 protected:
  void SetUp() override {
    FmServerHome::SetUp();
    setenv("KELBRIN_DEBUG", (root / "debug.log").c_str(), 1);
    forgetCloud();
  }
  void TearDown() override {
    base::set_clock(nullptr);
    FmServerHome::TearDown();
  }

  // The system program the table names in place of open: it records its arguments.
  std::filesystem::path fakeOpen(int status) {
    auto script = root / "open.sh";
    base::files::write_atomic(script,
                              "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (root / "opened").string() +
                                  "'\necho 'no Terminal here' >&2\nexit " + std::to_string(status) + "\n",
                              0700);
    base::files::write_atomic(root / "sim" / "programs.json",
                              base::dump(base::Json{{"/usr/bin/open", script.string()}}));
    return script;
  }

  LinePipes pipes;
};

struct HealthCase {
  const char* name;
  int status;
  const char* body;
  bool ready;
};

class Health : public CloudRoute, public ::testing::WithParamInterface<HealthCase> {};

TEST_P(Health, ReadyOnlyWithPccAvailable) {
  server->setHealth(GetParam().status, GetParam().body);
  EXPECT_EQ(fmReady(), GetParam().ready);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Health,
    ::testing::Values(HealthCase{"Available", 200, FakeFmServer::ready, true},
                      HealthCase{"NotAvailable", 200, FakeFmServer::notReady, false},
                      HealthCase{"OtherModelsOnly", 200, R"({"models":[{"name":"base","available":true}]})", false},
                      HealthCase{"AvailableAsText", 200, R"({"models":[{"name":"pcc","available":"true"}]})", false},
                      HealthCase{"ErrorPage", 500, "oops", false},
                      HealthCase{"ErrorStatusReadyBody", 500, FakeFmServer::ready, true},
                      HealthCase{"NoModelList", 200, R"({"models":{}})", false},
                      HealthCase{"NotAnObject", 200, "[1]", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudRoute, NoServerIsNotReady) {
  server.reset();
  EXPECT_FALSE(fmReady());
}

TEST_F(CloudRoute, ServerThatNeverComesUpIsCheckedFortyTimes) {
  base::set_clock(std::make_shared<base::SkippingClock>());
  const double start = base::clock().monotonic();
  server->setHealth(200, FakeFmServer::notReady);
  EXPECT_FALSE(fmStarted());
  EXPECT_EQ(server->healthChecks, 40);
  EXPECT_DOUBLE_EQ(base::clock().monotonic() - start, 20.0);
  EXPECT_NE(debugText().find("vimbry fm serve did not come up"), std::string::npos);
}

TEST_F(CloudRoute, AllowedStartWritesThePrivateScriptAndOpensItInTerminal) {
  arguments({"--chat", "--stream"});
  fakeOpen(0);
  pipes.give("yes\n");
  EXPECT_TRUE(startFm());
  EXPECT_FALSE(acted);  // allowing the start is no action of the message

  auto script = root / "tmp" / "kelbrin_fm_serve.command";
  EXPECT_EQ(base::files::read(script),
            "#!/bin/zsh\nexec /usr/bin/fm serve --port " + std::to_string(server->port) + "\n");
  struct stat st{};
  ASSERT_EQ(stat(script.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(base::files::read(root / "opened"), "-a\nTerminal\n" + script.string() + "\n");
  // Only the script is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root / "tmp"), {}), 1);

  base::Json confirm = base::parse_json(pipes.written())["confirm"];
  EXPECT_EQ(confirm["title"], "Orvessa: start Private Cloud Compute?");
}

TEST_F(CloudRoute, FailingOpenOrDeclinedStartGivesNoStart) {
  arguments({"--chat", "--stream"});
  fakeOpen(1);
  pipes.give("yes\n");
  EXPECT_FALSE(startFm());
  EXPECT_NE(debugText().find("vimbry fm serve: no Terminal here"), std::string::npos) << debugText();

  acted = true;
  pipes.give("no\n");
  EXPECT_FALSE(startFm());
  EXPECT_TRUE(acted);
}

TEST_F(CloudRoute, ADeclinedStartIsAskedAndProbedOncePerMessage) {
  arguments({"--chat", "--stream"});
  server->setHealth(200, FakeFmServer::notReady);
  pipes.give("no\n");
  EXPECT_EQ(cloud(), std::nullopt);
  EXPECT_EQ(cloud(), std::nullopt);
  EXPECT_EQ(server->healthChecks, 1);
  EXPECT_EQ(base::text::split(pipes.written(), "\n").size(), 2u);  // one question and its line feed
  EXPECT_NE(debugText().find("Private Cloud Compute: none (entitled: false)"), std::string::npos);

  forgetCloud();
  server->setHealth(200, FakeFmServer::ready);
  EXPECT_EQ(cloud(), Cloud::fm);
  EXPECT_EQ(server->healthChecks, 2);
}

TEST_F(CloudRoute, StreamedEventsSkipWhatCarriesNoContent) {
  server->setRawEvents(
      ": keep-alive\r\n\r\n"
      "data: {\"choices\":[{\"delta\":{\"role\":\"assistant\"}}]}\r\n\r\n"
      "data: {\"choices\":[{\"delta\":{\"content\":\"Shalom\"}}]}\r\n\r\n"
      "data: {not json\n\n"
      "data: {\"choices\":[]}\n\n"
      "event: ping\n"
      "data: {\"choices\":[{\"delta\":{\"content\":\", עולם\"}}]}\n\n"
      "data: [DONE]");
  arguments({"--chat", "--stream"});
  viaFm(base::Json::array());
  EXPECT_EQ(pipes.written(), "\"Shalom\"\n\"Shalom, עולם\"\n");

  arguments({"--chat"});
  viaFm(base::Json::array());
  EXPECT_EQ(pipes.written(), "Shalom, עולם\n");
  EXPECT_NE(debugText().find("fm serve (Private Cloud Compute) replied: Shalom, עולם"), std::string::npos);
}

TEST_F(CloudRoute, AStreamedLinePastItsRoomFailsTheCompletion) {
  server->setRawEvents("data: {\"choices\":[{\"delta\":{\"content\":\"" + std::string(answerRoom, ' '));
  arguments({"--chat"});
  try {
    viaFm(base::Json::array());
    FAIL() << "the line was kept";
  } catch (const base::LineTooLong& e) {
    EXPECT_STREQ(e.what(), "The server's stream sent a line of more than 16777216 bytes");
  }
}

TEST_F(CloudRoute, FailedCompletionTellsTheServersText) {
  server->setChat(429, "{\"error\":\n\"rate limited\"}\n");
  try {
    viaFm(base::Json::array());
    FAIL() << "no failure";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "{\"error\":\"rate limited\"}");
  }
  server->setHealth(200, FakeFmServer::notReady);
  try {
    viaFm(base::Json::array());
    FAIL() << "no failure";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "fm serve not running");
  }
}

TEST_F(CloudRoute, MessagesKeepOnlyTurnsOfTwoTexts) {
  Chat chat;
  chat.instructions = "Be brief.";
  chat.turns = {{"a", "A", "extra"}, {"b", "B"}, {"c", "C"}, {}};
  chat.message = "My message: d";
  base::Json messages = fmMessages(chat, "prompt text");
  ASSERT_EQ(messages.size(), 6u);
  EXPECT_EQ(messages[0], (base::Json{{"role", "system"}, {"content", "Be brief."}}));
  EXPECT_EQ(messages[1]["content"], "b");
  EXPECT_EQ(messages[4]["role"], "assistant");
  EXPECT_EQ(messages[5], (base::Json{{"role", "user"}, {"content", "prompt text"}}));
}

}  // namespace
}  // namespace vimbry
