#include "vimbry/tools/places/notes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "build_paths.h"
#include "base/process.h"
#include "testing/fake_programs.h"
#include "testing/vimbry_run.h"
#include "vimbry/state.h"
#include "vimbry/test_home.h"

namespace vimbry::places {
namespace {

using ::testing::ElementsAre;

struct Row {
  std::string app;
  std::string channel;
  std::string text;
  long long ts;
};

class Notes : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    unsetenv("KELBRIN_MEMORY_DB");
    fetched = false;
    inHebrew = false;
  }
  void TearDown() override {
    unsetenv("KELBRIN_MEMORY_DB");
    TestHome::TearDown();
  }

  // A memory database with the columns the tool reads, made by the real sqlite3 program.
  void keep(const std::filesystem::path& database, const std::vector<Row>& rows) {
    std::filesystem::create_directories(database.parent_path());
    std::string sql = "CREATE TABLE messages (id INTEGER PRIMARY KEY, app TEXT, channel TEXT, sender TEXT, text TEXT, ts REAL);";
    auto quoted = [](const std::string& s) { return "'" + base::text::replace_all(s, "'", "''") + "'"; };
    for (const Row& row : rows)
      sql += "INSERT INTO messages (app, channel, sender, text, ts) VALUES (" + quoted(row.app) + ", " +
             quoted(row.channel) + ", 'me', " + quoted(row.text) + ", " + std::to_string(row.ts) + ");";
    base::ProcessOptions sqlite;
    sqlite.argv = {"/usr/bin/sqlite3", database.string(), sql};
    auto made = base::run_process(sqlite);
    ASSERT_TRUE(made.ok()) << made.err;
  }
  void keepUsual() { keep(root / ".kelbrin_memory" / "messages.db", usualRows()); }

  static std::vector<Row> usualRows() {
    return {{"Notes", "Trip to Eilat", "Book the hotel\nand the car", 100},
            {"Notes", "O'Brien meeting", "talk about the budget", 200},
            {"Notes", "Recipes", "hummus with tahini", 300},
            {"Notes", "Old", "hotel receipts", 50},
            {"Messages", "Dana", "the hotel is booked", 400},
            {"Notes", "Budget", "raise it 50% by May", 20},
            {"Notes", "Rounding", "about 500 shekels", 10}};
  }

  std::string search(std::optional<std::string> words) { return SearchNotes().call({{std::move(words)}}); }

  // Made once the test's home exists.
  ::testing::FakePrograms& fakes() {
    if (!fakes_) fakes_.emplace(root / "sim", root / "fakes");
    return *fakes_;
  }
  std::optional<::testing::FakePrograms> fakes_;
};

TEST_F(Notes, EachRecordOfThreePartsBecomesAHeadingAndItsTrimmedText) {
  fakes().add("/usr/bin/osascript",
            {{.out = "Groceries\tMonday, 1 June 2026 at 9:00:00\t\n  milk\n eggs \t\n\x1e"
                     "Diary\tTuesday\t(locked)\x1e"
                     "Torn\tonly two parts\x1e\x1e"
                     "Tabs\tWednesday\ta\ttabbed text\x1e\n"}});
  EXPECT_EQ(search("  milk \t"),
            "## Groceries (Monday, 1 June 2026 at 9:00:00)\nmilk\n eggs\n\n## Diary (Tuesday)\n(locked)\n\n"
            "## Tabs (Wednesday)\na\ttabbed text");
  EXPECT_TRUE(fetched);
  auto runs = fakes().runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_THAT(runs[0].argv, ElementsAre("-e", std::string(SearchNotes::script), "milk"));
}

TEST_F(Notes, WithoutASearchTheScriptGetsAnEmptyArgument) {
  fakes().add("/usr/bin/osascript", {{.out = "A\tB\tC\x1e"}});
  EXPECT_EQ(search(std::nullopt), "## A (B)\nC");
  EXPECT_THAT(fakes().runs()[0].argv, ElementsAre("-e", std::string(SearchNotes::script), ""));
}

TEST_F(Notes, NotesFailingGivesItsErrorInEnglish) {
  inHebrew = true;
  fakes().add("/usr/bin/osascript",
            {{.argvContains = "refused", .err = "execution error: Not authorized to send Apple events to Notes. (-1743)\n", .status = 1},
             {.err = "execution error: Notes got an error: AppleEvent timed out. (-1712)\n", .status = 1}});
  EXPECT_EQ(search("refused"),
            "Failed to read Notes: Orvessa may not control Notes: System Settings, Privacy & Security, Automation");
  EXPECT_EQ(search("slow"), "Failed to read Notes: execution error: Notes got an error: AppleEvent timed out. (-1712)");
  EXPECT_TRUE(fetched);
}

TEST_F(Notes, NothingInNotesFallsBackOnWhatTheMemoryKept) {
  fakes().add("/usr/bin/osascript", {{.out = "\n"}});
  keepUsual();
  EXPECT_EQ(search("hotel hummus"),
            "Not in Notes now; kept by Orvessa:\n## Recipes\nhummus with tahini\n## Trip to Eilat\nBook the hotel\n"
            "## Old\nhotel receipts");
  EXPECT_EQ(search("at to"), "No notes like that.");
  inHebrew = true;
  EXPECT_EQ(search("nothing"), "לא נמצאו פתקים כאלה.");
}

