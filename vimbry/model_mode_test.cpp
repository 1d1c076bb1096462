#include "vimbry/model_mode.h"

#include <gtest/gtest.h>

#include "vimbry/test_binary.h"
#include "vimbry/test_home.h"

namespace vimbry {
namespace {

class ModelModes : public TestHome {
 protected:
  base::ProcessResult vimbry(std::vector<std::string> flags, std::string input, base::Json script) {
    return runBinary({.flags = std::move(flags),
                      .input = std::move(input),
                      .environment = {{"KELBRIN_FM_SCRIPT", writeScript(root, std::move(script))}}});
  }
  std::vector<base::Json> requests() { return recordedRequests(root); }
};

struct UnavailableCase {
  const char* name;
  std::vector<std::string> flags;
  const char* availability;  // nullptr: no model configured at all
  int status;
  const char* err;
};

class Availability : public ModelModes, public ::testing::WithParamInterface<UnavailableCase> {};

TEST_P(Availability, ModelCheckComesFirst) {
  const UnavailableCase& c = GetParam();
  base::ProcessResult r =
      c.availability ? vimbry(c.flags, "a prompt", {{"availability", c.availability}})
                     : runBinary({.flags = c.flags, .input = "a prompt"});
  EXPECT_EQ(r.exit_code, c.status);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.out, "");
}

constexpr const char* kNotEnabled =
    "Apple Intelligence is not available: unavailable(appleIntelligenceNotEnabled)\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, Availability,
    ::testing::Values(
        UnavailableCase{"Available", {"--available"}, "available", 0, ""},
        UnavailableCase{"NotEnabled", {"--available"}, "appleIntelligenceNotEnabled", 2, kNotEnabled},
        UnavailableCase{"NoModelConfigured", {"--available"}, nullptr, 2,
                        "Apple Intelligence is not available: unavailable(deviceNotEligible)\n"},
        UnavailableCase{"ModelNotReady", {"--available"}, "modelNotReady", 2,
                        "Apple Intelligence is not available: unavailable(modelNotReady)\n"},
        UnavailableCase{"Serve", {"--serve"}, "appleIntelligenceNotEnabled", 2, kNotEnabled},
        UnavailableCase{"OneOffPrompt", {}, "appleIntelligenceNotEnabled", 2, kNotEnabled},
        UnavailableCase{"StreamedPrompt", {"--stream"}, "appleIntelligenceNotEnabled", 2, kNotEnabled},
        UnavailableCase{"StreamedChat", {"--chat", "--stream", "--disclaimed"},
                        "appleIntelligenceNotEnabled", 2, kNotEnabled}),
    [](const ::testing::TestParamInfo<UnavailableCase>& info) { return std::string(info.param.name); });

