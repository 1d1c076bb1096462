// The browsers' history, bookmarks and downloads, read from profiles in the shapes the
// browsers keep.
#include "mac/browser_history.h"

#include <gtest/gtest.h>

#include <system_error>

#include "base/files.h"
#include "base/json.h"
#include "core/chat_data.h"
#include "core/gathering.h"
#include "core/settings.h"
#include "mac/backend.h"
#include "mac/local_data.h"
#include "mac/local_data_test_fixture.h"
#include "mac/permissions.h"

namespace mac {
namespace {

using testing::NOW;
namespace fs = std::filesystem;
using ::testing::SqliteFile;
using Lines = std::vector<std::string>;

std::int64_t chromium_time(double epoch) {
  return static_cast<std::int64_t>((epoch + 11644473600.0) * 1e6);
}

class BrowserHistory : public testing::LocalDataTest {
 protected:
  // A profile's History, kept open in write-ahead mode as the running browser keeps it.
  SqliteFile& profile(const std::string& folder, const std::string& name = "Default") {
    open.push_back(std::make_unique<SqliteFile>(::testing::chromium_history(folder, name),
                                                ::testing::CHROMIUM_HISTORY_SCHEMA,
                                                /*wal=*/true));
    return *open.back();
  }
  static void visit(SqliteFile& history, const std::string& url, const std::string& title,
                    double epoch) {
    history.run("INSERT INTO urls (url, title, last_visit_time) VALUES (?, ?, ?)",
                {url, title, chromium_time(epoch)});
  }
  void safari_visit(const std::string& url, const std::string& title, double epoch) {
    safari.run("INSERT OR IGNORE INTO history_items (url) VALUES (?)", {url});
    safari.run(
        "INSERT INTO history_visits (history_item, visit_time, title) "
        "SELECT id, ?, ? FROM history_items WHERE url = ?",
        {epoch - APPLE_EPOCH, title.empty() ? ::testing::SqlParam{nullptr} : title, url});
  }
  static std::string setting() { return core::settings()->value("browser_history", ""); }

