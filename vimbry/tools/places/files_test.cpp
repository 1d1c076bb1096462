// recentFiles and findFiles over a home folder of real files, with a Spotlight stand-in that
// walks it or answers as a test scripts.
#include "vimbry/tools/places/files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "build_paths.h"
#include "base/clock.h"
#include "base/files.h"
#include "base/text.h"
#include "platform/stores/calendar.h"
#include "platform/stores/date_formatter.h"
#include "testing/fake_programs.h"
#include "testing/pdf_files.h"
#include "vimbry/state.h"
#include "vimbry/test_home.h"

namespace vimbry::places {
namespace {

namespace fs = std::filesystem;
namespace fm = platform::fm;

class Files : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    // The home folder apart from the simulated Mac's folder and the fakes, which Spotlight's
    // stand-in would otherwise find.
    home = root / "home";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    fetched = false;
    inHebrew = false;
  }
  void TearDown() override {
    fetched = false;
    inHebrew = false;
    TestHome::TearDown();
  }

  ::testing::FakePrograms& fakes() {
    if (!fakes_) fakes_.emplace(root / "sim", root / "fakes");
    return *fakes_;
  }
  void walkingSpotlight() {
    fakes().add("/usr/bin/mdfind", {{.sh = "exec python3 '" + std::string(ORVESSA_SOURCE_DIR) + "/testing/fake_mdfind.py' \"$@\""}});
  }
  void spotlightLists(const std::vector<std::string>& paths) {
    fakes().add("/usr/bin/mdfind", {{.out = base::text::join(paths, "\n") + "\n"}});
  }
  // The query of each Spotlight search so far.
  std::vector<std::string> queries() {
    std::vector<std::string> asked;
    for (const auto& run : fakes().runs()) {
      EXPECT_EQ(run.argv.size(), 3u);
      EXPECT_EQ(run.argv[0], "-onlyin");
      EXPECT_EQ(run.argv[1], home.string());
      asked.push_back(run.argv.back());
    }
    return asked;
  }

  // A file under the home folder, its folders made; with times, its access and modification
  // times in epoch seconds.
  std::string file(const std::string& relative, std::string_view bytes = "text",
                   std::optional<std::pair<long, long>> times = std::nullopt) {
    const fs::path path = home / relative;
    fs::create_directories(path.parent_path());
    base::files::write_atomic(path, bytes);
    if (times) {
      const timespec set[2] = {{times->first, 0}, {times->second, 0}};
      EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), set, 0), 0);
    }
    return path.string();
  }
  std::string link(const std::string& relative, const fs::path& target) {
    const fs::path path = home / relative;
    fs::create_directories(path.parent_path());
    fs::create_symlink(target, path);
    return path.string();
  }

  static std::string recent(base::Json arguments = base::Json::object()) {
    return RecentFiles().call(fm::GeneratedContent(std::move(arguments)));
  }
  static std::string find(base::Json arguments) { return FindFiles().call(fm::GeneratedContent(std::move(arguments))); }
  static std::string read(const std::string& path, std::optional<long long> from = std::nullopt) {
    base::Json arguments = {{"query", "anything"}, {"read", path}};
    if (from) arguments["from"] = *from;
    return find(std::move(arguments));
  }

  static std::string recentDate(double time) {
    return platform::format_styles(time, platform::DateStyle::medium, platform::DateStyle::short_style, "en",
                                   platform::Calendar::current());
  }
  static std::string foundDate(double time) {
    return platform::format_styles(time, platform::DateStyle::medium, platform::DateStyle::none, "en",
                                   platform::Calendar::current());
  }

  fs::path home;
  std::optional<::testing::FakePrograms> fakes_;
};

