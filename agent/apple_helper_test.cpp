#include "agent/apple_helper.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "agent/cards.h"
#include "agent/gateway.h"
#include "base/clock.h"
#include "base/files.h"
#include "base/log.h"
#include "base/text.h"
#include "build_paths.h"
#include "core/backend.h"
#include "core/debug_log.h"
#include "core/rewrite_prompts.h"
#include "platform/system/sim_dir.h"
#include "testing/eventually.h"
#include "testing/fake_backend.h"
#include "testing/fixtures/temp_home.h"
#include "testing/model_script.h"

namespace agent {
namespace {

namespace fs = std::filesystem;
using base::Json;
using testing::eventually;

const Json APPLE = {{"vendor", "apple"}};

// The real helper program (its test-tools build) on the scripted on-device model, with the
// process clock a test clock, so that limits and the spare's wait pass without waiting.
class OnDevice : public ::testing::Test {
 protected:
  const bool debug_was_ = core::debug_on();  // the switch is the process's: given back as found
  void SetUp() override {
    clock = std::make_shared<base::TestClock>();
    base::set_clock(clock);
    fake = std::make_shared<testing::FakeBackend>();
    core::set_backend(fake);
    core::set_debug(false);
    _use_vimbry(VIMBRY_TEST_TOOLS_BINARY);
  }
  void TearDown() override {
    _forget_helpers();
    _use_vimbry({});
    core::set_debug(debug_was_);
    core::set_backend(nullptr);
    base::set_clock(nullptr);
  }

  // The model's turns (and other script keys) for every helper started from now on.
  void script(const Json& turns, Json script = Json::object()) { model.play(turns, std::move(script)); }
  std::string recorded() { return model.recorded(); }

  // Waits until n threads wait on the test clock, then moves it on.
  void pass(double seconds, int waiting = 1) {
    ASSERT_TRUE(eventually([&] { return clock->waiters() >= waiting; }));
    clock->advance(seconds);
  }

  static ReviseOptions chat(OnText on_text = [](const std::string&) {}) {
    ReviseOptions o;
    o.prompt = "Be brief.";
    o.turns = std::vector<Turn>{};
    o.on_text = std::move(on_text);
    return o;
  }