  std::vector<std::unique_ptr<SqliteFile>> open;
  SqliteFile safari{SAFARI_HISTORY(), ::testing::SAFARI_SCHEMA};
};

TEST_F(BrowserHistory, OnePageInTwoBrowsersIsItsLaterVisitAndSafariKeepsEachVisit) {
  auto& chrome = profile("Google/Chrome");
  auto& brave = profile("BraveSoftware/Brave-Browser");
  visit(chrome, "https://news.example/a", "Story", NOW - 7200);
  visit(brave, "https://news.example/a", "Story", NOW - 3600);
  visit(chrome, "https://docs.example/", "Docs", NOW - 10 * 86400);  // before the days asked
  chrome.exec("INSERT INTO urls (url, title, last_visit_time) VALUES ('https://odd/', 'Odd', 'x')");
  safari_visit("https://shop.example/", "Shop", NOW - 1800);
  safari_visit("https://shop.example/", "", NOW - 600);

  EXPECT_EQ(browser_history(), (Lines{
                                   "Safari · Tue 03 Mar 2026 11:50 ·  · https://shop.example/",
                                   "Safari · Tue 03 Mar 2026 11:30 · Shop · https://shop.example/",
                                   "Brave · Tue 03 Mar 2026 11:00 · Story · https://news.example/a",
                               }));
  EXPECT_EQ(setting(), "allowed");
  EXPECT_EQ(browser_history("", 7, 1).size(), 1u);
  EXPECT_EQ(browser_history("", 30).back(),
            "Chrome · Sat 21 Feb 2026 12:00 · Docs · https://docs.example/");
  EXPECT_TRUE(left_in_temporary().empty()) << "every copy is removed";
}

TEST_F(BrowserHistory, TheSearchIsFoundInTitleOrAddressAndItsSignsAreLetters) {
  auto& chrome = profile("Google/Chrome");
  visit(chrome, "https://a.example/sale", "Up to 100% off", NOW - 60);
  visit(chrome, "https://b.example/100x", "Wide", NOW - 120);
  visit(chrome, "https://c.example/", "Quarterly REPORT", NOW - 180);
  visit(chrome, "https://d.example/my_page", "Mine", NOW - 240);
  safari_visit("https://e.example/report", "", NOW - 300);

  struct Case {
    const char* search;
    Lines addresses;
  };
  const Case cases[] = {
      {"100%", {"https://a.example/sale"}},
      {"report", {"https://c.example/", "https://e.example/report"}},
      {"my_p", {"https://d.example/my_page"}},
      {"a_e", {}},  // not "sale" nor "a.example"
      {"nothing", {}},
  };
  for (const auto& c : cases) {
    Lines addresses;
    for (const auto& row : detail::_browser_rows(c.search, 7, 60, "visits").rows)
      addresses.push_back(row.address);
    EXPECT_EQ(addresses, c.addresses) << c.search;
  }
}

TEST_F(BrowserHistory, RowsStillOnlyInTheWriteAheadLogAreSeenThroughTheCopy) {
  auto& chrome = profile("Google/Chrome");
  visit(chrome, "https://fresh.example/", "Fresh", NOW - 60);
  fs::path history = ::testing::chromium_history("Google/Chrome", "Default");
  ASSERT_GT(fs::file_size(fs::path(history.string() + "-wal")), 0u);
  {
    // The main file alone does not hold the row yet.
    fs::copy_file(history, home.path() / "alone.db");
    SqliteFile alone(home.path() / "alone.db");
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(alone.handle(), "SELECT count(*) FROM urls", -1, &count, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 0);
    sqlite3_finalize(count);
  }
  auto rows = detail::_browser_rows("", 7, 60, "visits").rows;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (BrowserRow{NOW - 60, "Chrome", "Fresh", "https://fresh.example/"}));
  EXPECT_TRUE(left_in_temporary().empty());
  // The browser goes on writing into its own files.
  visit(chrome, "https://later.example/", "Later", NOW - 30);
  EXPECT_EQ(detail::_browser_rows("", 7, 60, "visits").rows.size(), 2u);
}

TEST_F(BrowserHistory, ABrowserKeptOutIsNamedAndTheOthersStillGiveRows) {
  visit(profile("Google/Chrome"), "https://chrome.example/", "C", NOW - 60);
  visit(profile("Microsoft Edge"), "https://edge.example/", "E", NOW - 120);
  visit(profile("Vivaldi"), "https://vivaldi.example/", "V", NOW - 180);
  auto lister = [](std::errc chrome_error, std::errc edge_error) {
    return [=](const fs::path& folder) -> std::vector<fs::path> {
      std::string name = folder.filename().string();
      if (name == "Chrome") throw fs::filesystem_error("kept out", folder, std::make_error_code(chrome_error));
      if (name == "Microsoft Edge") throw fs::filesystem_error("kept out", folder, std::make_error_code(edge_error));
      return list_directory(folder);
    };
  };

  Lines lines = browser_history("", 7, 60, "visits",
                                lister(std::errc::permission_denied, std::errc::no_such_file_or_directory));
  EXPECT_EQ(setting(), "blocked for Chrome");
  EXPECT_EQ(lines, (Lines{"Vivaldi · Tue 03 Mar 2026 11:57 · V · https://vivaldi.example/"}));

  browser_history("", 7, 60, "visits",
                  lister(std::errc::permission_denied, std::errc::operation_not_permitted));
  EXPECT_EQ(setting(), "blocked for Chrome, Edge");
  EXPECT_EQ(browser_history().size(), 3u);
  EXPECT_EQ(setting(), "allowed");
}

TEST_F(BrowserHistory, ADamagedProfileIsLoggedAndSkippedAndItsCopyRemoved) {
  visit(profile("Google/Chrome", "Profile 1"), "https://good.example/", "Good", NOW - 60);
  fs::path damaged = ::testing::chromium_history("Google/Chrome", "Default");
  fs::create_directories(damaged.parent_path());
  base::files::write_atomic(damaged, std::string(8192, '\x07'));
  fs::create_directories(::testing::chromium_history("Arc/User Data", "Default").parent_path());

  auto rows = detail::_browser_rows("", 7, 60, "visits").rows;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].address, "https://good.example/");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("Could not read " + damaged.string() + ": ")) << log[0];
  EXPECT_TRUE(left_in_temporary().empty());
}

TEST_F(BrowserHistory, WithoutFullDiskAccessSafariAddsNothing) {
  visit(profile("Google/Chrome"), "https://chrome.example/", "C", NOW - 60);
  safari_visit("https://safari.example/", "S", NOW - 30);
  EXPECT_EQ(browser_history().size(), 2u);
  fs::remove(TCC_DB());
  EXPECT_EQ(browser_history(), (Lines{"Chrome · Tue 03 Mar 2026 11:59 · C · https://chrome.example/"}));
}

TEST_F(BrowserHistory, DownloadsShowTheSavedFileAndThePageItCameFrom) {
  auto& chrome = profile("Google/Chrome");
  auto download = [&](const std::string& path, const std::string& tab, const std::string& referrer,
                      double epoch) {
    chrome.run("INSERT INTO downloads (target_path, start_time, referrer, tab_url) VALUES (?, ?, ?, ?)",
               {path, chromium_time(epoch), referrer, tab});
  };
  download("/Users/me/Downloads/report.pdf", "https://site.example/reports", "https://ref.example/", NOW - 600);
  download("/Users/me/Downloads/photo.jpg", "", "https://photos.example/album", NOW - 300);
  EXPECT_EQ(browser_history("", 7, 60, "downloads"),
            (Lines{
                "Chrome · Tue 03 Mar 2026 11:55 · /Users/me/Downloads/photo.jpg · https://photos.example/album",
                "Chrome · Tue 03 Mar 2026 11:50 · /Users/me/Downloads/report.pdf · https://site.example/reports",
            }));
  EXPECT_EQ(browser_history("report", 7, 60, "downloads").size(), 1u);
  EXPECT_THROW(browser_history("", 7, 60, "tabs"), std::invalid_argument);
}

