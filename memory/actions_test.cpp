#include "memory/actions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <system_error>
#include <thread>

#include "base/clock.h"
#include "base/files.h"
#include "base/log.h"
#include "base/text.h"
#include "testing/fixtures/temp_home.h"
#include "testing/failing_writes.h"
#include "testing/fixtures/time_zone.h"

namespace memory::actions {
namespace {

namespace fs = std::filesystem;
using base::Json;

constexpr double NOW = 1'797'322'400.0;  // Tue 15 Dec 2026, 10:13:20 in Jerusalem

class ActionLog : public ::testing::Test {
 protected:
  void SetUp() override { base::set_clock(clock_); }
  void TearDown() override { base::set_clock(nullptr); }

  std::string file() const { return base::files::read(ACTIONS_PATH()).value_or("<missing>"); }
  std::vector<long long> numbers() const {
    std::vector<long long> out;
    for (const ActionEntry& e : load()) out.push_back(e["n"].get<long long>());
    return out;
  }

  ::testing::TempHome home_;
  ::testing::ScopedTimeZone zone_{"Asia/Jerusalem"};
  std::shared_ptr<base::TestClock> clock_ = std::make_shared<base::TestClock>(NOW);
};

TEST_F(ActionLog, RefusalsAndFailuresAreNotLogged) {
  const Json NOT_LOGGED[] = {
      "Not sent: give their email addresses (findContact for them).",
      "The user didn't allow it.",
      "  THE USER DIDN'T ALLOW it",
      "FAILED: the calendar is locked",
      "\n failed",
      "Not added", "not changed", "Not made: disk full", "Not done", "Not run", "No task 4",
      "No tool named x",
      "לא נשלח: אין כתובת",
      "  לא נוסף",
      "לא שונה",
      "לא בוצע.",
      Json{{"status", "blocked"}, {"reason", "The user refused."}},
      Json{{"status", "failed"}, {"ax_error", -25200}},
      "   {\"status\": \"blocked\", \"reason\": \"stale\"}",
      "{\"status\": \"failed\"}",
  };
  for (const Json& result : NOT_LOGGED)
    EXPECT_EQ(log("sendEmail", Json::object(), result), std::nullopt) << result.dump();
  EXPECT_EQ(file(), "<missing>");

  const Json LOGGED[] = {
      "Sent to Dana.",
      "Nothing failed",  // the words only count at the start
      Json{{"status", "partial"}},
      "{\"status\": \"performed_unverified\"}",
      "{not json, but text",
      Json(),
  };
  for (const Json& result : LOGGED)
    EXPECT_TRUE(log("sendEmail", Json::object(), result)) << result.dump();
  EXPECT_EQ(numbers(), (std::vector<long long>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(load()[2]["status"], "partial");
  EXPECT_EQ(load()[3]["status"], "performed_unverified");
  EXPECT_EQ(load()[4].contains("status"), false);
  EXPECT_EQ(load()[5]["result"], "");
}

TEST_F(ActionLog, AnEntryCopiesTheReceiptsFieldsInItsOrder) {
  Json receipt = {{"status", "verified"},
                  {"mechanism", "accessibility"},
                  {"disturbances", {{"foreground", false}, {"cursor", false}, {"clipboard", false}}},
                  {"window", "w-0123456789ab"},
                  {"target", {{"pid", 42}, {"name", "הערות"}}},
                  {"verification", {{"matched", true}, {"scope", "one final field, not the whole task"}}},
                  {"reason", "Readback matched."}};
  ASSERT_EQ(log("useApp", {{"app", "הערות"}, {"number", 3}}, receipt,
                Json{{"kind", "task"}, {"id", 4}}),
            1);
  EXPECT_EQ(file(),
            R"({"n": 1, "time": 1797322400.0, "tool": "useApp", "arguments": {"app": "הערות", "number": 3}, )"
            R"("result": "{\"status\": \"verified\", \"mechanism\": \"accessibility\", \"disturbances\": {\"foreground\": false, \"cursor\": false, \"clipboard\": false}, \"window\": \"w-0123456789ab\", \"target\": {\"pid\": 42, \"name\": \"הערות\"}, \"verification\": {\"matched\": true, \"scope\": \"one final field, not the whole task\"}, \"reason\": \"Readback matched.\"}", )"
            R"("status": "verified", "target": {"pid": 42, "name": "הערות"}, "window": "w-0123456789ab", )"
            R"("verification": {"matched": true, "scope": "one final field, not the whole task"}, )"
            R"("disturbances": {"foreground": false, "cursor": false, "clipboard": false}, )"
            R"("undo": {"kind": "task", "id": 4}})"
            "\n");
  struct stat st{};
  ASSERT_EQ(::stat(ACTIONS_PATH().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ActionLog, ResultsAreKeptToFiveHundredCharacters) {
  std::string long_result;
  for (int i = 0; i < 600; ++i) long_result += "א";
  log("makeDocument", Json::object(), long_result, Json(nullptr));
  ActionEntry e = load().at(0);
  EXPECT_EQ(base::text::length(e["result"].get<std::string>()), 500u);
  EXPECT_FALSE(e.contains("undo"));  // a null reference is none
}

TEST_F(ActionLog, TheLogKeepsItsLastTwoThousandEntries) {
  std::string lines;
  for (int n = 1; n <= 2000; ++n)
    lines += "{\"n\": " + std::to_string(n) + ", \"time\": 1.0, \"tool\": \"call\"}\n";
  base::files::write_atomic(ACTIONS_PATH(), lines);
  EXPECT_EQ(log("call", Json::object(), "Called."), 2001);
  std::vector<long long> kept = numbers();
  ASSERT_EQ(kept.size(), 2000u);
  EXPECT_EQ(kept.front(), 2);
  EXPECT_EQ(kept.back(), 2001);
}

TEST_F(ActionLog, ATornLineCostsThatLineAlone) {
  std::vector<std::string> logged;
  base::log::set_sink([&](std::string_view line) { logged.emplace_back(line); });
  const std::string before =
      "{\"n\": 1, \"time\": 1.0, \"tool\": \"call\"}\n"
      "{\"n\": 9, \"time\": 2.0, \"tool\": \"sendEm\n"
      "\n"
      "[\"not\", \"an entry\"]\n"
      "{\"n\": 3, \"time\": 3.0, \"tool\": \"sendEmail\"}\n";
  base::files::write_atomic(ACTIONS_PATH(), before);
  EXPECT_EQ(numbers(), (std::vector<long long>{1, 3}));
  EXPECT_EQ(find(3).value()["tool"], "sendEmail");
  EXPECT_EQ(log("call", Json::object(), "Called."), 4);
  base::log::set_sink({});
  EXPECT_EQ(numbers(), (std::vector<long long>{1, 3, 4}));
  EXPECT_EQ(base::files::read(home_ / ".kelbrin_actions.jsonl.bad"), before);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find(".kelbrin_actions.jsonl.bad"), std::string::npos);
  log("call", Json::object(), "Called again.");  // sound now: nothing more is copied
  EXPECT_FALSE(base::files::exists(home_ / ".kelbrin_actions.jsonl.bad-2"));
}

TEST_F(ActionLog, AFailedWriteLeavesTheLogAsItWas) {
  log("call", Json::object(), "Called.");
  std::string before = file();
  const testing::FailingWrites failing;
  EXPECT_THROW(log("call", Json::object(), "Called."), std::system_error);
  EXPECT_THROW(mark_undone(1), std::system_error);
  EXPECT_EQ(file(), before);
}

TEST_F(ActionLog, TwoThreadsLoggingAtOnceGetDistinctNumbers) {
  constexpr int EACH = 15;
  auto writer = [] {
    for (int i = 0; i < EACH; ++i) log("call", Json::object(), "Called.");
  };
  std::thread a(writer), b(writer);
  a.join();
  b.join();
  std::vector<long long> got = numbers();
  EXPECT_EQ(std::set<long long>(got.begin(), got.end()).size(), 2u * EACH);
  EXPECT_EQ(got.size(), 2u * EACH);
}

TEST_F(ActionLog, TheListingForTheModel) {
  EXPECT_EQ(listed(), "Nothing done in the last 7 days.");
  log("scheduleTask", {{"task", "Call שרה"}, {"at", "18:00"}}, "Scheduled, number 4.",
      Json{{"kind", "task"}, {"id", 4}});
  clock_->advance(60);
  log("useApp", {{"app", "Notes"}},
      Json{{"status", "performed_unverified"},
           {"verification", {{"matched", false}, {"scope", "one final field, not the whole task"}}}});
  clock_->advance(60);
  log("sendMessage", {{"to", std::string(300, 'x')}}, std::string(200, 'y'));
  mark_undone(1);
  mark_undone(99);  // no such entry: nothing changes
  EXPECT_EQ(listed(),
            "[3] Tue 15 Dec 10:15 sendMessage({\"to\": \"" + std::string(192, 'x') + ") → " +
                std::string(150, 'y') + " (can't be undone)\n"
                "[2] Tue 15 Dec 10:14 useApp({\"app\": \"Notes\"}) → {\"status\": "
                "\"performed_unverified\", \"verification\": {\"matched\": false, \"scope\": \"one "
                "final field, not the whole task\"}} [performed_unverified] (one final field, not "
                "the whole task) (can't be undone)\n"
                "[1] Tue 15 Dec 10:13 scheduleTask({\"task\": \"Call שרה\", \"at\": \"18:00\"}) → "
                "Scheduled, number 4. (undone)");
  EXPECT_EQ(find(1).value()["undone"], NOW + 120);
  EXPECT_EQ(find(1).value()["undo"]["id"], 4);
  EXPECT_FALSE(find(99));

  clock_->advance(7 * 86400 - 60);  // the first entry is a week old now
  EXPECT_EQ(listed().substr(0, 3), "[3]");
  EXPECT_EQ(listed(7).find("[1]"), std::string::npos);
  EXPECT_NE(listed(8).find("[1]"), std::string::npos);
  clock_->advance(86400);
  EXPECT_EQ(listed(1), "Nothing done in the last 1 days.");
}

TEST_F(ActionLog, ThePageEscapesEverythingTakenFromTheLog) {
  fs::path page = home_ / "Kelbrin Files" / ".What Orvessa Did.html";
  fs::create_directories(page.parent_path());
  export_html(page);
  std::string empty = base::files::read(page).value();
  EXPECT_NE(empty.find("<tr><td colspan=6>Nothing yet.</td></tr>"), std::string::npos);
  EXPECT_EQ(empty.find("<tr><td>"), std::string::npos);

  log("<script>alert(1)</script>", {{"q", "\"'&<b>"}},
      Json{{"status", "performed_unverified"},
           {"verification", {{"scope", "<i>scope</i>"}}},
           {"reason", "</td></tr></table><script>x()</script>"}},
      Json{{"kind", "file"}, {"id", "/x"}});
  log("sendMessage", {{"to", "דנה"}}, "Sent & done");
  mark_undone(2);
  EXPECT_EQ(export_html(page), page);
  std::string html = base::files::read(page).value();
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_EQ(html.find("<i>"), std::string::npos);
  EXPECT_EQ(html.find("Nothing yet."), std::string::npos);
  EXPECT_NE(html.find("<title>What Orvessa Did</title>"), std::string::npos);
  EXPECT_NE(html.find("<h1>What Orvessa Did</h1><p>Every action the chat took for you. Ask the "
                      "chat \"undo number N\" to take one back.</p>"),
            std::string::npos);
  EXPECT_NE(html.find("<tr><th>#</th><th>When</th><th>What</th><th>With</th><th>Result</th><th>"
                      "</th></tr><tr><td>2</td>"),  // newest first
            std::string::npos);
  EXPECT_NE(html.find("<td><b>sendMessage</b></td><td>{&quot;to&quot;: &quot;דנה&quot;}</td>"
                      "<td>Sent &amp; done<br><b></b> </td><td>undone</td></tr>"),
            std::string::npos);
  EXPECT_NE(html.find("<td><b>&lt;script&gt;alert(1)&lt;/script&gt;</b></td>"
                      "<td>{&quot;q&quot;: &quot;\\&quot;&#x27;&amp;&lt;b&gt;&quot;}</td>"),
            std::string::npos);
  EXPECT_NE(html.find("<br><b>performed_unverified</b> &lt;i&gt;scope&lt;/i&gt;</td>"
                      "<td>can undo: ask the chat</td></tr>"),
            std::string::npos);
  EXPECT_NE(html.find("unicode-bidi:plaintext"), std::string::npos);
  struct stat st{};
  ASSERT_EQ(::stat(page.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ActionLog, TheTrashNeverReplacesAFile) {
  EXPECT_EQ(trash(home_ / "gone.docx"), std::nullopt);
  auto made = [&](const std::string& name, const std::string& content) {
    fs::path p = home_ / "Kelbrin Files" / name;
    fs::create_directories(p.parent_path());
    base::files::write_atomic(p, content);
    return p;
  };
  fs::path bin = home_ / ".Trash";
  EXPECT_EQ(trash(made("report.docx", "one")), bin / "report.docx");
  EXPECT_EQ(trash(made("report.docx", "two")), bin / "report 10-13-20.docx");
  EXPECT_EQ(trash(made("report.docx", "three")), bin / "report 10-13-20 (2).docx");
  EXPECT_EQ(trash(made(".notes", "four")), bin / ".notes");
  EXPECT_EQ(trash(made(".notes", "five")), bin / ".notes 10-13-20");
  EXPECT_EQ(base::files::read(bin / "report.docx"), "one");
  EXPECT_EQ(base::files::read(bin / "report 10-13-20.docx"), "two");
  EXPECT_EQ(base::files::read(bin / "report 10-13-20 (2).docx"), "three");
  EXPECT_FALSE(fs::exists(home_ / "Kelbrin Files" / "report.docx"));
}

TEST_F(ActionLog, TheTrashTakesAFileFromAnotherVolume) {
  fs::path other = "/dev/shm";
  if (!fs::is_directory(other)) GTEST_SKIP() << "no second file system here";
  fs::path dir = base::files::create_private_temp_dir(other, "orvessa-trash-");
  fs::path file = dir / "draft.txt";
  base::files::write_atomic(file, "far away");
  base::files::make_dirs(home_ / ".Trash", 0700);
  base::files::write_atomic(home_ / ".Trash" / "draft.txt", "here already");
  std::optional<fs::path> moved = trash(file);
  fs::remove_all(dir);
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, home_ / ".Trash" / "draft 10-13-20.txt");
  EXPECT_EQ(base::files::read(*moved), "far away");
  EXPECT_EQ(base::files::read(home_ / ".Trash" / "draft.txt"), "here already");
}

}  // namespace
}  // namespace memory::actions
