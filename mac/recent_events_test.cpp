// The user's commits in real git repositories below the home folder, and the pages visited.
#include "mac/recent_events.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/files.h"
#include "base/process.h"
#include "mac/local_data_test_fixture.h"

namespace mac {
namespace {

using testing::NOW;
namespace fs = std::filesystem;

struct Commit {
  std::string author;   // e-mail address
  double when;          // epoch seconds
  std::string subject;
  bool merge = false;   // a merge of the previous commit with a side branch
};

void run_git(const fs::path& repository, std::vector<std::string> args, std::string_view input = {}) {
  base::ProcessOptions options;
  options.argv = {"git", "-C", repository.string()};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  auto ran = base::run_process(options, input, 120);
  ASSERT_TRUE(ran.ok()) << ran.err;
}

// The commits written in one go by git's fast-import, on the branch "main".
std::string import_stream(const std::vector<Commit>& commits) {
  std::string stream;
  int mark = 0;
  for (const Commit& c : commits) {
    const long long when = static_cast<long long>(c.when);
    if (c.merge) {
      stream += "commit refs/heads/side\nmark :" + std::to_string(++mark) + "\ncommitter Side <side@example.com> " +
                std::to_string(when - 1) + " +0000\ndata 4\nside\n";
      if (mark > 1) stream += "from :" + std::to_string(mark - 1) + "\n";
      stream += "\n";
    }
    const std::string message = c.subject;
    stream += "commit refs/heads/main\nmark :" + std::to_string(++mark) + "\nauthor Someone <" + c.author + "> " +
              std::to_string(when) + " +0000\ncommitter Someone <" + c.author + "> " + std::to_string(when) +
              " +0000\ndata " + std::to_string(message.size()) + "\n" + message + "\n";
    if (c.merge) {
      if (mark > 2) stream += "from :" + std::to_string(mark - 2) + "\n";
      stream += "merge :" + std::to_string(mark - 1) + "\n";
    } else if (mark > 1) {
      stream += "from :" + std::to_string(mark - 1) + "\n";
    }
    stream += "\n";
  }
  return stream;
}

class RecentEvents : public testing::LocalDataTest {
 protected:
  // A repository at `relative` below the home folder, its HEAD moved `head_age` seconds before
  // the test's now.
  fs::path repository(const std::string& relative, const std::optional<std::string>& email,
                      const std::vector<Commit>& commits, double head_age = 3600) {
    const fs::path folder = home.path() / relative;
    fs::create_directories(folder);
    run_git(folder, {"init", "-q", "-b", "main"});
    if (email) run_git(folder, {"config", "user.email", *email});
    if (!commits.empty()) run_git(folder, {"fast-import", "--quiet"}, import_stream(commits));
    const fs::path head_log = folder / ".git" / "logs" / "HEAD";
    fs::create_directories(head_log.parent_path());
    base::files::write_atomic(head_log, "", 0644);
    const double moved = NOW - head_age;
    struct timespec times[2] = {{static_cast<time_t>(moved), 0}, {static_cast<time_t>(moved), 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, head_log.c_str(), times, 0), 0);
    return folder;
  }
  static std::vector<std::string> texts(const std::vector<core::MessageRow>& rows, const std::string& app) {
    std::vector<std::string> found;
    for (const auto& row : rows)
      if (row.app == app) found.push_back(row.channel + ": " + row.text);
    std::sort(found.begin(), found.end());
    return found;
  }
};

TEST_F(RecentEvents, TheUsersOwnCommitsOfTheLastDaysAreRows) {
  const fs::path app = repository("code/app", "me@example.com",
                                  {{"me@example.com", NOW - 5 * 86400, "Old work"},
                                   {"me@example.com", NOW - 7200, "Add the login page"},
                                   {"other@example.com", NOW - 7000, "Someone else's fix"},
                                   {"me@example.com", NOW - 3600, "Merge branch side", true},
                                   {"me@example.com", NOW - 600, "Fix the header"}});
  repository("code/anonymous", std::nullopt, {{"me@example.com", NOW - 600, "No address set"}});
  repository("code/stale", "me@example.com", {{"me@example.com", NOW - 600, "Head not moved"}}, 3 * 86400);
  repository("Library/kept-out", "me@example.com", {{"me@example.com", NOW - 600, "In the Library"}});
  repository(".config/kept-out", "me@example.com", {{"me@example.com", NOW - 600, "In a hidden folder"}});
  repository("code/node_modules/dep", "me@example.com", {{"me@example.com", NOW - 600, "In node_modules"}});

  auto rows = recent_events(2);
  EXPECT_EQ(texts(rows, "Git"), (std::vector<std::string>{"app: Add the login page", "app: Fix the header"}));
  for (const auto& row : rows) {
    if (row.text != "Fix the header") continue;
    EXPECT_EQ(row.sender, "");
    EXPECT_EQ(row.direction, "committed");
    EXPECT_DOUBLE_EQ(row.ts, std::floor(NOW - 600));
    EXPECT_EQ(row.context["path"], app.string());
    ASSERT_TRUE(row.context["commit"].is_string());
    EXPECT_EQ(row.context["commit"].get<std::string>().size(), 40u);
  }
}

TEST_F(RecentEvents, ARepositoryGivesAtMost200Commits) {
  std::vector<Commit> many;
  for (int i = 0; i < 205; ++i) many.push_back({"me@example.com", NOW - 3600 + i, "Step " + std::to_string(i)});
  repository("code/busy", "me@example.com", many);
  EXPECT_EQ(texts(recent_events(2), "Git").size(), static_cast<std::size_t>(COMMITS_PER_REPOSITORY));
}

TEST_F(RecentEvents, VisitedPagesFollowTheCommits) {
  ::testing::SqliteFile history(::testing::chromium_history("Google/Chrome", "Default"),
                                ::testing::CHROMIUM_HISTORY_SCHEMA);
  history.run("INSERT INTO urls (url, title, last_visit_time) VALUES (?, ?, ?)",
              {std::string("https://news.example/a"), std::string("Story"),
               static_cast<std::int64_t>((NOW - 60 + 11644473600.0) * 1e6)});
  auto rows = recent_events(2);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].app, "Browser");
  EXPECT_EQ(rows[0].channel, "Chrome");
  EXPECT_EQ(rows[0].direction, "visited");
  EXPECT_EQ(rows[0].text, "Story\nhttps://news.example/a");
  EXPECT_NEAR(rows[0].ts, NOW - 60, 1e-3);
  EXPECT_EQ(rows[0].context, (base::Json{{"url", "https://news.example/a"}}));
}

}  // namespace
}  // namespace mac
