// doOnMac with the scripted model writing the scripts, the simulated Mac's compiler checking
// them and a fake osascript running them.
#include "vimbry/tools/places/do_on_mac.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/files.h"
#include "base/json.h"
#include "base/text.h"
#include "platform/model/fm_scripted.h"
#include "platform/model/foundation_models_backend.h"
#include "testing/fake_programs.h"
#include "vimbry/state.h"
#include "vimbry/test_binary.h"
#include "vimbry/test_home.h"
#include "vimbry/test_pipes.h"

namespace vimbry::places {
namespace {

namespace fm = platform::fm;

constexpr const char* cannotCompile = "Expected end of line but found identifier.";

class DoOnMacTest : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    fetched = false;
    inHebrew = false;
    arguments({"--chat", "--stream"});
  }
  void TearDown() override {
    fm::setBackend(nullptr);
    fetched = false;
    inHebrew = false;
    TestHome::TearDown();
  }

  // The model's replies, in order.
  void model(const std::vector<base::Json>& turns) {
    fm::setBackend(std::make_shared<fm::ScriptedBackend>(
        base::Json{{"record", (root / "requests.jsonl").string()}, {"turns", turns}}));
  }
  // Sources holding the text do not compile.
  void failing(const std::vector<std::string>& texts) {
    base::Json rules = base::Json::array();
    for (const auto& text : texts) {
      rules.push_back({{"contains", text}, {"error", {{"NSAppleScriptErrorMessage", cannotCompile}}}});
    }
    base::files::write_atomic(root / "sim" / "applescript.json", base::dump(base::Json{{"compile", rules}}));
  }
  void osascriptAnswers(const std::string& out, int status = 0, const std::string& err = "") {
    fakes().add("/usr/bin/osascript", {{.out = out, .err = err, .status = status}});
  }
  std::string doing(const std::string& task) {
    return makeDoOnMac()->call(fm::GeneratedContent(base::Json{{"task", task}}));
  }
  std::vector<std::string> linesWritten() { return base::text::split(base::text::strip(pipes.written()), "\n"); }

  ::testing::FakePrograms& fakes() {
    if (!fakes_) fakes_.emplace(root / "sim", root / "fakes");
    return *fakes_;
  }
  std::optional<::testing::FakePrograms> fakes_;
  LinePipes pipes;
};

TEST_F(DoOnMacTest, AfterOutsideContentItRefusesBeforeAnyModelWork) {
  fetched = true;
  model({});
  osascriptAnswers("");
  EXPECT_EQ(doing("turn on dark mode"),
            "Not done, on purpose: no script runs after reading the web. Ask for it in a message of its own.");
  EXPECT_EQ(linesWritten(), (std::vector<std::string>{R"({"status":"Writing a script…"})"}));
  EXPECT_TRUE(recordedRequests(root).empty());
  EXPECT_TRUE(fakes().runs().empty());
}

TEST_F(DoOnMacTest, AScriptThatCompilesIsShownAskedForAndRun) {
  model({{{"text", "```applescript\nset volume output volume 30\n```"}}});
  osascriptAnswers("");
  pipes.give("yes\n");
  EXPECT_EQ(doing("Set the volume to 30%"), "Done.");

  auto requests = modelRequests(root);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["model"], "default");
  EXPECT_TRUE(requests[0]["tools"].empty());
  EXPECT_EQ(requests[0]["prompt"], "Set the volume to 30%");
  EXPECT_EQ(requests[0]["options"], fm::GenerationOptions{}.toJson());
  EXPECT_EQ(requests[0]["transcript"][0]["text"], std::string(doOnMacInstructions));

  auto lines = linesWritten();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(base::parse_json(lines[1]),
            (base::Json{{"confirm",
                         {{"title", "Orvessa: run this?"},
                          {"details", "Set the volume to 30%\n\nset volume output volume 30"},
                          {"button", "Run"}}}}));
  ASSERT_EQ(fakes().runs().size(), 1u);
  EXPECT_EQ(fakes().runs()[0].argv, (std::vector<std::string>{"-e", "set volume output volume 30"}));
  EXPECT_TRUE(acted);
}

TEST_F(DoOnMacTest, ACapitalTagStaysAndIsWrittenAgainInTheSameSessionAtTemperatureOne) {
  failing({"AppleScript"});
  model({{{"text", "```AppleScript\nbeep\n```"}}, {{"text", "```\nbeep 2\n```"}}});
  osascriptAnswers("");
  pipes.give("yes\n");
  EXPECT_EQ(doing("Beep twice"), "Done.");

  auto requests = modelRequests(root);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1]["prompt"], std::string("That does not compile: ") + cannotCompile + ". Write it again.");
  fm::GenerationOptions warmer;
  warmer.temperature = 1.0;
  EXPECT_EQ(requests[1]["options"], warmer.toJson());
  // The rewrite sees the first script: one transcript of instructions, task, reply, rewrite.
  const base::Json& transcript = requests[1]["transcript"];
  ASSERT_EQ(transcript.size(), 4u);
  EXPECT_EQ(transcript[1]["text"], "Beep twice");
  EXPECT_EQ(transcript[2]["text"], "```AppleScript\nbeep\n```");
  EXPECT_EQ(fakes().runs()[0].argv, (std::vector<std::string>{"-e", "beep 2"}));
}

