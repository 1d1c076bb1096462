#pragma once
// SQLite files in the shapes other applications keep their data in (Messages, the call
// history, Contacts, Safari and the Chromium browsers), holding only the tables and columns
// the readers use, for tests that read them for real under a temporary home.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace testing {

using SqlParam =
    std::variant<std::nullptr_t, std::int64_t, double, std::string, std::vector<unsigned char>>;

inline constexpr std::string_view MESSAGES_SCHEMA = R"sql(
CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, text TEXT, attributedBody BLOB,
  date INTEGER, is_from_me INTEGER DEFAULT 0, handle_id INTEGER DEFAULT 0,
  associated_message_type INTEGER DEFAULT 0, item_type INTEGER DEFAULT 0);
CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL);
CREATE TABLE chat (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, chat_identifier TEXT,
  display_name TEXT);
CREATE TABLE chat_message_join (chat_id INTEGER, message_id INTEGER,
  PRIMARY KEY (chat_id, message_id));
CREATE INDEX message_by_date ON message (date);
CREATE INDEX chat_message_join_by_message ON chat_message_join (message_id);
)sql";

inline constexpr std::string_view CALLS_SCHEMA = R"sql(
CREATE TABLE ZCALLRECORD (ZORIGINATED INTEGER, ZANSWERED INTEGER, ZDATE TIMESTAMP,
  ZDURATION FLOAT, ZADDRESS BLOB, ZNAME VARCHAR, ZSERVICE_PROVIDER VARCHAR);
)sql";

inline constexpr std::string_view ADDRESS_BOOK_SCHEMA = R"sql(
CREATE TABLE ZABCDRECORD (Z_PK INTEGER PRIMARY KEY, ZFIRSTNAME VARCHAR, ZLASTNAME VARCHAR,
  ZORGANIZATION VARCHAR);
CREATE TABLE ZABCDPHONENUMBER (Z_PK INTEGER PRIMARY KEY, ZOWNER INTEGER, ZFULLNUMBER VARCHAR);
CREATE TABLE ZABCDEMAILADDRESS (Z_PK INTEGER PRIMARY KEY, ZOWNER INTEGER, ZADDRESS VARCHAR);
)sql";

inline constexpr std::string_view SAFARI_SCHEMA = R"sql(
CREATE TABLE history_items (id INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT NOT NULL UNIQUE);
CREATE TABLE history_visits (id INTEGER PRIMARY KEY AUTOINCREMENT, history_item INTEGER NOT NULL,
  visit_time REAL NOT NULL, title TEXT);
)sql";

inline constexpr std::string_view CHROMIUM_HISTORY_SCHEMA = R"sql(
CREATE TABLE urls (id INTEGER PRIMARY KEY AUTOINCREMENT, url LONGVARCHAR, title LONGVARCHAR,
  last_visit_time INTEGER NOT NULL);
CREATE TABLE downloads (id INTEGER PRIMARY KEY, target_path LONGVARCHAR NOT NULL,
  start_time INTEGER NOT NULL, referrer VARCHAR NOT NULL, tab_url VARCHAR NOT NULL);
)sql";

// An open connection to a database file, made with its folders when missing.
class SqliteFile {
 public:
  // With `wal`, the file is in write-ahead mode with automatic checkpoints off: the schema is
  // in the main file, and rows written after stay in the "-wal" file while this object lives.
  explicit SqliteFile(const std::filesystem::path& path, std::string_view schema = {},
                      bool wal = false);
  ~SqliteFile();
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;

  void exec(std::string_view sql);  // throws std::runtime_error
  void run(std::string_view sql, const std::vector<SqlParam>& params);
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// Full Disk Access on the simulated Mac: the privacy database under $HOME opens.
void grant_full_disk_access();

// A Chromium profile's History with its write-ahead log: ~/Library/Application Support/
// <browser folder>/<profile>/History.
std::filesystem::path chromium_history(std::string_view browser_folder, std::string_view profile);

}  // namespace testing