TEST_F(Files, AllowedKeepsToTheUsersDocuments) {
  const std::string h = home.string();
  const std::vector<std::pair<std::string, bool>> cases{
      {h + "/Documents/contract.pdf", true},
      {h + "/code/app/build/out.txt", true},
      {h + "/Library/Mobile Documents/com~apple~CloudDocs/plan.txt", true},
      {h + "/Library/CloudStorage/Dropbox/Shared/plan.txt", true},
      {h + "/Library/CloudStorage/Dropbox/.private/plan.txt", false},
      {h + "/Library/Preferences/settings.plist", false},
      {h + "/Library/Mail/V10/inbox.emlx", false},
      {h + "/.ssh/id_ed25519", false},
      {h + "/Documents/.notes.txt", false},
      {h + "/code/web/node_modules/left-pad/index.js", false},
      {h + "/code/tool/venv/bin/activate", false},
      {h + "/code/tool/lib/site-packages/six.py", false},
      {h + "/code/app/.build/debug/app", false},
      {h + "/Developer/DerivedData/App/info.plist", false},
      {h + "/code/tool/__pycache__/main.pyc", false},
      {h, false},
      {h + "-other/Documents/plan.txt", false},
      {"/etc/passwd", false},
      {"Documents/plan.txt", false},
  };
  for (const auto& [path, allowed] : cases) EXPECT_EQ(FindFiles::allowed(path), allowed) << path;
}

TEST_F(Files, ALinkIsJudgedByWhereItLeads) {
  const std::string inside = file("Documents/real.txt", "the real text");
  file("Library/Preferences/secret.plist", "secret");
  file(".hidden/secret.txt", "secret");
  const fs::path outside = root / "outside.txt";
  base::files::write_atomic(outside, "outside");

  EXPECT_EQ(FindFiles::admitted(link("Documents/good.txt", inside)), fs::canonical(inside).string());
  EXPECT_EQ(FindFiles::admitted(link("Documents/folder", home / "Documents")), fs::canonical(home / "Documents").string());
  EXPECT_EQ(FindFiles::admitted((home / "Documents/nothing.txt").string()), (home / "Documents/nothing.txt").string());
  for (const auto& [name, target] : std::vector<std::pair<std::string, fs::path>>{
           {"out.txt", outside},
           {"prefs.txt", home / "Library/Preferences/secret.plist"},
           {"hidden.txt", home / ".hidden/secret.txt"},
           {"etc", "/etc"}}) {
    const std::string path = link("Documents/" + name, target);
    EXPECT_TRUE(FindFiles::allowed(path)) << "as written, " << path;
    EXPECT_EQ(FindFiles::admitted(path), std::nullopt) << path;
    EXPECT_EQ(read(path), "That file can't be read.") << path;
  }
  EXPECT_EQ(read((home / "Documents/etc/hostname").string()), "That file can't be read.");
  EXPECT_EQ(read((home / "Documents/good.txt").string()), "the real text");

  walkingSpotlight();
  EXPECT_EQ(find({{"query", "secret"}}), "No files like that.");
  EXPECT_EQ(recent({{"search", "prefs"}}), "No files opened or changed then.");
}

TEST_F(Files, TheDaysGiveTheOffsetOfTheSpotlightQuery) {
  walkingSpotlight();
  const std::vector<std::pair<std::optional<long long>, int>> cases{
      {std::nullopt, 2}, {0, 0}, {1, 0}, {-4, 0}, {2, 1}, {60, 59}, {400, 59}};
  std::vector<std::string> expected;
  for (const auto& [days, offset] : cases) {
    recent(days ? base::Json{{"days", *days}} : base::Json::object());
    const std::string n = std::to_string(offset);
    expected.push_back("(kMDItemLastUsedDate >= $time.today(-" + n + ") || kMDItemFSContentChangeDate >= $time.today(-" +
                       n + ")) && kMDItemContentTypeTree == public.content");
  }
  EXPECT_EQ(queries(), expected);
}

TEST_F(Files, TheSearchLooksAtTheFilesOwnNameIgnoringCase) {
  walkingSpotlight();
  const double now = base::clock().time();
  const std::string dana = file("Documents/Contract-Dana.txt", "x", std::pair{long(now), long(now)});
  const std::string lower = file("Documents/old contract.txt", "x", std::pair{long(now) - 60, long(now) - 60});
  file("Contracts/notes.txt");
  EXPECT_EQ(recent({{"search", " CONTRACT\t"}}),
            "- " + dana + " (" + recentDate(long(now)) + ")\n- " + lower + " (" + recentDate(long(now) - 60) + ")");
  EXPECT_EQ(base::text::split(recent({{"search", "   "}}), "\n").size(), 3u);
  EXPECT_EQ(recent({{"search", "invoice"}}), "No files opened or changed then.");
  inHebrew = true;
  EXPECT_EQ(recent({{"search", "invoice"}}), "לא נפתחו או השתנו קבצים בזמן הזה.");
  EXPECT_FALSE(fetched);
}

