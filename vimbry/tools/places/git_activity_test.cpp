#include "vimbry/tools/places/git_activity.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <utime.h>

#include "build_paths.h"
#include "base/clock.h"
#include "base/process.h"
#include "base/regex.h"
#include "base/text.h"
#include "platform/stores/calendar.h"
#include "testing/vimbry_run.h"
#include "vimbry/state.h"
#include "vimbry/test_home.h"

namespace vimbry::places {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class Git : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    inHebrew = false;
    // git dates the commits on the real clock; the program's clock stands at the moment the
    // test began, so the tool and the test count the days back from one today.
    base::set_clock(std::make_shared<base::TestClock>(base::SystemClock().time()));
  }
  void TearDown() override {
    base::set_clock(nullptr);
    TestHome::TearDown();
  }

  // Runs real git in the repository as the given author; the test fails when git does.
  void git(const fs::path& repository, std::vector<std::string> arguments, const std::string& author = "dana@example.com") {
    arguments.insert(arguments.begin(), {"/usr/bin/git", "-C", repository.string()});
    base::ProcessOptions options;
    options.argv = arguments;
    options.env_set = {{"GIT_AUTHOR_NAME", "Someone"}, {"GIT_AUTHOR_EMAIL", author}, {"GIT_COMMITTER_NAME", "Someone"},
                       {"GIT_COMMITTER_EMAIL", author}, {"HOME", root.string()}};
    auto ran = base::run_process(options);
    ASSERT_TRUE(ran.ok()) << base::text::join(arguments, " ") << ": " << ran.err;
  }
  // A repository under the home folder with one commit of the user's; its configured address
  // when one is given.
  fs::path repository(const std::string& under, std::optional<std::string> email = "dana@example.com") {
    fs::path folder = root / under;
    fs::create_directories(folder);
    git(folder, {"init", "-q", "-b", "main"});
    if (email) git(folder, {"config", "user.email", *email});
    commit(folder, "First in " + folder.filename().string());
    return folder;
  }
  void commit(const fs::path& folder, const std::string& subject, const std::string& author = "dana@example.com") {
    git(folder, {"commit", "-q", "--allow-empty", "-m", subject}, author);
  }
  // The programs the tool starts, named in the simulated Mac's table: each wrapper writes its
  // arguments as one line "<a><b>..." and runs the real program, exiting as it did or as told.
  void wrap(const std::string& program, std::optional<int> exitStatus = std::nullopt) {
    fs::path wrapper = root / ("wrapped-" + fs::path(program).filename().string());
    base::files::write_atomic(wrapper,
                              "#!/bin/sh\n{ for a in \"$@\"; do printf '<%s>' \"$a\"; done; echo; } >> '" +
                                  (root / "argv.log").string() + "'\n" + program + " \"$@\"\n" +
                                  (exitStatus ? "exit " + std::to_string(*exitStatus) : "exit $?") + "\n",
                              0700);
    table[program] = wrapper.string();
    base::files::write_atomic(root / "sim" / "programs.json", base::dump(table));
  }
  std::vector<std::string> started() const {
    auto lines = base::text::split(base::files::read(root / "argv.log").value_or(""), "\n");
    lines.pop_back();
    return lines;
  }
  static void age(const fs::path& file, double days) {
    double when = base::clock().time() - days * 86400;
    utimbuf times{static_cast<time_t>(when), static_cast<time_t>(when)};
    ::utime(file.c_str(), &times);
  }

  std::string activity(std::optional<long long> days = std::nullopt) { return GitActivity().call({days}); }

  base::Json table = base::Json::object();
};

TEST(GitDays, HowFarBackTheAnswerReaches) {
  struct Case {
    std::optional<long long> days;
    int back;
  };
  for (Case c : {Case{std::nullopt, 6}, {1, 0}, {0, 0}, {-5, 0}, {2, 1}, {7, 6}, {90, 89}, {365, 89}})
    EXPECT_EQ(GitActivity::daysBack(c.days), c.back) << c.days.value_or(-999);
}