  testing::TempHome home;
  testing::ModelScript model{home.path()};
  std::shared_ptr<base::TestClock> clock;
  std::shared_ptr<testing::FakeBackend> fake;
};

bool gone(pid_t pid) {
  std::string stat = base::files::read("/proc/" + std::to_string(pid) + "/stat").value_or("");
  return stat.empty() || stat.find(") Z ") != std::string::npos;
}

// Whether a child process of this test program still runs (not ended, not a zombie).
bool child_running() {
  const std::string parent = std::to_string(::getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string stat = base::files::read(entry.path() / "stat").value_or("");
    const auto closing = stat.rfind(')');
    if (closing == std::string::npos) continue;
    // After the name: " <state> <ppid> ..."
    const auto fields = base::text::split(stat.substr(closing + 2), " ");
    if (fields.size() > 1 && fields[1] == parent && fields[0] != "Z") return true;
  }
  return false;
}

std::string environment_of(pid_t pid) {
  std::string env = base::files::read("/proc/" + std::to_string(pid) + "/environ").value_or("");
  std::replace(env.begin(), env.end(), '\0', '\n');
  return env;
}

// ---- The prompt server

TEST_F(OnDevice, ASecondPromptWhileTheServerAnswersRunsAHelperOfItsOwn) {
  script({{{"match", {{"prompt", "first"}}}, {"snapshots", {"Fir"}}, {"text", "First"}},
          {{"match", {{"prompt", "second"}}}, {"text", "Second"}}});
  std::promise<void> inside;
  std::promise<void> release;
  auto first = std::async(std::launch::async, [&] {
    ReviseOptions o;
    o.prompt = "";
    bool told = false;
    o.on_text = [&](const std::string&) {
      if (std::exchange(told, true)) return;
      inside.set_value();
      release.get_future().wait();
    };
    return revise("first", APPLE, "", o);
  });
  inside.get_future().wait();
  EXPECT_EQ(apple_ask("second"), std::nullopt);
  EXPECT_EQ(revise("second", APPLE, "", {.prompt = ""}), "Second");
  release.set_value();
  EXPECT_EQ(first.get(), "First");
}

TEST_F(OnDevice, AServerThatDiedBetweenPromptsIsReplacedWithoutAnError) {
  script({{{"match", {{"prompt", "one"}}}, {"text", "One"}},
          {{"match", {{"prompt", "two"}}}, {"text", "Two"}}});
  EXPECT_EQ(apple_ask("one"), "One");
  const auto server = detail::_served_pid();
  ASSERT_TRUE(server);
  ::kill(*server, SIGKILL);
  ASSERT_TRUE(eventually([&] { return gone(*server); }));
  EXPECT_EQ(apple_ask("two"), "Two");
  EXPECT_NE(detail::_served_pid(), server);
}

TEST_F(OnDevice, APromptOverItsLimitKillsTheServerAndTheNextStartsANewOne) {
  script({{{"match", {{"prompt", "slow"}}}, {"delay", 3600}, {"text", "Late"}},
          {{"match", {{"prompt", "quick"}}}, {"text", "Quick"}}});
  EXPECT_EQ(apple_ask("quick"), "Quick");
  const auto killed = detail::_served_pid();
  auto slow = std::async(std::launch::async, [] {
    try {
      apple_ask("slow", 30);
      return std::string("answered");
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
  });
  ASSERT_TRUE(eventually([&] { return recorded().find("slow") != std::string::npos; }));
  pass(31);
  EXPECT_EQ(slow.get(), "Command 'vimbry --serve' timed out after 30 seconds");
  EXPECT_EQ(apple_ask("quick"), "Quick");
  EXPECT_NE(detail::_served_pid(), killed);
}

// ---- The spare chat process

TEST_F(OnDevice, TheSpareIsKeptAfterACleanEndAndAnswersTheNextMessage) {
  script({{{"text", "One"}}, {{"text", "Two"}}});
  EXPECT_EQ(revise("hi", APPLE, "", chat()), "One");
  const auto spare = detail::_spare_pid();
  ASSERT_TRUE(spare);
  // A new process would start the script over and say "One" again.
  EXPECT_EQ(revise("thanks", APPLE, "", chat()), "Two");
  EXPECT_EQ(detail::_spare_pid(), spare);
}

TEST_F(OnDevice, ASpareLeftWaitingPastItsTimeIsEndedAndTheNextMessageStartsAnother) {
  script({{{"text", "One"}}, {{"text", "Two"}}});
  EXPECT_EQ(revise("hi", APPLE, "", chat()), "One");
  const auto spare = detail::_spare_pid();
  ASSERT_TRUE(spare);
  pass(SPARE_FOR + 1);
  ASSERT_TRUE(eventually([] { return !detail::_spare_pid(); }));
  EXPECT_TRUE(eventually([&] { return gone(*spare); }));
  EXPECT_EQ(revise("hello", APPLE, "", chat()), "One");
  EXPECT_NE(detail::_spare_pid(), spare);
}

TEST_F(OnDevice, SwitchingTheDebugLogOnReplacesTheSpareWithOneThatLogs) {
  script({{{"text", "One"}}, {{"text", "Two"}}});
  EXPECT_EQ(revise("hi", APPLE, "", chat()), "One");
  const auto quiet = detail::_spare_pid();
  ASSERT_TRUE(quiet);
  EXPECT_EQ(environment_of(*quiet).find("KELBRIN_DEBUG=" + core::DEBUG_PATH().string()),
            std::string::npos);
  core::set_debug(true);
  EXPECT_EQ(revise("thanks", APPLE, "", chat()), "One");
  const auto logging = detail::_spare_pid();
  ASSERT_TRUE(logging);
  EXPECT_NE(logging, quiet);
  EXPECT_NE(environment_of(*logging).find("KELBRIN_DEBUG=" + core::DEBUG_PATH().string() + "\n"),
            std::string::npos);
  EXPECT_NE(environment_of(*logging).find("KELBRIN_MEMORY_DB="), std::string::npos);
}

// ---- The lines of an exchange

TEST_F(OnDevice, ConfirmationsAreAnsweredWithTheChoiceYesOrNo) {
  struct Case {
    const char* tool;
    std::optional<core::ConfirmAnswer> answer;  // none: no callback
    const char* result;
  };
  const Case cases[] = {
      {"pickDay", core::ConfirmAnswer(std::string("Tomorrow")), "Tomorrow"},
      {"act", core::ConfirmAnswer(std::string("always")), "Acted"},
      {"act", core::ConfirmAnswer(true), "Acted"},
      {"act", core::ConfirmAnswer(false), "Not done"},
      {"act", std::nullopt, "Not done"},
  };
  for (const Case& c : cases) {
    ToolRunState state;
    std::vector<core::ConfirmRequest> asked;
    OnConfirm on_confirm;
    if (c.answer) {
      on_confirm = [&](const core::ConfirmRequest& request) {
        asked.push_back(request);
        return *c.answer;
      };
    }
    EXPECT_EQ(_apple_tool(c.tool, Json::object(), "My message: go", {}, on_confirm, state), c.result)
        << c.tool;
    if (c.answer) {
      ASSERT_EQ(asked.size(), 1u) << c.tool;
      if (std::string(c.tool) == "pickDay") {
        EXPECT_EQ(asked[0].choices, (std::vector<std::string>{"Today", "Tomorrow"}));
      } else {
        EXPECT_EQ(asked[0].title, "Act now?");
        EXPECT_EQ(asked[0].button, "Act");
      }
    }
  }
}

TEST_F(OnDevice, AToolRunKeepsWhatWasFetchedAndAddsItsPictures) {
  ToolRunState state;
  state.pictures = {"file:///earlier.png"};
  std::vector<std::string> said;
  Status status = [&](const std::string& words) { said.push_back(words); };
  auto yes = [](const core::ConfirmRequest&) { return core::ConfirmAnswer(true); };
  EXPECT_EQ(_apple_tool("echo", {{"text", "hi"}}, "My message: go", status, yes, state),
            "Echo: hi (My message: go)");
  EXPECT_FALSE(state.fetched);
  EXPECT_EQ(state.pictures, std::vector<std::string>{"file:///earlier.png"})
      << "a run without pictures leaves the list as it was";

  EXPECT_EQ(_apple_tool("act", Json::object(), "My message: go", status, yes, state), "Acted");
  EXPECT_TRUE(state.fetched);
  EXPECT_EQ(state.pictures,
            (std::vector<std::string>{"file:///earlier.png", "file:///tmp/kelbrin-test.png"}));
  EXPECT_EQ(said, std::vector<std::string>{"Acting"});

  EXPECT_EQ(_apple_tool("echo", {{"text", "hi"}}, "My message: go", status, yes, state),
            "Echo: hi (My message: go)");
  EXPECT_TRUE(state.fetched) << "what the message fetched before stays fetched";

  EXPECT_EQ(_apple_tool("noSuchTool", Json::object(), "My message: go", status, yes, state),
            "No tool named noSuchTool.");
}

TEST_F(OnDevice, ARemoteToolThatFailsIsAnsweredWithItsErrorAndTheReplyGoesOn) {
  script({{{"toolCalls", {{{"name", "lookUp"}, {"arguments", {{"query", "x"}}}}}}},
          {{"text", "Done anyway."}}});
  ReviseOptions o = chat();
  o.tools = std::make_shared<ToolList>(std::vector<Json>{
      {{"name", "lookUp"},
       {"description", "Look a thing up in the team's wiki"},
       {"parameters",
        {{"type", "object"},
         {"properties", {{"query", {{"type", "string"}, {"description", "What to find"}}}}},
         {"required", {"query"}}}}}});
  std::vector<Json> asked;
  o.run_tool = [&](const std::string& name, const Json& arguments, const Status&) -> ToolResult {
    asked.push_back({{"name", name}, {"arguments", arguments}});
    throw std::runtime_error("the wiki is down");
  };
  EXPECT_EQ(revise("hey", APPLE, "", o), "Done anyway.");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], Json({{"name", "lookUp"}, {"arguments", {{"query", "x"}}}}));
  EXPECT_NE(recorded().find("Failed: the wiki is down"), std::string::npos);
}

TEST_F(OnDevice, ACardsLineBecomesTheAnswersCardsBlockAndStatusLinesShowBetweenAsterisks) {
  script({{{"toolCalls", {{{"name", "reminders"}, {"arguments", Json::object()}}}}},
          {{"text", "Done."}}});
  std::vector<std::string> shown;
  ReviseOptions o = chat([&](const std::string& so_far) { shown.push_back(so_far); });
  o.on_confirm = [](const core::ConfirmRequest&) { return core::ConfirmAnswer(true); };
  const std::string reply = revise("remind me to water the plants", APPLE, "", o);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0], "*Acting*");
  auto [words, cards] = cards_in(reply);
  EXPECT_TRUE(words.starts_with("Done.")) << reply;
  ASSERT_EQ(cards.size(), 1u) << reply;
  EXPECT_EQ(cards[0].title, "A card");
  EXPECT_NE(reply.find("\n\n```cards\n[{"), std::string::npos) << reply;
}