// Bookmarks files as Chromium writes them: roots holding folders, times as text.
base::Json bookmark(const std::string& name, const std::string& url, double epoch) {
  return {{"date_added", std::to_string(chromium_time(epoch))}, {"name", name}, {"type", "url"},
          {"url", url}};
}
base::Json folder(const std::string& name, base::Json children) {
  return {{"children", std::move(children)}, {"name", name}, {"type", "folder"}};
}
void write_bookmarks(const std::string& browser_folder, const base::Json& roots) {
  fs::path file = ::testing::chromium_history(browser_folder, "Default").parent_path() / "Bookmarks";
  fs::create_directories(file.parent_path());
  base::files::write_atomic(file, base::dump(base::Json{{"roots", roots}, {"version", 1}}));
}

TEST_F(BrowserHistory, BookmarksAreNamedByTheirFolders) {
  write_bookmarks(
      "Google/Chrome",
      {{"bookmark_bar",
        folder("Bookmarks bar",
               {bookmark("Mail", "https://mail.example/", NOW - 400 * 86400),
                folder("Work", {bookmark("Board", "https://board.example/", NOW - 60),
                                folder("Deep", base::Json::array({bookmark("Wiki", "https://wiki.example/",
                                                                           NOW - 120)}))})})},
       {"other", folder("Other bookmarks", {{{"name", "No date"}, {"type", "url"}, {"url", "https://old.example/"}}})},
       {"sync_transaction_version", "1"}});

  EXPECT_EQ(browser_history("", 7, 60, "bookmarks"),
            (Lines{
                "Chrome · Tue 03 Mar 2026 11:59 · Bookmarks bar/Work: Board · https://board.example/",
                "Chrome · Tue 03 Mar 2026 11:58 · Bookmarks bar/Work/Deep: Wiki · https://wiki.example/",
                "Chrome · Mon 27 Jan 2025 12:00 · Bookmarks bar: Mail · https://mail.example/",
                "Chrome · Mon 01 Jan 1601 00:00 · Other bookmarks: No date · https://old.example/",
            }));
  Lines work = browser_history("WORK", 7, 60, "bookmarks");
  EXPECT_EQ(work.size(), 2u);
  EXPECT_EQ(browser_history("mail.example", 7, 60, "bookmarks").size(), 1u);
}

TEST_F(BrowserHistory, DeeplyNestedBookmarksNeverUseUpTheStack) {
  auto nested = [](int depth) {
    base::Json node = bookmark("Bottom", "https://bottom.example/", NOW - 60);
    for (int i = 0; i < depth; ++i) node = folder("f", base::Json::array({std::move(node)}));
    return node;
  };
  write_bookmarks("Google/Chrome", {{"bookmark_bar", nested(200)}});
  Lines found = browser_history("bottom", 7, 60, "bookmarks");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NE(found[0].find("f/f/f/f"), std::string::npos);

  // Far deeper than any real file: refused as damaged, with the other browsers still read.
  std::string deep = R"({"roots": {"bookmark_bar": )";
  for (int i = 0; i < 200000; ++i) deep += R"({"type": "folder", "name": "f", "children": [)";
  fs::path chrome_bookmarks =
      ::testing::chromium_history("Google/Chrome", "Default").parent_path() / "Bookmarks";
  base::files::write_atomic(chrome_bookmarks, deep);
  write_bookmarks("Vivaldi", {{"bookmark_bar", folder("Bar", base::Json::array(
                                                                 {bookmark("Bottom", "https://v.example/", NOW)}))}});
  EXPECT_EQ(browser_history("bottom", 7, 60, "bookmarks"),
            (Lines{"Vivaldi · Tue 03 Mar 2026 12:00 · Bar: Bottom · https://v.example/"}));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("Could not read " + chrome_bookmarks.string()));
}

TEST_F(BrowserHistory, TheBackEndOffersTheLocalDataReaders) {
  visit(profile("Google/Chrome"), "https://chrome.example/", "C", NOW - 60);
  auto backend = load_backend();
  for (auto op : {core::Op::recent_texts, core::Op::recent_calls, core::Op::browser_history})
    EXPECT_TRUE(backend->offers(op));
  EXPECT_EQ(backend->chat_data().browser_history().size(), 1u);
  EXPECT_TRUE(backend->gathering().recent_texts().empty());
  EXPECT_EQ(backend->chat_data().recent_calls(), std::optional<core::Texts>(core::Texts{}));
}

}  // namespace
}  // namespace mac
