#include "build_paths.h"
#include "vimbry/fallbacks.h"

#include <gtest/gtest.h>

#include "vimbry/state.h"
#include "vimbry/test_binary.h"
#include "vimbry/test_fm_server.h"
#include "vimbry/test_home.h"

namespace vimbry {
namespace {

constexpr const char* tooLongEnglish =
    "This is too long for Apple's on-device model, and Private Cloud Compute isn't available to this "
    "build. Try a shorter message or a new chat.";

// One step of the ladder in a one-shot chat run of the real entry: the model's script, whether
// the local server is up and how it answers, and what the run ends with.
struct LadderCase {
  const char* name;
  base::Json modelTurns;
  int contextSize = 4096;
  bool serverUp = true;
  int chatStatus = 200;
  std::size_t deviceRuns = 1;  // on-device answers asked of the model
  int healthChecks = 2;        // the look-up and the check before the completion
  std::string out{};
  int exitCode = 0;
  std::string err{};  // the start of standard error
};

class Ladder : public FmServerHome, public ::testing::WithParamInterface<LadderCase> {};

base::Json error(const char* errorCase) { return {{"error", errorCase}, {"message", "from the test"}}; }
base::Json textTurn(const char* answer) { return {{"text", answer}}; }

TEST_P(Ladder, EndsAsTheLadderSays) {
  const LadderCase& c = GetParam();
  if (!c.serverUp) server->setHealth(200, FakeFmServer::notReady);
  server->setChat(c.chatStatus);
  base::Json request = {{"instructions", ""},
                        {"turns", base::Json::array()},
                        {"message", "My message: what's the weather\n\n(Now: Monday 9:00)"}};
  base::Json script = {{"contextSize", c.contextSize}, {"turns", c.modelTurns}};
  auto run = runScripted(root, {"--chat", "--disclaimed"}, base::dump(request), script);
  EXPECT_EQ(run.exit_code, c.exitCode) << run.err;
  EXPECT_EQ(run.out, c.out);
  EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
  EXPECT_EQ(modelRequests(root).size(), c.deviceRuns);
  EXPECT_EQ(server->healthChecks, c.healthChecks);
  // Without a server the user was asked (and the simulated alert goes unanswered).
  bool asked = base::files::exists(root / "sim" / "user_notifications.jsonl");
  EXPECT_EQ(asked, !c.serverUp && c.healthChecks > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Ladder,
    ::testing::Values(
        LadderCase{.name = "AnsweredOnDeviceNeverProbes", .modelTurns = base::Json::array({textTurn("Sunny.")}),
                   .healthChecks = 0, .out = "Sunny.\n"},
        LadderCase{.name = "OverflowWithoutTurnsGoesStraightToTheCloud",
                   .modelTurns = base::Json::array({error("exceededContextWindowSize")}),
                   .out = "Hello from the cloud\n"},
        LadderCase{.name = "OverflowWithoutRouteTellsTheOverflow",
                   .modelTurns = base::Json::array({error("exceededContextWindowSize")}), .serverUp = false,
                   .healthChecks = 1, .exitCode = 1, .err = "exceededContextWindowSize"},
        LadderCase{.name = "NoRoomToGenerateCountsAsOverflow",
                   .modelTurns = base::Json::array(
                       {{{"error", "decodingFailure"}, {"message", "leaves no room to generate"}}}),
                   .out = "Hello from the cloud\n"},
        LadderCase{.name = "GuardrailGoesToTheCloud", .modelTurns = base::Json::array({error("guardrailViolation")}),
                   .out = "Hello from the cloud\n"},
        LadderCase{.name = "GuardrailWithoutRouteIsToldUnchanged",
                   .modelTurns = base::Json::array({error("guardrailViolation")}), .serverUp = false, .healthChecks = 1,
                   .exitCode = 1, .err = "guardrailViolation"},
        LadderCase{.name = "UnansweredWhoseCloudFailsIsToldAsItWas",
                   .modelTurns = base::Json::array({error("rateLimited")}), .chatStatus = 500, .exitCode = 1,
                   .err = "rateLimited"},
        LadderCase{.name = "OtherErrorsAreNeverRetried", .modelTurns = base::Json::array({error("decodingFailure")}),
                   .healthChecks = 0, .exitCode = 1, .err = "decodingFailure"},
        LadderCase{.name = "PromptAloneTooLongGoesToTheCloudUnasked", .modelTurns = base::Json::array(),
                   .contextSize = 100, .deviceRuns = 0, .out = "Hello from the cloud\n"},
        LadderCase{.name = "PromptAloneTooLongWithoutRouteRunsOnDevice",
                   .modelTurns = base::Json::array({textTurn("Squeezed.")}), .contextSize = 100, .serverUp = false,
                   .healthChecks = 1, .out = "Squeezed.\n"},
        LadderCase{.name = "PromptAloneTooLongWhoseCloudFailsIsTooLong", .modelTurns = base::Json::array(),
                   .contextSize = 100, .chatStatus = 500, .deviceRuns = 0, .exitCode = 1, .err = tooLongEnglish}),
    [](const auto& info) { return std::string(info.param.name); });

// A retry that fails in another way than an overflow tells its own error, without the cloud.
TEST_F(Ladder, RetryFailingOtherwiseIsToldWithoutTheCloud) {
  base::Json request = {{"instructions", ""},
                        {"turns", base::Json::array({base::Json::array({"earlier", "Reply."})})},
                        {"message", "My message: what's the weather\n\n(Now: Monday 9:00)"}};
  base::Json script = {{"turns", {error("exceededContextWindowSize"), error("refusal")}}};
  auto run = runBinary({.binary = VIMBRY_TEST_TOOLS_BINARY,
                        .flags = {"--chat", "--disclaimed"},
                        .input = base::dump(request),
                        .environment = {{"KELBRIN_FM_SCRIPT", writeScript(root, script)}}});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.err.starts_with("refusal")) << run.err;
  EXPECT_EQ(server->healthChecks, 0);
}

// The framework's own Private Cloud Compute model, for a program signed with its entitlement.
class FrameworkRoute : public Ladder {
 protected:
  void SetUp() override {
    Ladder::SetUp();
    base::files::write_atomic(root / "sim" / "entitlements.json",
                              R"({"com.apple.developer.private-cloud-compute": true})");
  }
  base::ProcessResult chat(std::vector<std::string> flags, const std::string& input, base::Json script) {
    script["pccAvailability"] = "available";
    return runScripted(root, std::move(flags), input, std::move(script));
  }
  static std::string request(const std::string& typedWords) {
    base::Json r = {{"instructions", "Be brief."},
                    {"turns", base::Json::array({base::Json::array({"earlier", "Reply."})})},
                    {"message", "My message: " + typedWords + "\n\n(Now: Monday 9:00)"}};
    return base::dump(r, {.compact = true, .ensure_ascii = false});
  }
  static base::Json onPcc(base::Json turn) {
    turn["match"] = {{"model", "pcc"}};
    return turn;
  }
};

TEST_F(FrameworkRoute, AnswersWithTheWholeConversationWithoutTheServer) {
  auto run = chat({"--chat", "--disclaimed"}, request("what's the weather"),
                  {{"turns", {error("refusal"), onPcc(textTurn("From the framework."))}}});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "From the framework.\n");
  EXPECT_EQ(server->healthChecks, 0);
  auto requests = recordedRequests(root);
  ASSERT_FALSE(requests.empty());
  const base::Json& last = requests.back();
  EXPECT_EQ(last["model"], "pcc");
  std::vector<std::string> kinds;
  for (const auto& e : last["transcript"]) kinds.push_back(e["kind"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"instructions", "prompt", "response", "prompt"}));
  EXPECT_NE(debugText().find("Private Cloud Compute: framework (entitled: true)"), std::string::npos);
  EXPECT_NE(debugText().find("session on PrivateCloudComputeLanguageModel, 3 entries"), std::string::npos);
}