TEST_F(OnDevice, TheLimitPassingDuringAnOpenConfirmationKillsTheHelperAndANewSpareWaits) {
  script({{{"toolCalls", {{{"name", "reminders"}, {"arguments", Json::object()}}}}},
          {{"text", "Done."}}});
  ReviseOptions o = chat();
  o.timeout = 5;
  o.on_confirm = [&](const core::ConfirmRequest&) {
    pass(6);
    EXPECT_TRUE(eventually([] { return !child_running(); })) << "the helper still runs";
    return core::ConfirmAnswer(true);  // too late: nobody reads it
  };
  try {
    revise("remind me to water the plants", APPLE, "", o);
    ADD_FAILURE() << "the reply went on";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "vimbry exited with -9");
  }
  EXPECT_TRUE(detail::_spare_pid().has_value());
}

TEST_F(OnDevice, AHelperThatEndsMidAnswerFailsTheReplyAndANewSpareWaits) {
  script({{{"snapshots", {"Half a"}}, {"exit", 3}}});
  std::vector<std::string> shown;
  try {
    revise("hi", APPLE, "", chat([&](const std::string& so_far) { shown.push_back(so_far); }));
    ADD_FAILURE() << "the reply went on";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "vimbry exited with 3");
  }
  EXPECT_EQ(shown, std::vector<std::string>{"Half a"});
  EXPECT_TRUE(detail::_spare_pid().has_value());
}

