// setTimer and runShortcut in the shipping helper program, as the model calls them in a
// streamed chat: one timer a message, a timer that rings after the program has ended, and a
// shortcut run once the user says yes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "build_paths.h"
#include "testing/eventually.h"
#include "testing/fake_programs.h"
#include "testing/vimbry_run.h"
#include "vimbry/test_home.h"

namespace vimbry {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class ActingToolsRun : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    runner = std::make_unique<::testing::VimbryRun>(VIMBRY_BINARY);
    fakes = std::make_unique<::testing::FakePrograms>(runner->sim(), root / "fakes");
  }
  void TearDown() override {
    fakes.reset();
    runner.reset();
    TestHome::TearDown();
  }

  // Everything the model was given back, across its requests.
  std::string toolOutputs() const {
    std::string all;
    for (const auto& request : runner->modelRequests()) all += base::dump(request["transcript"], {.ensure_ascii = false});
    return all;
  }
  static base::Json calling(const std::string& tool, const base::Json& arguments) {
    return {{"toolCalls", {{{"name", tool}, {"arguments", arguments}}}}};
  }

  std::unique_ptr<::testing::VimbryRun> runner;
  std::unique_ptr<::testing::FakePrograms> fakes;
};

TEST_F(ActingToolsRun, OneTimerAMessageRingingAfterTheProgramHasEnded) {
  // The notifier logs the label it shows; the shell is the real one, told to sleep a second
  // whatever it was asked.
  fakes->add("/usr/bin/osascript", {{}});
  const auto quickShell = root / "quick-sh";
  base::files::write_atomic(quickShell, "#!/bin/sh\nexec /bin/sh \"$1\" \"$2\" \"$3\" 1 \"$5\"\n", 0700);
  fakes->use("/bin/sh", quickShell.string());

  auto lines = runner->chatMessages({"set a timer for the tea and one for the eggs", "now a timer for the call"},
                                    {calling("setTimer", {{"minutes", 10}, {"label", "Tea"}}),
                                     calling("setTimer", {{"minutes", 20}, {"label", "Eggs"}}),
                                     {{"text", "Only the tea."}},
                                     calling("setTimer", {{"minutes", 5}, {"label", "Call"}}),
                                     {{"text", "Set."}}});
  EXPECT_THAT(lines, Contains(base::Json{{"status", "Setting it…"}})) << runner->last().err;
  EXPECT_THAT(lines, Contains(base::Json("Set.")));
  const std::string outputs = toolOutputs();
  EXPECT_THAT(outputs, HasSubstr(R"(Set: \"Tea\" at )"));
  EXPECT_THAT(outputs, HasSubstr("Already set, once is enough."));
  EXPECT_THAT(outputs, Not(HasSubstr(R"(Set: \"Eggs\")")));
  EXPECT_THAT(outputs, HasSubstr(R"(Set: \"Call\" at )"));

  // The program has ended; its two shells ring on.
  ASSERT_TRUE(::testing::eventually([&] { return fakes->runs().size() == 2; })) << fakes->runs().size();
  std::vector<std::string> shown;
  for (const auto& run : fakes->runs()) shown.push_back(run.argv.back());
  std::sort(shown.begin(), shown.end());
  EXPECT_THAT(shown, ElementsAre("Call", "Tea"));
  EXPECT_EQ(fakes->runs()[0].argv[0], "-e");
  EXPECT_EQ(fakes->runs()[0].argv[1], "on run argv");
}

TEST_F(ActingToolsRun, AShortcutRunsOnceTheUserSaysYes) {
  fakes->add("/usr/bin/shortcuts",
             {{.argvHas = "list", .out = "Log Water\nPlay Jazz\n"},
              {.argvHas = "run", .sh = "while [ \"$1\" != --output-path ]; do shift; done; printf 'Logged 2 glasses' > \"$2\""}});
  auto lines = runner->chat("run my log water shortcut",
                            {calling("runShortcut", {{"action", "run"}, {"shortcut", "Log Water"}, {"input", "2"}}),
                             {{"text", "Done."}}},
                            {"yes"});
  EXPECT_THAT(lines, Contains(base::Json{{"confirm", {{"title", "Orvessa: run this shortcut?"},
                                                      {"details", "Log Water\n\n2"},
                                                      {"button", "Run"}}}}))
      << runner->last().out << runner->last().err;
  EXPECT_THAT(toolOutputs(), HasSubstr(R"(Ran Log Water. It gave:\nLogged 2 glasses)"));
  const auto runs = fakes->runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_THAT(runs[0].argv, ElementsAre("list"));
  EXPECT_EQ(runs[1].argv[0], "run");
  EXPECT_TRUE(std::filesystem::is_empty(runner->tmp()));

  // The tool list names the shortcuts in the description the model reads.
  base::ProcessOptions options;
  options.argv = {VIMBRY_BINARY, "--tools"};
  options.env_set = {{"HOME", runner->home().string()}, {"KELBRIN_SIM_DIR", runner->sim().string()}};
  auto listed = base::run_process(options, {}, 60);
  EXPECT_THAT(listed.out, HasSubstr("Run one of the user's Shortcuts by name. Their shortcuts: Log Water, Play Jazz"));
}

}  // namespace
}  // namespace vimbry