TEST_F(Git, OwnCommitsByRepositoryWithTheExactProgramsAndArguments) {
  fs::path app = repository("code/app");
  commit(app, "Fix the login page");
  commit(app, "Someone else's change", "lior@example.com");
  git(app, {"checkout", "-q", "-b", "feature"});
  commit(app, "Work on a branch");
  git(app, {"checkout", "-q", "main"});
  git(app, {"merge", "-q", "--no-ff", "-m", "Merge branch feature", "feature"});
  wrap("/usr/bin/find");
  wrap("/usr/bin/git");

  std::string answer = activity();
  std::vector<std::string> lines = base::text::split(answer, "\n");
  ASSERT_EQ(lines.size(), 4u) << answer;
  EXPECT_EQ(lines[0], "## " + app.string());
  static const base::Regex line(R"re(- \w{3} \d{2} \w{3} \d{2}:\d{2} (.*))re");
  std::vector<std::string> subjects;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    auto found = line.fullmatch(lines[i]);
    ASSERT_TRUE(found) << lines[i];
    subjects.push_back(found->group(1));
  }
  EXPECT_THAT(subjects, ElementsAre("Work on a branch", "Fix the login page", "First in app"));

  platform::Calendar calendar = platform::Calendar::current();
  long long since = static_cast<long long>(calendar.adding_days(calendar.start_of_day(base::clock().time()), -6));
  std::string repo = app.string();
  EXPECT_THAT(started(),
              ElementsAre("<" + root.string() +
                              "><-maxdepth><5><(><-name><Library><-o><-name><node_modules><-o><-name><.*><!><-name>"
                              "<.git><)><-prune><-o><-name><.git><-print>",
                          "<-C><" + repo + "><config><user.email>",
                          "<-C><" + repo + "><log><--branches><--no-merges><--author=dana@example.com><--since=" +
                              std::to_string(since) + "><--date=format:%a %d %b %H:%M><--format=- %ad %s><-n><30>"));
}

TEST_F(Git, WhichRepositoriesCount) {
  fs::path kept = repository("a/b/c/d");          // .git five levels down
  repository("a/b/c/d/e");                         // six: too deep
  repository("Library/Mobile Documents/notes");   // inside Library
  repository("web/node_modules/left-pad");        // inside node_modules
  repository(".config/tool");                      // inside a hidden folder
  repository("anonymous", std::nullopt);           // no user.email: skipped
  fs::path stale = repository("stale");            // its branch log is a month old
  age(stale / ".git" / "logs" / "HEAD", 30);
  fs::create_directories(root / "linked");
  base::files::write_atomic(root / "linked" / ".git", "gitdir: " + (kept / ".git").string() + "\n");

  EXPECT_THAT(GitActivity::repositories(0), ::testing::UnorderedElementsAre(kept.string(), (root / "anonymous").string(),
                                                                              stale.string()));
  std::string answer = activity();
  EXPECT_EQ(answer.substr(0, answer.find('\n')), "## " + kept.string());
  EXPECT_EQ(answer.find("## ", 1), std::string::npos) << answer;
  EXPECT_THAT(activity(90), HasSubstr("## " + stale.string() + "\n")) << "a month back reaches it";
}

TEST_F(Git, FindsOutputIsUsedWhenItExitsWithAFailure) {
  fs::path app = repository("code/app");
  wrap("/usr/bin/find", 1);
  EXPECT_THAT(activity(), ::testing::StartsWith("## " + app.string() + "\n- "));
}

TEST_F(Git, TheAnswerIsCutAt8000CharactersInsideALine) {
  fs::path app = repository("code/app");
  for (int i = 0; i < 30; ++i) commit(app, "Change " + std::to_string(i) + " " + std::string(300, 'x'));
  std::string answer = activity();
  EXPECT_EQ(base::text::grapheme_count(answer), 8000u);
  EXPECT_NE(answer.back(), '\n');
  EXPECT_THAT(answer.substr(answer.rfind('\n') + 1), ::testing::StartsWith("- "));
}

TEST_F(Git, NoCommitsOfTheUsersSaysSo) {
  repository("code/app", "nobody@example.com");
  EXPECT_EQ(activity(), "No commits of yours then.");
  inHebrew = true;
  EXPECT_EQ(activity(3), "אין commits שלך בזמן הזה.");
}

TEST_F(Git, TheModelAsksForTheCommitsOfTheWeek) {
  ::testing::VimbryRun run(VIMBRY_BINARY);
  fs::path app = run.home() / "code" / "app";
  fs::create_directories(app);
  git(app, {"init", "-q", "-b", "main"});
  git(app, {"config", "user.email", "dana@example.com"});
  commit(app, "Ship the new onboarding");

  auto lines = run.chatCallingTool("what did I do this week?", "gitActivity", {{"days", 7}}, "You shipped onboarding.");
  EXPECT_THAT(lines, ::testing::Contains(base::Json{{"status", "Reading your commits…"}})) << run.last().err;
  auto requests = run.modelRequests();
  ASSERT_EQ(requests.size(), 2u) << run.last().err;
  std::string transcript = base::dump(requests[1]["transcript"], {.ensure_ascii = false});
  EXPECT_THAT(transcript, HasSubstr("## " + app.string() + "\\n- "));
  EXPECT_THAT(transcript, HasSubstr("Ship the new onboarding"));
}

}  // namespace
}  // namespace vimbry::places
