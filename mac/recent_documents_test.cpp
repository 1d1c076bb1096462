// The notes and documents changed lately: Notes' script, Spotlight's search over real files,
// and the paths and sizes the reader leaves out.
#include "mac/recent_documents.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/decimal.h"
#include "base/file_times.h"
#include "base/files.h"
#include "base/json.h"
#include "base/text.h"
#include "mac/local_data_test_fixture.h"
#include "platform/system/sim_dir.h"
#include "platform/system/system_programs.h"

namespace mac {
namespace {

using testing::NOW;
namespace fs = std::filesystem;

// Sets a file's modification time (epoch seconds).
void touch(const fs::path& path, double epoch) {
  struct timespec times[2];
  for (auto& t : times) {
    t.tv_sec = static_cast<time_t>(std::floor(epoch));
    t.tv_nsec = static_cast<long>((epoch - std::floor(epoch)) * 1e9);
  }
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

class RecentDocuments : public testing::LocalDataTest {
 protected:
  void SetUp() override {
    LocalDataTest::SetUp();
    base::files::make_private_dir(platform::sim_dir());
  }

  // A document under the home folder, changed `ago` seconds before the real now (Spotlight's
  // stand-in looks at the real clock, as the file system does).
  fs::path document(const std::string& relative, const std::string& text, double ago) {
    const fs::path path = home.path() / relative;
    fs::create_directories(path.parent_path());
    base::files::write_atomic(path, text);
    touch(path, real_now - ago);
    return path;
  }
  void notes(const base::Json& list) {
    base::files::write_atomic(platform::sim_dir() / "notes.json", base::dump(base::Json{{"notes", list}}));
  }
  static std::vector<std::string> sources(const std::vector<core::DocumentRow>& rows, const std::string& app) {
    std::vector<std::string> found;
    for (const auto& row : rows)
      if (row.app == app) found.push_back(row.source);
    return found;
  }

  double real_now = base::SystemClock().time();
};

TEST_F(RecentDocuments, AFolderOfTenChangedDocumentsGivesItsThreeNewest) {
  std::vector<fs::path> reports;
  for (int i = 0; i < 10; ++i)
    reports.push_back(document("Documents/Reports/r" + std::to_string(i) + ".txt", "report " + std::to_string(i),
                               (i + 1) * 60));
  const fs::path plan = document("Documents/plan.md", "# Plan\nShip it.", 1800);

  auto rows = recent_documents(2, 40);
  EXPECT_EQ(sources(rows, "File"),
            (std::vector<std::string>{reports[0].string(), reports[1].string(), reports[2].string(), plan.string()}));
  ASSERT_FALSE(rows.empty());
  const core::DocumentRow& newest = rows.front();
  const double changed = *base::files::modified_time(reports[0]);
  EXPECT_EQ(newest.title, "r0.txt");
  EXPECT_EQ(newest.version, base::shortest_decimal(changed));
  EXPECT_DOUBLE_EQ(newest.time, changed);
  EXPECT_EQ(newest.text, "report 0");

  EXPECT_EQ(sources(recent_documents(2, 2), "File"),
            (std::vector<std::string>{reports[0].string(), reports[1].string()}))
      << "then the first `count`";
  auto spotlight = platform::sim::program_runs("mdfind");
  ASSERT_FALSE(spotlight.empty());
  EXPECT_EQ(spotlight.back()[1], home.path().string());
  EXPECT_EQ(spotlight.back()[2], std::string("kMDItemFSContentChangeDate >= $time.today(-1) && (") +
                                     detail::_DOCUMENTS + ")");
}

TEST_F(RecentDocuments, HiddenToolAndLibraryPathsAndLargeFilesAreLeftOutAndCloudFoldersKept) {
  const fs::path icloud = document("Library/Mobile Documents/com~apple~CloudDocs/trip.txt", "Trip plans", 60);
  const fs::path drive = document("Library/CloudStorage/Drive-me/notes.html", "<p>Shared notes</p>", 60);
  for (const char* left_out :
       {".hidden/a.txt", "Documents/.draft.txt", "code/node_modules/pkg/readme.txt", "code/venv/readme.txt",
        "code/app/build/out.txt", "Library/Preferences/settings.txt", "code/app.py", "Documents/data.json"})
    document(left_out, "left out", 60);
  document("Documents/old.txt", "changed five days ago", 5 * 86400);
  const fs::path big = document("Documents/big.txt", "", 60);
  fs::resize_file(big, DOCUMENT_BYTES);
  touch(big, real_now - 60);

  auto rows = recent_documents(2, 40);
  auto found = sources(rows, "File");
  std::sort(found.begin(), found.end());
  std::vector<std::string> expected{drive.string(), icloud.string()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  for (const auto& row : rows) {
    if (row.source == drive.string()) EXPECT_EQ(base::text::strip(row.text), "Shared notes");
  }
}

TEST_F(RecentDocuments, KeptPathsAreTheHomeFoldersOwnDocuments) {
  const std::string h = home.path().string();
  struct Case {
    std::string path;
    bool kept;
  };
  for (const Case& c : {Case{h + "/Documents/a.txt", true}, Case{h + "/a.txt", true},
                        Case{"/etc/hosts", false}, Case{h + "x/a.txt", false},
                        Case{h + "/.config/a.txt", false}, Case{h + "/p/site-packages/a.txt", false},
                        Case{h + "/p/dist/a.txt", false}, Case{h + "/p/DerivedData/a.txt", false},
                        Case{h + "/p/__pycache__/a.txt", false}, Case{h + "/Library/Mail/a.txt", false},
                        Case{h + "/Library/CloudStorage/x/a.txt", true}})
    EXPECT_EQ(detail::_kept_path(c.path), c.kept) << c.path;
}

TEST_F(RecentDocuments, NotesChangedLatelyComeFirstWithoutProtectedOrBlankOnes) {
  notes(base::Json::array({
      {{"id", "x-coredata://note/1"}, {"name", "Groceries"}, {"text", "milk\neggs"}, {"modified", real_now - 3600}},
      {{"id", "x-coredata://note/2"}, {"name", "Bank"}, {"text", "pin"}, {"modified", real_now - 60}, {"locked", true}},
      {{"id", "x-coredata://note/3"}, {"name", "Old"}, {"text", "old"}, {"modified", real_now - 3 * 86400}},
      {{"id", "x-coredata://note/4"}, {"name", "Empty"}, {"text", "  \n "}, {"modified", real_now - 60}},
  }));
  const fs::path file = document("Documents/a.txt", "a document", 60);

  auto rows = recent_documents(2, 40);
  ASSERT_EQ(rows.size(), 2u);
  const core::DocumentRow& note = rows[0];
  EXPECT_EQ(note.app, "Notes");
  EXPECT_EQ(note.source, "note:x-coredata://note/1");
  EXPECT_EQ(note.title, "Groceries");
  EXPECT_EQ(note.text, "milk\neggs");
  EXPECT_NEAR(note.time, NOW - 3600, 2);
  EXPECT_EQ(note.version, std::to_string(static_cast<long long>(std::nearbyint(note.time / 60))));
  EXPECT_EQ(rows[1].source, file.string());

  auto scripts = platform::sim::program_runs("osascript");
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0], (std::vector<std::string>{"-e", detail::_NOTES_SCRIPT, "172800"}))
      << "the seconds go as an argument, never into the script";
}

TEST_F(RecentDocuments, ANotesFailureIsLoggedAndTheDocumentsAreStillRead) {
  base::files::write_atomic(
      platform::sim_dir() / "osascript.json",
      R"({"error": {"notes recent": {"message": "Notes got an error: AppleEvent timed out.", "number": -1712}}})");
  const fs::path file = document("Documents/a.txt", "a document", 60);

  auto rows = recent_documents(2, 40);
  EXPECT_EQ(sources(rows, "File"), std::vector<std::string>{file.string()});
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("Reading Notes failed: ")) << log[0];
  EXPECT_NE(log[0].find("Notes got an error: AppleEvent timed out. (-1712)"), std::string::npos) << log[0];
}

}  // namespace
}  // namespace mac