TEST_F(FrameworkRoute, FailureTellsTheDevicesErrorUnlessTheUserAllowedAnAction) {
  auto run = chat({"--chat", "--stream", "--disclaimed"},
                  request("remind me to call mom") + "\nyes\n" + request("remind me again") + "\n",
                  {{"turns",
                    {error("refusal"),
                     onPcc({{"toolCalls", {{{"name", "reminders"}, {"arguments", base::Json::object()}}}}}),
                     onPcc(error("rateLimited")), error("guardrailViolation"), onPcc(error("rateLimited"))}}});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  auto lines = base::text::split(run.out, "\n");
  std::vector<std::string> errors;
  for (const auto& line : lines) {
    if (line.starts_with("{\"error\"")) errors.push_back(base::parse_json(line)["error"]);
  }
  ASSERT_EQ(errors.size(), 2u) << run.out;
  EXPECT_EQ(errors[0], "rateLimited(debugDescription: \"from the test\")");  // its own, after the action
  EXPECT_EQ(errors[1], "guardrailViolation(debugDescription: \"from the test\")");
  EXPECT_NE(debugText().find("Private Cloud Compute failed: rateLimited"), std::string::npos);
}

TEST_F(FrameworkRoute, NeedsTheSystemOfItsModel) {
  auto run = chat({"--chat", "--disclaimed"}, request("what's the weather"),
                  {{"os", "26.4"}, {"turns", {error("refusal")}}});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "Hello from the cloud\n");
  EXPECT_NE(debugText().find("Private Cloud Compute: fm (entitled: true)"), std::string::npos);
}

TEST(Fallbacks, TooLongFollowsTheLanguageWhenRead) {
  TooLong error;
  inHebrew = true;
  EXPECT_STREQ(error.what(),
               "זה ארוך מדי למודל של אפל במכשיר, ו-Private Cloud Compute לא זמין בגרסה הזו. נסה הודעה קצרה יותר או "
               "צ'אט חדש.");
  inHebrew = false;
  EXPECT_STREQ(error.what(), tooLongEnglish);
}

TEST(Fallbacks, OnlyFiveGenerationCasesAreUnanswered) {
  namespace fm = platform::fm;
  for (auto c : {fm::GenerationCase::assetsUnavailable, fm::GenerationCase::guardrailViolation,
                 fm::GenerationCase::unsupportedLanguageOrLocale, fm::GenerationCase::rateLimited,
                 fm::GenerationCase::refusal}) {
    EXPECT_TRUE(unanswered(fm::GenerationError(c, ""))) << fm::caseName(c);
  }
  for (auto c : {fm::GenerationCase::exceededContextWindowSize, fm::GenerationCase::unsupportedGuide,
                 fm::GenerationCase::decodingFailure, fm::GenerationCase::concurrentRequests}) {
    EXPECT_FALSE(unanswered(fm::GenerationError(c, ""))) << fm::caseName(c);
  }
  EXPECT_FALSE(unanswered(std::runtime_error("refusal")));
  EXPECT_TRUE(overflowed(std::runtime_error("the prompt leaves no room to generate")));
  EXPECT_FALSE(overflowed(fm::GenerationError(fm::GenerationCase::refusal, "")));
}

}  // namespace
}  // namespace vimbry
