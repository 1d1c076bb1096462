// runShortcut against a fake shortcuts program that lists the names it is given and, told to
// run one, writes what the case says to the output file it is handed: which shortcut a
// wanted name stands for, the confirmation, the input and output files, failures and hangs.
#include "vimbry/tools/places/run_shortcut.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/process.h"
#include "base/text.h"
#include "testing/fake_programs.h"
#include "vimbry/test_home.h"
#include "vimbry/test_pipes.h"

namespace vimbry::places {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

struct ShortcutRun {
  std::string result;
  std::vector<base::Json> questions;  // each {"title", "details", "button"}
};

class RunShortcutTest : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    arguments({"--chat", "--stream"});
    inHebrew = false;
    acted = false;
    userMessage.set("");
    RunShortcut::timeLimit = 60;
  }
  void TearDown() override {
    inHebrew = false;
    acted = false;
    userMessage.set("");
    RunShortcut::timeLimit = 60;
    TestHome::TearDown();
  }

  // The listing gives the names; a run does what `body` says, with $out the output file and
  // $in the input file (empty when none), after copying the input beside the fakes.
  void shortcuts(const std::vector<std::string>& names, const std::string& body = "") {
    const std::string seen = (root / "input-seen").string();
    fakes_.in(root).add("/usr/bin/shortcuts",
                        {{.argvHas = "list", .out = base::text::join(names, "\n") + "\n\n"},
                         {.argvHas = "run",
                          .sh = "out=; in=; while [ $# -gt 0 ]; do case \"$1\" in --output-path) out=\"$2\"; shift;; "
                                "--input-path) in=\"$2\"; shift;; esac; shift; done\n"
                                "if [ -n \"$in\" ]; then cp \"$in\" '" + seen + "'; fi\n" + body}});
  }
  std::vector<::testing::ProgramRun> runs() { return fakes_.in(root).runs(); }
  std::string inputSeen() const { return base::files::read(root / "input-seen").value_or(""); }

  // The run with `answer` as the user's line to a confirmation.
  ShortcutRun running(RunShortcut::Arguments arguments, std::optional<std::string> answer = "yes") {
    return running(names, std::move(arguments), std::move(answer));
  }
  static ShortcutRun running(ShortcutNames& list, RunShortcut::Arguments arguments,
                             std::optional<std::string> answer = "yes") {
    LinePipes pipes;
    if (answer) pipes.give(*answer + "\n");
    pipes.endInput();
    ShortcutRun run{RunShortcut::call(list, arguments), {}};
    for (const auto& line : base::text::split(pipes.written(), "\n")) {
      if (line.empty()) continue;
      base::Json json = base::parse_json(line);
      if (json.contains("confirm")) run.questions.push_back(json["confirm"]);
    }
    return run;
  }
  static RunShortcut::Arguments asking(std::string shortcut, std::optional<std::string> input = std::nullopt) {
    return {RunShortcut::Action::run, std::move(shortcut), std::move(input)};
  }

  // No run's file is left in the temporary folder.
  void expectNoFilesLeft() const {
    for (const auto& entry : std::filesystem::directory_iterator(root / "tmp")) {
      ADD_FAILURE() << "left behind: " << entry.path();
    }
  }

  ShortcutNames names;
  ::testing::FakeProgramsOf fakes_;
};