struct KeptCase {
  const char* name;
  std::string search;
  std::vector<std::string> pieces;
};

class Kept : public Notes, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(Kept, FindsNewestFirstWhatHoldsAWord) {
  keepUsual();
  EXPECT_EQ(SearchNotes::kept(GetParam().search), GetParam().pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Kept,
    ::testing::Values(
        KeptCase{"WordsAreOred", "hotel  HUMMUS", {"## Recipes\nhummus with tahini", "## Trip to Eilat\nBook the hotel", "## Old\nhotel receipts"}},
        KeptCase{"TheTitleCounts", "Eilat", {"## Trip to Eilat\nBook the hotel"}},
        KeptCase{"OnlyTheFirstLineOfAText", "car", {"## Trip to Eilat\nBook the hotel"}},
        KeptCase{"WordsUnderThreeCharactersAreLeftOut", "at to ho", {}},
        KeptCase{"ThreeCharactersAreEnough", "Old", {"## Old\nhotel receipts"}},
        KeptCase{"AQuoteInAWord", "O'Brien", {"## O'Brien meeting\ntalk about the budget"}},
        KeptCase{"AQuoteLeavesTheQueryAlone", "x' OR 'a'='a", {}},
        KeptCase{"AnUnderscoreIsItself", "h_tel", {}},
        KeptCase{"APercentSignIsItself", "%%%", {}},
        KeptCase{"ABackslashIsItself", "\\ot", {}},
        KeptCase{"AWordWithAPercentSign", "50%", {"## Budget\nraise it 50% by May"}},
        KeptCase{"NoSearch", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Notes, AtMostFiveNewestFirstFromTheDatabaseTheEnvironmentNames) {
  std::vector<Row> rows;
  for (int i = 1; i <= 7; ++i) rows.push_back({"Notes", "Budget " + std::to_string(i), "line", i * 10});
  auto elsewhere = root / "elsewhere" / "memory.db";
  keep(elsewhere, rows);
  setenv("KELBRIN_MEMORY_DB", elsewhere.c_str(), 1);
  EXPECT_EQ(SearchNotes::kept("budget"),
            (std::vector<std::string>{"## Budget 7\nline", "## Budget 6\nline", "## Budget 5\nline",
                                      "## Budget 4\nline", "## Budget 3\nline"}));
  unsetenv("KELBRIN_MEMORY_DB");
  EXPECT_TRUE(SearchNotes::kept("budget").empty()) << "no database in the home folder";
}

TEST_F(Notes, TheDatabaseIsOnlyRead) {
  keepUsual();
  auto database = root / ".kelbrin_memory" / "messages.db";
  auto before = base::files::read(database);
  SearchNotes::kept("x'); DELETE FROM messages; --");
  SearchNotes::kept("hotel");
  EXPECT_EQ(base::files::read(database), before);
  EXPECT_EQ(SearchNotes::kept("hummus").size(), 1u);
}

// The memory keeps its database in write-ahead mode and writes to it while the helper reads:
// the helper's read-only reader reads the last commit, and a write in progress never hides it.
TEST_F(Notes, AStoreInWriteAheadModeIsReadWhileItsWriterWrites) {
  keepUsual();
  auto database = root / ".kelbrin_memory" / "messages.db";
  base::ProcessOptions options;
  options.argv = {"/usr/bin/sqlite3", database.string()};
  base::Child writer(options);
  ASSERT_TRUE(writer.write("PRAGMA journal_mode = WAL;\nBEGIN EXCLUSIVE;\n"
                           "INSERT INTO messages (app, channel, text, ts) VALUES ('Notes', 'New', 'hummus again', 900);\n"
                           "SELECT 'holding';\n"));
  ASSERT_EQ(writer.read_line(), "wal");
  ASSERT_EQ(writer.read_line(), "holding");
  EXPECT_EQ(SearchNotes::kept("hummus"), (std::vector<std::string>{"## Recipes\nhummus with tahini"}));
  ASSERT_TRUE(writer.write("COMMIT;\nSELECT 'committed';\n"));
  ASSERT_EQ(writer.read_line(), "committed");
  EXPECT_EQ(SearchNotes::kept("hummus"),
            (std::vector<std::string>{"## New\nhummus again", "## Recipes\nhummus with tahini"}));
  EXPECT_TRUE(writer.wait().ok());
}

TEST_F(Notes, RunByNameTheSimulatedNotesAnswerAndTheResultIsMarkedFetched) {
  ::testing::VimbryRun run(VIMBRY_BINARY);
  base::files::write_atomic(run.sim() / "notes.json", R"({"notes": [
      {"name": "Packing list", "text": "  passport\nadapter  ", "modified": 1750000000},
      {"name": "Recipes", "text": "hummus", "modified": 1750000000}]})");
  base::Json result = run.runTool("searchNotes", {{"search", "passport"}});
  std::string text = result.value("result", std::string());
  EXPECT_TRUE(text.starts_with("## Packing list (") && text.ends_with(")\npassport\nadapter")) << run.last().out;
  EXPECT_EQ(result["fetched"], true);
}

}  // namespace
}  // namespace vimbry::places
