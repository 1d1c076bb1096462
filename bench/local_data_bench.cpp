// The local data readers at the sizes a heavy user's Mac holds.
// browser_history over three Chrome profiles of 100,000 visits in all (about 30 MB) must cost
// within 3 times plainly copying those files, measured side by side in one run (every profile
// is read from a copy, so the copy is the floor). recent_texts over 20,000 messages, a third
// of them with only a styled body to unarchive, must stay under 50 ms; SQLite's own read of the
// same query is timed beside it in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/files.h"
#include "base/temporary_folder.h"
#include "bench/elapsed.h"
#include "bench/lasting_home.h"
#include "mac/browser_history.h"
#include "mac/local_data.h"
#include "mac/protected_database.h"
#include "testing/apple_databases.h"
#include "testing/typed_stream_archive.h"

namespace {

namespace fs = std::filesystem;
using testing::SqliteFile;

constexpr const char* PROFILES[] = {"Default", "Profile 1", "Profile 2"};
constexpr int VISITS = 100000;
constexpr int TEXT_MESSAGES = 20000;

struct LocalDataHome {
  bench::LastingHome home{"local-data-bench"};
  const fs::path& folder = home.path();
  // Kept open, as the running browser keeps them: the last rows stay in each write-ahead log.
  std::vector<std::unique_ptr<SqliteFile>> open;

  LocalDataHome() {
    enter();
    fs::create_directories(folder / "tmp");
    testing::grant_full_disk_access();
    double now = base::clock().time();
    std::string padding(120, 'x');
    int per_profile = VISITS / 3;
    for (const char* name : PROFILES) {
      auto history = std::make_unique<SqliteFile>(testing::chromium_history("Google/Chrome", name),
                                                  testing::CHROMIUM_HISTORY_SCHEMA,
                                                  /*wal=*/true);
      auto visit = [&](int i) {
        history->run("INSERT INTO urls (url, title, last_visit_time) VALUES (?, ?, ?)",
                     {"https://site" + std::to_string(i % 997) + ".example/articles/" +
                          std::to_string(i) + "?ref=newsletter&utm_source=mail",
                      "Article " + std::to_string(i) + " — " + padding,
                      static_cast<std::int64_t>((now - i * 17.0 + 11644473600.0) * 1e6)});
      };
      history->exec("BEGIN");
      for (int i = 0; i < per_profile - 500; ++i) visit(i);
      history->exec("COMMIT; PRAGMA wal_checkpoint(TRUNCATE);");
      for (int i = per_profile - 500; i < per_profile; ++i) visit(i);
      open.push_back(std::move(history));
    }

    SqliteFile book(mac::ADDRESS_BOOKS() / "AddressBook-v22.abcddb",
                    testing::ADDRESS_BOOK_SCHEMA);
    book.exec("BEGIN");
    for (int i = 0; i < 500; ++i) {
      book.run("INSERT INTO ZABCDRECORD VALUES (?, ?, 'Person', NULL)",
               {std::int64_t{i + 1}, "Friend" + std::to_string(i)});
      book.run("INSERT INTO ZABCDPHONENUMBER (ZOWNER, ZFULLNUMBER) VALUES (?, ?)",
               {std::int64_t{i + 1}, "+972 54-" + std::to_string(1000000 + i)});
    }
    book.exec("COMMIT");

    SqliteFile messages(mac::MESSAGES_DB(), testing::MESSAGES_SCHEMA);
    messages.exec("BEGIN");
    for (int i = 0; i < 50; ++i) {
      messages.run("INSERT INTO handle (id) VALUES (?)", {"+97254" + std::to_string(1000000 + i)});
      messages.run("INSERT INTO chat (chat_identifier, display_name) VALUES (?, ?)",
                   {"+97254" + std::to_string(1000000 + i), i % 5 == 0 ? "Group" : ""});
    }
    for (int i = 0; i < TEXT_MESSAGES; ++i) {
      std::string words = "Message number " + std::to_string(i) + ", see you at the usual place";
      bool styled_only = i % 3 == 0;
      testing::SqlParam text = styled_only ? testing::SqlParam{nullptr} : words;
      testing::SqlParam body = testing::archived_attributed_string(words);
      messages.run("INSERT INTO message (text, attributedBody, date, is_from_me, handle_id) "
                   "VALUES (?, ?, ?, ?, ?)",
                   {text, body,
                    static_cast<std::int64_t>((now - 3600 - i * 5.0 - mac::APPLE_EPOCH) * 1e9),
                    std::int64_t{i % 4 == 0}, std::int64_t{i % 50 + 1}});
      messages.run("INSERT INTO chat_message_join VALUES (?, ?)",
                   {std::int64_t{i % 50 + 1}, std::int64_t{i + 1}});
    }
    messages.exec("COMMIT");
  }
  // Other benchmarks of the program point HOME elsewhere: each of these enters its own.
  void enter() const {
    home.enter();
    setenv("TMPDIR", (folder / "tmp").c_str(), 1);
  }
};

const LocalDataHome& localDataHome() {
  static const LocalDataHome home;
  home.enter();
  return home;
}

void BM_BrowserHistory(benchmark::State& state) {
  localDataHome();
  for (auto _ : state) benchmark::DoNotOptimize(mac::browser_history("", 7, 60, "visits"));
}
BENCHMARK(BM_BrowserHistory)->Unit(benchmark::kMillisecond);

// The floor: the three profiles' History and log copied into a fresh folder and removed.
void BM_BrowserHistoryFilesCopied(benchmark::State& state) {
  const auto& home = localDataHome();
  for (auto _ : state) {
    base::files::TemporaryFolder copy(home.folder / "tmp", "copy-");
    for (const char* name : PROFILES) {
      fs::path history = testing::chromium_history("Google/Chrome", name);
      fs::path into = copy.path() / name;
      fs::create_directory(into);
      fs::copy_file(history, into / "History");
      fs::copy_file(history.string() + "-wal", into / "History-wal");
    }
  }
}
BENCHMARK(BM_BrowserHistoryFilesCopied)->Unit(benchmark::kMillisecond);

// The anchor of the texts: SQLite's own read of the texts' query over the same connection,
// every column of every row taken as the reader takes it, and nothing made of them.
void texts_query_alone(int days) {
  auto cutoff = static_cast<std::int64_t>((base::clock().time() - mac::APPLE_EPOCH - days * 86400.0) * 1e9);
  std::size_t bytes = 0;
  mac::_with_protected(mac::MESSAGES_DB(), [&](memory::Database& db) {
    mac::each_row(db, mac::_TEXTS_SQL, {cutoff, mac::TEXTS_LIMIT}, [&](const memory::Statement& row) {
      for (int col = 0; col < row.columns(); ++col) {
        switch (row.type(col)) {
          case SQLITE_INTEGER: bytes += static_cast<std::size_t>(row.int64(col) & 1); break;
          case SQLITE_TEXT: bytes += row.text_view(col).size(); break;
          case SQLITE_BLOB: bytes += row.blob(col).size(); break;
          default: break;
        }
      }
    });
  });
  benchmark::DoNotOptimize(bytes);
}

void BM_RecentTexts(benchmark::State& state) {
  localDataHome();
  double query_total = 0;
  for (auto _ : state) {
    query_total += bench::seconds_of([] { texts_query_alone(2); });
    state.SetIterationTime(bench::seconds_of([] { benchmark::DoNotOptimize(mac::recent_texts(2)); }));
  }
  state.counters["sqlite_ms"] = query_total / static_cast<double>(state.iterations()) * 1000;
}
BENCHMARK(BM_RecentTexts)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