TEST_F(RunShortcutTest, TheWantedNameChoosesOneShortcut) {
  shortcuts({"Morning Routine", "Morning Routine 2", "Log Water", "Play Jazz", "Play Rock", "Mom's Alarm",
             "\u200Fשיר שקט\u200F", "שיר רועש"});
  struct Case {
    const char* wanted;
    const char* message;
    const char* chosen;
  };
  const std::vector<Case> cases{
      {"Morning Routine", "", "Morning Routine"},  // the exact name over the two that hold it
      {"water", "", "Log Water"},
      {"  please log water now ", "", "Log Water"},
      {"play", "Play rock in the kitchen", "Play Rock"},
      {"Mom\u2019s Alarm", "", "Mom's Alarm"},
      {"שיר", "תפעיל שיר שקט בבקשה", "\u200Fשיר שקט\u200F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    userMessage.set(c.message);
    ShortcutRun run = running(asking(c.wanted));
    EXPECT_EQ(run.result, std::string("Ran ") + c.chosen + ".");
    ASSERT_THAT(run.questions, SizeIs(1));
    EXPECT_EQ(run.questions[0], (base::Json{{"title", "Orvessa: run this shortcut?"}, {"details", c.chosen}, {"button", "Run"}}));
    EXPECT_EQ(runs().back().argv[1], c.chosen);
  }
  expectNoFilesLeft();

  userMessage.set("something else");
  ShortcutRun none = running(asking("Play"));
  EXPECT_EQ(none.result,
            "No single shortcut called play. The user's shortcuts: Morning Routine, Morning Routine 2, Log Water, Play Jazz, "
            "Play Rock, Mom's Alarm, \u200Fשיר שקט\u200F, שיר רועש");
  EXPECT_THAT(none.questions, IsEmpty());
}

TEST_F(RunShortcutTest, WithoutANameTheListIsTheAnswerAndNothingIsAsked) {
  shortcuts({"Log Water", "Play Jazz"});
  for (const auto& arguments : {asking("  "), RunShortcut::Arguments{RunShortcut::Action::run},
                                RunShortcut::Arguments{RunShortcut::Action::list, "Log Water"}}) {
    ShortcutRun run = running(arguments);
    EXPECT_EQ(run.result, "The user's shortcuts: Log Water, Play Jazz");
    EXPECT_THAT(run.questions, IsEmpty());
  }
  EXPECT_THAT(runs(), SizeIs(1));  // the listing alone
  inHebrew = true;
  EXPECT_EQ(running({RunShortcut::Action::list}).result, "הקיצורים של המשתמש: Log Water, Play Jazz");
}

TEST_F(RunShortcutTest, AnInputIsHandedOverInAFileOnlyWhenItSaysSomething) {
  shortcuts({"Log Water"});
  ShortcutRun blank = running(asking("Log Water", " \n\t "));
  EXPECT_EQ(blank.result, "Ran Log Water.");
  EXPECT_EQ(blank.questions[0]["details"], "Log Water");
  const auto argv = runs().back().argv;
  ASSERT_THAT(argv, SizeIs(6));
  EXPECT_EQ(argv[2], "--output-path");
  EXPECT_THAT(argv[3], ::testing::MatchesRegex(".*/tmp/kelbrin-out-[0-9A-F-]{36}\\.txt"));
  EXPECT_THAT(std::vector(argv.begin() + 4, argv.end()), ElementsAre("--output-type", "public.plain-text"));
  EXPECT_EQ(inputSeen(), "");

  ShortcutRun given = running(asking("Log Water", "\n 2 glasses \n"));
  EXPECT_EQ(given.questions[0]["details"], "Log Water\n\n2 glasses");
  const auto withInput = runs().back().argv;
  ASSERT_THAT(withInput, SizeIs(8));
  EXPECT_EQ(withInput[6], "--input-path");
  EXPECT_THAT(withInput[7], ::testing::MatchesRegex(".*/tmp/kelbrin-in-[0-9A-F-]{36}\\.txt"));
  EXPECT_EQ(inputSeen(), "2 glasses");
  expectNoFilesLeft();
}

TEST_F(RunShortcutTest, WhatTheShortcutGaveIsCutAt1500Characters) {
  struct Case {
    const char* writes;  // the shell's printf arguments into the output file
    std::string result;
  };
  std::string thumbs;
  for (int i = 0; i < 1500; ++i) thumbs += "👍🏽";
  const std::vector<Case> cases{
      {"''", "Ran Log Water."},
      {"' \\n\\t '", "Ran Log Water."},
      {"'\\377\\376bad'", "Ran Log Water."},  // not UTF-8
      {"' 8 glasses today\\n'", "Ran Log Water. It gave:\n8 glasses today"},
      {"'%.0s👍🏽' $(seq 2000)", "Ran Log Water. It gave:\n" + thumbs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writes);
    shortcuts({"Log Water"}, std::string("printf ") + c.writes + " > \"$out\"");
    ShortcutNames fresh;
    EXPECT_EQ(running(fresh, asking("Log Water")).result, c.result);
  }
  shortcuts({"Log Water"}, "exit 0");
  ShortcutNames noFile;
  EXPECT_EQ(running(noFile, asking("Log Water")).result, "Ran Log Water.");  // no output file at all
  inHebrew = true;
  shortcuts({"Log Water"}, "printf 'שמונה' > \"$out\"");
  ShortcutNames hebrew;
  EXPECT_EQ(running(hebrew, asking("Log Water")).result, "הקיצור Log Water הורץ. הוא החזיר:\nשמונה");
  expectNoFilesLeft();
}

TEST_F(RunShortcutTest, AFailingOrHangingShortcutIsReportedWithItsErrorOutput) {
  shortcuts({"Log Water"}, "printf 'half done' > \"$out\"; echo ' Health is not available. ' >&2; exit 3");
  EXPECT_EQ(running(asking("Log Water")).result, "The shortcut failed: Health is not available.");
  expectNoFilesLeft();

  ShortcutNames fresh;
  shortcuts({"Log Water"}, "printf started > \"$out\"; echo waiting >&2; sleep 30");
  RunShortcut::timeLimit = 1;
  userMessage.set("");
  inHebrew = true;
  LinePipes pipes;
  pipes.give("yes\n");
  pipes.endInput();
  // What it wrote before the limit is there only when it started in time on a loaded machine.
  // Left to its half minute, the shortcut would end well and be reported as run.
  EXPECT_THAT(RunShortcut::call(fresh, asking("Log Water")), ::testing::StartsWith("הקיצור נכשל: "));
  expectNoFilesLeft();
}

TEST_F(RunShortcutTest, ARefusalRunsNothing) {
  shortcuts({"Log Water"});
  EXPECT_EQ(running(asking("Log Water"), "no").result, "Not run: the user did not let it.");
  inHebrew = true;
  ShortcutRun refused = running(asking("Log Water"), std::nullopt);
  EXPECT_EQ(refused.result, "לא הורץ: המשתמש לא אישר.");
  EXPECT_EQ(refused.questions[0], (base::Json{{"title", "להריץ את הקיצור?"}, {"details", "Log Water"}, {"button", "הרץ"}}));
  EXPECT_THAT(runs(), SizeIs(1));
  EXPECT_FALSE(acted);
}

TEST_F(RunShortcutTest, AnInputThatCannotBeWrittenOrAProgramThatCannotStartIsThrown) {
  shortcuts({"Log Water"});
  EXPECT_THAT(names.names(), ElementsAre("Log Water"));
  fakes_.in(root).use("/usr/bin/shortcuts", (root / "no-shortcuts").string());
  EXPECT_ANY_THROW(running(asking("Log Water", "2 glasses")));
  expectNoFilesLeft();

  setenv("TMPDIR", (root / "no-such-folder").c_str(), 1);
  EXPECT_ANY_THROW(running(asking("Log Water", "2 glasses")));
  setenv("TMPDIR", (root / "tmp").c_str(), 1);
}

TEST_F(RunShortcutTest, AFailedListingGivesNoNames) {
  fakes_.in(root).add("/usr/bin/shortcuts", {{.err = "Couldn't communicate with a helper application.", .status = 1}});
  auto tool = makeRunShortcut(names);
  EXPECT_EQ(tool->description(), "Run one of the user's Shortcuts by name. Their shortcuts: ");
  EXPECT_EQ(running(asking("Log Water")).result, "No single shortcut called log water. The user's shortcuts: ");
}

TEST_F(RunShortcutTest, TheNamesAreReadOnceWhoeverAsksFirst) {
  std::vector<std::string> many;
  for (int i = 1; i <= 45; ++i) many.push_back("Shortcut " + std::to_string(i));
  shortcuts(many);
  auto tool = makeRunShortcut(names);
  std::vector<std::thread> askers;
  std::vector<std::string> described(8);
  for (std::size_t i = 0; i < described.size(); ++i) askers.emplace_back([&, i] { described[i] = tool->description(); });
  for (auto& asker : askers) asker.join();
  EXPECT_THAT(runs(), SizeIs(1));
  const std::vector<std::string> first40(many.begin(), many.begin() + 40);
  for (const auto& description : described) {
    EXPECT_EQ(description, "Run one of the user's Shortcuts by name. Their shortcuts: " + base::text::join(first40, ", "));
  }
  EXPECT_THAT(running({RunShortcut::Action::list}).result, HasSubstr("Shortcut 45"));
  EXPECT_THAT(runs(), SizeIs(1));
}

TEST(RunShortcutPlain, TheComparisonFormIgnoresCaseQuotesAndOuterSpaces) {
  EXPECT_EQ(RunShortcut::plain(" \tMom\u2019s \u201CBig\u201D Alarm\u2018 \t"), "mom's \"big\" alarm'");
  EXPECT_EQ(RunShortcut::plain("\u200FשיR\u200F"), "\u200Fשיr\u200F");
}

}  // namespace
}  // namespace vimbry::places