TEST_F(OnDevice, AnErrorLineBeforeTheEndIsRaisedAndTheSpareIsKept) {
  script({{{"error", "refusal"}, {"message", "It will not"}}});
  _spare_chat();
  const auto spare = detail::_spare_pid();
  ASSERT_TRUE(spare);
  EXPECT_THROW(revise("hi", APPLE, "", chat()), std::runtime_error);
  EXPECT_EQ(detail::_spare_pid(), spare);
}

TEST_F(OnDevice, AppleIntelligenceTurnedOffTellsTheUserBeforeRaising) {
  script(Json::array(), {{"availability", "appleIntelligenceNotEnabled"}});
  try {
    revise("hi", APPLE, "", chat());
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("appleIntelligenceNotEnabled"), std::string::npos) << e.what();
  }
  EXPECT_EQ(fake->calls_of("apple_off").size(), 1u);
  apple_available();
  EXPECT_EQ(fake->calls_of("apple_off").size(), 2u);
}

// ---- The gateway's on-device path

TEST_F(OnDevice, ATranslatePromptGoesToTheSystemsTranslation) {
  base::files::make_private_dir(platform::sim_dir());
  base::files::write_atomic(platform::sim_dir() / "translation.json",
                            base::dump({{"installed", Json::array({Json::array({"he", "en"})})},
                                        {"dictionary", {{"he>en", {{"שלום עולם", "Hello world"}}}}}}));
  const std::string text = "שלום עולם";
  std::vector<std::string> shown;
  ReviseOptions o{.prompt = core::translate_prompt(text), .prompt_id = core::translate_prompt_id(text)};
  o.on_text = [&](const std::string& so_far) { shown.push_back(so_far); };
  EXPECT_EQ(base::text::strip(revise(text, APPLE, "", o)), "Hello world");
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(recorded(), "") << "the model was not asked";
}

TEST_F(OnDevice, AFailedTranslationIsLoggedAndTheModelIsAsked) {
  base::files::make_private_dir(platform::sim_dir());
  base::files::write_atomic(platform::sim_dir() / "translation.json",
                            base::dump({{"installed", Json::array({Json::array({"he", "en"})})}, {"fail", "no network"}}));
  script({{{"match", {{"prompt", "Translate the text below"}}}, {"text", "Hello world"}}});
  std::vector<std::string> logged;
  base::log::set_sink([&](std::string_view line) { logged.emplace_back(line); });
  const std::string text = "שלום עולם";
  const std::string reply = revise(text, APPLE, "",
                                   {.prompt = core::translate_prompt(text),
                                    .prompt_id = core::translate_prompt_id(text)});
  base::log::set_sink({});
  EXPECT_EQ(reply, "Hello world");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_TRUE(logged[0].starts_with("Translation framework failed, asking the model: ")) << logged[0];
}

