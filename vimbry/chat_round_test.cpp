#include "build_paths.h"
#include "vimbry/chat_round.h"

#include <gtest/gtest.h>

#include "vimbry/test_binary.h"
#include "vimbry/test_home.h"

namespace vimbry {
namespace {

// The chat round of the real entry, on a scripted model, with the main program's side played
// by the test: its request on standard input, its debug log in a file of the test's home.
class ChatRound : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    base::files::write_atomic(root / "debug.log", "");
  }

  base::ProcessResult chat(const base::Json& request, base::Json script,
                           std::vector<std::string> flags = {"--chat", "--disclaimed"}) {
    return runScripted(root, std::move(flags), base::dump(request, {.compact = true, .ensure_ascii = false}),
                       std::move(script));
  }

  static base::Json request(std::string typedWords, base::Json turns = base::Json::array()) {
    return {{"instructions", "Be brief."},
            {"turns", std::move(turns)},
            {"message", "My message: " + typedWords + "\n\n(Now: Monday 9:00)"}};
  }

  static base::Json answers(std::string text) {
    return {{"turns", base::Json::array({{{"text", std::move(text)}}})}};
  }
};

TEST_F(ChatRound, WithoutTheChatFlagTheRequestIsABarePrompt) {
  base::Json r = request("what is the weather");
  auto run = chat(r, answers("Plain."), {});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "Plain.\n");
  auto requests = modelRequests(root);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["prompt"], base::dump(r, {.compact = true, .ensure_ascii = false}));
  EXPECT_TRUE(requests[0]["tools"].empty());
  EXPECT_EQ(debugText().find("tools offered"), std::string::npos);
}

TEST_F(ChatRound, KeywordToolsConversationAndPromptReachTheModel) {
  base::Json turns = base::Json::array({base::Json::array({"what's up", "Not much."}),
                                        base::Json::array({"and the weather?", "Sunny."})});
  auto run = chat(request("thanks!", turns), answers("You're welcome."));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "You're welcome.\n");
  // Small talk whose previous question named the weather still gets the weather tools.
  EXPECT_NE(debugText().find(R"(tools offered: ["searchWeb", "readWikipedia", "getWeather"])"),
            std::string::npos)
      << debugText();
  auto requests = modelRequests(root);
  ASSERT_EQ(requests.size(), 1u);
  const base::Json& m = requests[0];
  EXPECT_EQ(m["model"], "general-permissive");
  EXPECT_EQ(m["prompt"], "My message: thanks!\n\n(Now: Monday 9:00)");
  std::vector<std::string> kinds;
  for (const auto& e : m["transcript"]) kinds.push_back(e["kind"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"instructions", "prompt", "response", "prompt", "response", "prompt"}));
  EXPECT_EQ(m["transcript"][0]["text"], "Be brief.");
  EXPECT_EQ(m["transcript"][0]["tools"], base::Json({"searchWeb", "readWikipedia", "getWeather"}));
  EXPECT_EQ(m["transcript"][3]["text"], "and the weather?");
}

TEST_F(ChatRound, SmallTalkWithoutKeywordsIsAnsweredWithoutToolsOrAGeneration) {
  auto run = chat(request("hi 👋"), answers("Hello!"));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(debugText().find("tools offered: []"), std::string::npos);
  ASSERT_EQ(modelRequests(root).size(), 1u);  // no tool-choice generation
}

TEST_F(ChatRound, WithoutKeywordsTheGeneratedNeedsChooseEachToolOnce) {
  base::Json script = {{"turns",
                        {{{"match", {{"schema", "Needs"}}}, {"content", {{"needs", {"web", "contacts", "web"}}}}},
                         {{"text", "Done."}}}}};
  auto run = chat(request("who is Ada Lovelace", base::Json::array({base::Json::array()})), script);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(debugText().find(R"(tools offered: ["searchWeb", "readWikipedia", "findContact"])"),
            std::string::npos)
      << debugText();
  auto requests = modelRequests(root);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0]["prompt"], "who is Ada Lovelace\n");  // the last turn was empty
  EXPECT_EQ(requests[0]["model"], "default");
}

TEST_F(ChatRound, RemoteToolsFollowTheLocalOnesAndOnlyExactWebReplacesTheWebTools) {
  base::Json r = request("what is the weather");
  r["remote"] = {{{"name", "search"}, {"description", "Searches"}, {"parameters", "{}"}, {"replaces", "Web"}},
                 {{"name", "bad"}, {"description", "Collides"},
                  {"parameters", R"({"type":"object","properties":{"a":{"type":"object","properties":{"b":{"enum":["x"]}}},"a_b":{"enum":["y"]}}})"},
                  {"replaces", "web"}},
                 {{"name", "notes"}, {"description", "Notes"}, {"parameters", "not json"}, {"replaces", nullptr}}};
  auto run = chat(r, answers("Ok."));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::string log = debugText();
  EXPECT_NE(log.find("MCP tool bad left out: "), std::string::npos) << log;
  // The remote tool that could not be built still takes the web tools away.
  EXPECT_NE(log.find(R"(tools offered: ["getWeather", "search", "notes"])"), std::string::npos) << log;
}