TEST_F(ModelModes, AScriptThatCannotBeReadIsABadRequest) {
  auto r = runBinary({.flags = {"--available"},
                      .environment = {{"KELBRIN_FM_SCRIPT", (root / "missing.json").string()}}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "The model script " + (root / "missing.json").string() + " cannot be read\n");
}

TEST_F(ModelModes, BarePromptIsAnsweredWholeOnAToolLessSession) {
  auto r = vimbry({}, "hi \xff there", {{"turns", {{{"snapshots", {"Hel", "Hello / שלום"}}}}}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Hello / שלום\n");
  auto sent = requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["prompt"], "hi \uFFFD there");
  EXPECT_EQ(sent[0]["model"], "general-permissive");
  EXPECT_EQ(sent[0]["stream"], false);
  EXPECT_EQ(sent[0]["options"], base::Json({{"sampling", "greedy"}}));
  EXPECT_EQ(sent[0]["tools"], base::Json::array());
  EXPECT_EQ(sent[0]["transcript"].size(), 1u);  // no instructions, only the prompt
}

TEST_F(ModelModes, WithoutChatAChatRecordIsItselfThePrompt) {
  std::string chat = R"({"instructions":"","turns":[],"message":"hello"})";
  auto r = vimbry({}, chat, {{"turns", {{{"text", "ok"}}}}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(requests().at(0)["prompt"], chat);
}

TEST_F(ModelModes, StreamedPromptWritesTheWholeReplySoFarForEachSnapshot) {
  auto r = vimbry({"--stream"}, "hi",
                  {{"turns", {{{"snapshots", {"Hel", "Hello", "Hello / שלום"}}}}}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "\"Hel\"\n\"Hello\"\n\"Hello \\/ שלום\"\n");
  EXPECT_EQ(requests().at(0)["stream"], true);
}

struct PromptFailureCase {
  const char* name;
  std::vector<std::string> flags;
  base::Json turn;
  const char* out;
  const char* err;
};

class Failures : public ModelModes, public ::testing::WithParamInterface<PromptFailureCase> {};

TEST_P(Failures, AFailedPromptTellsTheErrorByItsCaseWithStatus1) {
  const PromptFailureCase& c = GetParam();
  auto r = vimbry(c.flags, "hi", {{"turns", {c.turn}}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Failures,
    ::testing::Values(
        PromptFailureCase{"WindowOverflow",
                    {},
                    {{"error", "exceededContextWindowSize"}, {"message", "Content contains 5000 tokens"}},
                    "",
                    "exceededContextWindowSize(debugDescription: \"Content contains 5000 tokens\")\n"},
        PromptFailureCase{"RefusalAfterTwoSnapshots",
                    {"--stream"},
                    {{"snapshots", {"I", "I can"}}, {"error", "refusal"}},
                    "\"I\"\n\"I can\"\n",
                    "refusal\n"},
        PromptFailureCase{"ToolCallOnAToolLessSession",
                    {},
                    {{"toolCalls", {{{"name", "echo"}, {"arguments", base::Json::object()}}}}},
                    "",
                    "toolCallError(echo): no tool of that name is offered\n"}),
    [](const ::testing::TestParamInfo<PromptFailureCase>& info) { return std::string(info.param.name); });

TEST_F(ModelModes, TheReplysTranscriptGoesToTheDebugLog) {
  auto log = root / "debug.log";
  base::files::write_atomic(log, "");
  auto r = runBinary(
      {.input = "hi",
       .environment = {{"KELBRIN_DEBUG", log.string()},
                       {"KELBRIN_FM_SCRIPT",
                        writeScript(root, {{"turns", {{{"text", "Hello"},
                                                       {"assetIDs", {"com.apple.fm.language.instruct_3b.base?variant=v7"}}}}}})}}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string logged = base::files::read(log).value_or("");
  EXPECT_NE(logged.find(" vimbry transcript:\nPrompt:\n  hi\nmodel:\n  instruct_3b.base  (v7)\n"
                        "  variant base\n"
                        "  context window 4096 tokens, guardrails permissiveContentTransformations\n"
                        "  Version 27.0 (Build 27A1)\n\n"),
            std::string::npos)
      << logged;
}

TEST_F(ModelModes, PromptServerAnswersLineAfterLineOnFreshSessions) {
  base::Json script = {
      {"turns",
       {{{"match", {{"prompt", "hi"}}}, {"snapshots", {"H", "Hi"}}},
        {{"match", {{"prompt", "quiet"}}}},
        {{"match", {{"prompt", "busy"}}}, {"error", "rateLimited"}},
        {{"match", {{"prompt", "again"}}}, {"text", "Again"}}}}};
  auto r = vimbry({"--serve"}, "hello\n\"hi\"\n[\"hi\"]\n\"quiet\"\n\"busy\"\n\"again\"", script);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"error\":\"Bad --serve line\"}\n"
            "{\"text\":\"H\"}\n{\"text\":\"Hi\"}\n{\"done\":\"Hi\"}\n"
            "{\"error\":\"Bad --serve line\"}\n"
            "{\"done\":\"\"}\n"
            "{\"error\":\"rateLimited\"}\n"
            "{\"text\":\"Again\"}\n{\"done\":\"Again\"}\n");
  auto sent = requests();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0], base::Json({{"prewarm", "general-permissive"}}));
  for (std::size_t i = 1; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i]["transcript"].size(), 1u) << "a prompt saw an earlier one";
    EXPECT_EQ(sent[i]["stream"], true);
    EXPECT_EQ(sent[i]["options"], base::Json({{"sampling", "greedy"}}));
  }
}

TEST_F(ModelModes, StreamedChatPrewarmsBeforeItReadsAMessage) {
  vimbry({"--chat", "--stream", "--disclaimed"}, "", base::Json::object());
  auto sent = requests();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], base::Json({{"prewarm", "general-permissive"}}));
}

}  // namespace
}  // namespace vimbry