TEST_F(DoOnMacTest, ThreeScriptsThatDoNotCompileAreGivenUpWithoutAsking) {
  failing({"beep"});
  model({{{"text", "beep 1"}}, {{"text", "beep 2"}}, {{"text", "```applescript\nbeep 3\n```"}}, {{"text", "beep 4"}}});
  osascriptAnswers("");
  EXPECT_EQ(doing("Beep"), std::string("Could not write a working script (") + cannotCompile + "):\nbeep 3");
  EXPECT_EQ(modelRequests(root).size(), 3u);
  EXPECT_EQ(linesWritten().size(), 1u) << "only the status line";
  EXPECT_TRUE(fakes().runs().empty());
}

struct RunCase {
  const char* name;
  const char* answer;  // the confirmation's answer line
  testing::ProgramAnswer osascript;
  const char* result;
  std::size_t runs;
};

class DoOnMacRuns : public DoOnMacTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(DoOnMacRuns, TheUsersAnswerAndTheScriptsOutcome) {
  const RunCase& c = GetParam();
  model({{{"text", "get volume settings"}}});
  fakes().add("/usr/bin/osascript", {c.osascript});
  pipes.give(std::string(c.answer) + "\n");
  EXPECT_EQ(doing("How loud is it"), c.result);
  EXPECT_EQ(fakes().runs().size(), c.runs);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DoOnMacRuns,
    ::testing::Values(
        RunCase{"Refused", "no", {}, "Not done: the user did not let it run.", 0},
        RunCase{"ReturnedAValue", "yes", {.out = "output volume:30\n"}, "Done. It returned: output volume:30", 1},
        RunCase{"Failed", "yes", {.err = "0:19: execution error: Not allowed. (-1743)\n", .status = 1},
                "The script failed: 0:19: execution error: Not allowed. (-1743)", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DoOnMacTest, AModelErrorFails) {
  model({{{"error", "guardrailViolation"}, {"message", "unsafe"}}});
  osascriptAnswers("");
  std::string result = doing("Empty the trash");
  EXPECT_EQ(result.rfind("Failed: guardrailViolation", 0), 0u) << result;
  EXPECT_TRUE(fakes().runs().empty());

  model({{{"text", "beep"}}, {{"error", "rateLimited"}}});
  failing({"beep"});
  result = doing("Beep");
  EXPECT_EQ(result.rfind("Failed: rateLimited", 0), 0u) << "a failing rewrite fails too: " << result;
}

TEST_F(DoOnMacTest, TheCompilersAnswers) {
  base::files::write_atomic(root / "sim" / "applescript.json", R"({"compile": [
      {"contains": "garbage", "noScript": true},
      {"contains": "quiet", "error": {"NSAppleScriptErrorNumber": -2741}},
      {"contains": "odd", "error": {"NSAppleScriptErrorMessage": 12}},
      {"contains": "tell", "error": {"NSAppleScriptErrorMessage": "Expected \"end\"."}}]})");
  EXPECT_EQ(compileError("garbage in"), "not a script");
  EXPECT_EQ(compileError("quiet please"), "does not compile");
  EXPECT_EQ(compileError("odd one"), "does not compile");
  EXPECT_EQ(compileError("tell application \"Music\""), "Expected \"end\".");
  EXPECT_EQ(compileError("beep"), std::nullopt);
  EXPECT_EQ(compileError("```\nbeep"), "Expected expression but found unknown token.");
}

TEST(DoOnMacScripts, FencesComeOutAsWritten) {
  EXPECT_EQ(scriptIn("```applescript\nbeep\n```\n"), "beep");
  EXPECT_EQ(scriptIn("  ```\nbeep\n```"), "beep");
  EXPECT_EQ(scriptIn("```AppleScript\nbeep\n```"), "AppleScript\nbeep");
  EXPECT_EQ(scriptIn("\t say \"hi\" \n"), "say \"hi\"");
}

TEST(DoOnMacScripts, TheInstructionsAreEighteenLines) {
  std::string_view text = doOnMacInstructions;
  auto lines = base::text::split(text, "\n");
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_NE(text.back(), '\n');
  EXPECT_EQ(lines[0], "You write AppleScript for macOS. Reply with the script only: no explanation, no Markdown.");
  EXPECT_EQ(lines[12].rfind("    set m to make new outgoing message", 0), 0u);
  EXPECT_EQ(lines[13], "    tell m to make new to recipient with properties {address:\"dana@example.com\"}");
  EXPECT_EQ(lines[17], "Quit Spotify: tell application \"Spotify\" to quit");
}

}  // namespace
}  // namespace vimbry::places