TEST_F(ChatRound, ARemoteCallWritesItsRequestLineAndAnEndedInputAnswersForIt) {
  base::Json r = request("look it up");
  r["remote"] = {{{"name", "tracker__find"}, {"description", "Finds issues"},
                  {"parameters", R"({"type":"object","properties":{"q":{"type":"string"}},"required":["q"]})"}}};
  base::Json script = {{"turns",
                        {{{"match", {{"schema", "Needs"}}}, {"content", {{"needs", {"none"}}}}},
                         {{"toolCalls", {{{"name", "tracker__find"}, {"arguments", {{"q", "crash ü"}}}}}}},
                         {{"text", "Nothing came back."}}}}};
  auto run = chat(r, script);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out,
            "{\"remote\":{\"name\":\"tracker__find\",\"arguments\":\"{\\\"q\\\":\\\"crash ü\\\"}\"}}\n"
            "Nothing came back.\n");
  auto requests = modelRequests(root);
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2]["transcript"].back()["text"], "Failed: Orvessa didn't answer");
}

TEST_F(ChatRound, APictureBeforeMacOS27EndsWithStatus2AfterTheToolChoice) {
  base::Json r = request("show me a picture of this");
  r["image"] = (root / "p.png").string();
  base::Json script = answers("unused");
  script["os"] = "26.4";
  auto run = chat(r, script);
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Apple's model reads pictures from macOS 27 on\n");
  EXPECT_NE(debugText().find(R"(tools offered: ["searchWeb", "readWikipedia"])"), std::string::npos)
      << debugText();
}

TEST_F(ChatRound, APictureIsAttachedWithItsNote) {
  base::Json r = request("what is in the picture? Answer in Hebrew.");
  r["image"] = (root / "p.png").string();
  auto run = chat(r, answers("חתול."));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  auto requests = modelRequests(root);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["image"], (root / "p.png").string());
  EXPECT_NE(debugText().find(R"(tools offered: ["searchWeb", "readWikipedia", "recognizeText"])"), std::string::npos) << debugText();
  std::string prompt = requests[0]["prompt"];
  EXPECT_TRUE(prompt.ends_with("\n(התמונה של המשתמש מצורפת: הסתכל עליה, אל תחפש תמונה.)")) << prompt;
}

TEST_F(ChatRound, ARequestThatDoesNotDecodeFailsWithStatus1) {
  for (const char* bad : {R"({"instructions":"","turns":[],"message":null})",
                          R"({"instructions":"","turns":[[1]],"message":"m"})",
                          R"({"instructions":"","turns":[],"message":"m","remote":[{"name":"x"}]})",
                          "not json"}) {
    auto run = runBinary({.binary = VIMBRY_TEST_TOOLS_BINARY,
                          .flags = {"--chat", "--disclaimed"},
                          .input = bad,
                          .environment = {{"KELBRIN_FM_SCRIPT", writeScript(root, answers("x"))}}});
    EXPECT_EQ(run.exit_code, 1) << bad;
    EXPECT_EQ(run.out, "") << bad;
    EXPECT_TRUE(run.err.starts_with("The data couldn\u2019t be read")) << run.err;
  }
}

// A token is a byte here: the window holds the instructions (9), the prompt (34) and three
// turns of 44 bytes, with the 1000 tokens of room.
TEST_F(ChatRound, ALongConversationKeepsOnlyItsNewestTurnsThatFit) {
  base::Json turns = base::Json::array();
  for (int i = 0; i < 10; ++i) {
    std::string n = std::to_string(i);
    turns.push_back(base::Json::array({"row " + n + ": lorem ipsum", "row " + n + ": dolor sit amet cons"}));
  }
  turns[8] = base::Json::array({"row 8: one text only"});
  base::Json script = answers("Fitted.");
  script["contextSize"] = 1000 + 9 + 34 + 3 * 44;
  script["tokens"] = {{"bytesPerToken", 1}};
  auto run = chat(request("hi", turns), script);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  auto requests = modelRequests(root);
  ASSERT_EQ(requests.size(), 1u);
  std::vector<std::string> prompts;
  for (const auto& e : requests[0]["transcript"]) {
    if (e["kind"] == "prompt") prompts.push_back(e["text"]);
  }
  EXPECT_EQ(prompts, (std::vector<std::string>{"row 6: lorem ipsum", "row 7: lorem ipsum", "row 9: lorem ipsum",
                                                "My message: hi\n\n(Now: Monday 9:00)"}));
  EXPECT_NE(debugText().find("6 oldest turns dropped to fit the on-device window"), std::string::npos)
      << debugText();
}

TEST_F(ChatRound, CountsComeInOrderAndAFailedCountIsNothing) {
  base::Json turns = base::Json::array({base::Json::array({"row 1: lorem ipsum", "row 1: dolor sit amet"})});
  base::Json script = answers("Kept.");
  script["contextSize"] = 1000 + 40;  // the prompt alone takes 34
  script["tokens"] = {{"bytesPerToken", 1}, {"fail", {"entries"}}};
  auto run = chat(request("hi", turns), script);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::string> counts;
  for (const auto& r : recordedRequests(root)) {
    if (r.contains("tokenCount")) counts.push_back(r["tokenCount"]);
  }
  EXPECT_EQ(counts, (std::vector<std::string>{"entries", "tools", "prompt"}));
  EXPECT_EQ(modelRequests(root)[0]["transcript"].size(), 4u);  // the turn was kept
}

TEST_F(ChatRound, BeforeMacOS26_4NothingIsCountedOrDropped) {
  base::Json turns = base::Json::array({base::Json::array({"a long question here", "a long answer here"})});
  base::Json script = answers("Whole.");
  script["os"] = "26.0";
  script["contextSize"] = 10;
  auto run = chat(request("hi", turns), script);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  for (const auto& r : recordedRequests(root)) EXPECT_FALSE(r.contains("tokenCount")) << r;
  EXPECT_EQ(modelRequests(root)[0]["transcript"].size(), 4u);
  EXPECT_EQ(debugText().find("oldest turns dropped"), std::string::npos);
}

}  // namespace
}  // namespace vimbry