TEST_F(Files, RecentDropsBuildOutputAndBundlesThatFindKeeps) {
  const std::vector<std::string> paths{
      file("code/app/build/report.txt", "x", std::pair{4000L, 4000L}),
      file("code/site/dist/index.html", "x", std::pair{3000L, 3000L}),
      file("Applications/Tool.app/Contents/Info.plist", "x", std::pair{2000L, 2000L}),
      file("Documents/plan.txt", "x", std::pair{1000L, 1000L}),
  };
  spotlightLists(paths);
  EXPECT_EQ(recent(), "- " + paths[3] + " (" + recentDate(1000) + ")");
  const std::string found = find({{"query", "plan"}});
  for (const std::string& path : paths) EXPECT_NE(found.find("- " + path + " ("), std::string::npos) << found;
}

TEST_F(Files, NewestFirstEqualDatesInSpotlightsOrderUnreadableDatesLast) {
  const long day = 86400;
  const std::string used = file("a/used.txt", "x", std::pair{1'700'000'000L + 9 * day, 1'700'000'000L});
  const std::string first = file("a/first.txt", "x", std::pair{1'700'000'000L, 1'700'000'000L + 5 * day});
  const std::string gone = (home / "a/gone.txt").string();
  const std::string second = file("a/second.txt", "x", std::pair{1'700'000'000L, 1'700'000'000L + 5 * day});
  const std::string old = file("a/old.txt", "x", std::pair{1'700'000'000L, 1'700'000'000L + 1 * day});
  spotlightLists({gone, used, first, second, old});

  // The later of last use and content change, for recent files.
  EXPECT_EQ(recent(), "- " + used + " (" + recentDate(1'700'000'000.0 + 9 * day) + ")\n- " + first + " (" +
                          recentDate(1'700'000'000.0 + 5 * day) + ")\n- " + second + " (" +
                          recentDate(1'700'000'000.0 + 5 * day) + ")\n- " + old + " (" +
                          recentDate(1'700'000'000.0 + day) + ")\n- " + gone + " (" + recentDate(-62135596800.0) +
                          ")");
  // The content change alone, for found files.
  EXPECT_EQ(find({{"query", "x"}}), "- " + first + " (" + foundDate(1'700'000'000.0 + 5 * day) + ")\n- " + second +
                                        " (" + foundDate(1'700'000'000.0 + 5 * day) + ")\n- " + old + " (" +
                                        foundDate(1'700'000'000.0 + day) + ")\n- " + used + " (" +
                                        foundDate(1'700'000'000.0) + ")\n- " + gone + " (" +
                                        foundDate(-62135596800.0) + ")");
}

TEST_F(Files, AtMostTwentyRecentAndTenFoundOfTheFirst300Kept) {
  std::vector<std::string> paths;
  for (int i = 0; i < 305; ++i) {
    // Later files are newer, but only the first 300 that pass have their dates read.
    paths.push_back(file("many/f" + std::to_string(i) + ".txt", "x", std::pair{1000L + i, 1000L + i}));
  }
  paths.insert(paths.begin(), (home / ".hidden/skipped.txt").string());
  spotlightLists(paths);
  const std::vector<std::string> recentLines = base::text::split(recent(), "\n");
  ASSERT_EQ(recentLines.size(), 20u);
  EXPECT_EQ(recentLines.front(), "- " + paths[300] + " (" + recentDate(1299) + ")");
  const std::vector<std::string> foundLines = base::text::split(find({{"query", "f"}}), "\n");
  ASSERT_EQ(foundLines.size(), 10u);
  EXPECT_EQ(foundLines.back(), "- " + paths[291] + " (" + foundDate(1290) + ")");
}

TEST_F(Files, AFailedOrMissingSpotlightFindsNothing) {
  fakes().use("/usr/bin/mdfind", (root / "no-such-program").string());
  EXPECT_EQ(recent(), "No files opened or changed then.");
  EXPECT_EQ(find({{"query", "plan"}}), "No files like that.");
  const std::string plan = file("Documents/plan.txt");
  fakes().add("/usr/bin/mdfind", {{.err = plan + ": the index is off\n", .status = 1}});
  EXPECT_EQ(find({{"query", "plan"}}), "No files like that.");
  inHebrew = true;
  EXPECT_EQ(find({{"query", "plan"}}), "לא נמצאו קבצים כאלה.");
}

TEST_F(Files, FindSearchesByNameOrContentWithTheQueryAsGiven) {
  walkingSpotlight();
  const std::string invoice = file("Documents/invoice-march.pdf", "x", std::pair{1000L, 2'000'000'000L});
  const std::string letter = file("Documents/letter.txt", "About the contract with Dana", std::pair{1000L, 1'900'000'000L});
  file(".Trash/contract.txt", "contract with Dana");
  EXPECT_EQ(find({{"query", "kind:pdf invoice"}}), "- " + invoice + " (" + foundDate(2'000'000'000) + ")");
  EXPECT_EQ(find({{"query", "contract Dana"}}), "- " + letter + " (" + foundDate(1'900'000'000) + ")");
  EXPECT_EQ(queries(), (std::vector<std::string>{"kind:pdf invoice", "contract Dana"}));
  EXPECT_TRUE(fetched);
}

TEST_F(Files, ALongFileIsReadInPartsAndReadWinsOverTheQuery) {
  walkingSpotlight();
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "שלום abcde";  // ten characters, Hebrew among them
  ASSERT_EQ(base::text::grapheme_count(text), 20000u);
  const std::string path = file("Documents/long.txt", text);
  EXPECT_EQ(read(path), base::text::grapheme_slice(text, 0, 8000) +
                            "\n\n(12000 more characters: read again with from 8000)");
  EXPECT_EQ(read(path, -5), read(path));
  EXPECT_EQ(read(path, 16000), base::text::grapheme_slice(text, 16000, 20000));
  EXPECT_EQ(read(path, 20000), "");
  EXPECT_TRUE(fakes().runs().empty()) << "the query was searched";
}

TEST_F(Files, ThePathIsExpandedAndStandardisedBeforeItIsJudged) {
  file("Documents/plan.txt", "the plan");
  file("Library/Preferences/secret.txt", "secret");
  EXPECT_EQ(read(" ~/Documents/plan.txt\t"), "the plan");
  EXPECT_EQ(read("~/Documents/./old/../plan.txt"), "the plan");
  EXPECT_EQ(read("~/Documents/../Library/Preferences/secret.txt"), "That file can't be read.");
  EXPECT_EQ(read("/etc/hostname"), "That file can't be read.");
  EXPECT_EQ(read("~/Documents/missing.txt"), "Could not read that file.");
  inHebrew = true;
  EXPECT_EQ(read("~/Documents/../Library/Preferences/secret.txt"), "אי אפשר לקרוא את הקובץ הזה.");
  EXPECT_EQ(read("~/Documents/missing.txt"), "לא הצלחתי לקרוא את הקובץ.");
}

TEST_F(Files, EachKindOfDocumentGivesItsText) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {file("Documents/a.txt", "plain words"), "plain words"},
      {file("Documents/b.rtf", R"({\rtf1\ansi{\fonttbl{\f0 Helvetica;}}\f0 rich \b words\b0})"), "rich words"},
      {file("Documents/c.html", "<html><body><h1>Title</h1><p>html words</p></body></html>"), "Title\nhtml words\n"},
      {file("Documents/d.PDF", ::testing::hand_made_pdf({"first page", "second page"})), "first page\nsecond page\n"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(read(path), expected) << path;
  for (const std::string& unread : {file("Documents/empty.txt", ""), file("Documents/blank.pdf", ::testing::hand_made_pdf({""})),
                                    file("Documents/broken.pdf", "not a pdf"),
                                    file("Documents/picture.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10))}) {
    EXPECT_EQ(read(unread), "Could not read that file.") << unread;
  }
}

TEST_F(Files, FindSetsFetchedEvenWhenItRefusesAndRecentNever) {
  walkingSpotlight();
  file("Documents/plan.txt");
  recent();
  EXPECT_FALSE(fetched);
  EXPECT_EQ(read("/etc/hostname"), "That file can't be read.");
  EXPECT_TRUE(fetched);
  fetched = false;
  find({{"query", "nothing-like-this"}});
  EXPECT_TRUE(fetched);
}

}  // namespace
}  // namespace vimbry::places