// The picture's file as the model saw it, once a request carried one.
std::optional<fs::path> picture_seen(const std::string& recorded) {
  for (const auto& line : base::text::split(recorded, "\n")) {
    auto request = base::try_parse_json(line);
    if (request && request->contains("image")) return fs::path((*request)["image"].get<std::string>());
  }
  return std::nullopt;
}

TEST_F(OnDevice, ThePictureFileIsGoneAfterSuccessFailureAndTimeOut) {
  const std::string png = "\x89PNG\r\n\x1a\nnot really";
  // Answered.
  script({{{"text", "A cat."}}});
  EXPECT_EQ(revise("", APPLE, "", {.prompt = "Hello", .png = {png}}), "A cat.");
  auto seen = picture_seen(recorded());
  ASSERT_TRUE(seen);
  EXPECT_FALSE(fs::exists(*seen));
  EXPECT_FALSE(fs::exists(seen->parent_path())) << "its private folder goes too";

  // Failed.
  fs::remove(home / "requests.jsonl");
  script({{{"error", "refusal"}}});
  EXPECT_THROW(revise("", APPLE, "", {.prompt = "Hello", .png = {png}}),
               std::runtime_error);
  seen = picture_seen(recorded());
  ASSERT_TRUE(seen);
  EXPECT_FALSE(fs::exists(*seen));

  // Out of time.
  fs::remove(home / "requests.jsonl");
  script({{{"delay", 3600}, {"text", "Late."}}});
  auto late = std::async(std::launch::async, [&] {
    ReviseOptions o{.prompt = "Hello", .png = {png}};
    o.on_text = [](const std::string&) {};
    return revise("", APPLE, "", o);
  });
  ASSERT_TRUE(eventually([&] { return picture_seen(recorded()).has_value(); }));
  seen = picture_seen(recorded());
  EXPECT_TRUE(fs::exists(*seen)) << "the picture is there while the model reads it";
  pass(LLM_TIMEOUT + 1);
  EXPECT_THROW(late.get(), std::runtime_error);
  EXPECT_FALSE(fs::exists(*seen));
}

TEST_F(OnDevice, TheToolListIsAskedOnceWithoutOrderKeys) {
  EXPECT_EQ(_plain_schema(Json::parse(R"({"type":"object","x-order":["a"],"properties":
      {"a":{"type":"object","x-order":["b"],"properties":{"b":{"type":"string"}}}},
      "anyOf":[{"x-order":[],"type":"object"}]})")),
            Json::parse(R"({"type":"object","properties":
      {"a":{"type":"object","properties":{"b":{"type":"string"}}}},"anyOf":[{"type":"object"}]})"));
  const std::vector<Json> tools = apple_tools();
  std::vector<std::string> names;
  for (const Json& tool : tools) {
    names.push_back(tool["name"]);
    EXPECT_EQ(base::dump(tool).find("x-order"), std::string::npos) << tool;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"echo", "act", "broken"}));
  _use_vimbry("/nonexistent/vimbry");
  EXPECT_EQ(apple_tools().size(), 3u) << "kept for the rest of the run";
}

// Another helper in the helper's place (an update replaced the bundle) is asked for its list
// again at the next use; the same helper is not.
TEST_F(OnDevice, TheToolListIsAskedAgainOfAnotherHelper) {
  testing::TempHome home;
  const fs::path helper = home / "vimbry";
  auto install = [&](const std::string& name) {
    base::files::write_atomic(helper, "#!/bin/sh\nprintf '[{\"name\":\"" + name + "\"}]'\n", 0755);
  };
  install("first");
  _use_vimbry(helper);
  ASSERT_EQ(apple_tools().at(0)["name"], "first");
  install("second");
  EXPECT_EQ(apple_tools().at(0)["name"], "second");
  fs::remove(helper);
  EXPECT_EQ(apple_tools().at(0)["name"], "second") << "kept while no helper can be looked at";
}

}  // namespace
}  // namespace agent
