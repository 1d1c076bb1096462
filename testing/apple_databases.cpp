#include "testing/apple_databases.h"

#include <stdexcept>
#include <type_traits>

#include "base/files.h"

namespace testing {

SqliteFile::SqliteFile(const std::filesystem::path& path, std::string_view schema, bool wal) {
  std::filesystem::create_directories(path.parent_path());
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK)
    throw std::runtime_error("cannot open " + path.string());
  if (wal) exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
  if (!schema.empty()) exec(schema);
  // The tables go into the main file; rows written after stay in the log.
  if (wal) exec("PRAGMA wal_checkpoint(TRUNCATE);");
}

SqliteFile::~SqliteFile() { sqlite3_close(db_); }

void SqliteFile::exec(std::string_view sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error(message);
  }
}

void SqliteFile::run(std::string_view sql, const std::vector<SqlParam>& params) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
      SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db_));
  for (std::size_t i = 0; i < params.size(); ++i) {
    int at = static_cast<int>(i) + 1;
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::nullptr_t>) sqlite3_bind_null(statement, at);
          else if constexpr (std::is_same_v<T, std::int64_t>) sqlite3_bind_int64(statement, at, v);
          else if constexpr (std::is_same_v<T, double>) sqlite3_bind_double(statement, at, v);
          else if constexpr (std::is_same_v<T, std::string>)
            sqlite3_bind_text(statement, at, v.data(), static_cast<int>(v.size()),
                              SQLITE_TRANSIENT);
          else
            sqlite3_bind_blob(statement, at, v.data(), static_cast<int>(v.size()),
                              SQLITE_TRANSIENT);
        },
        params[i]);
  }
  int rc = sqlite3_step(statement);
  sqlite3_finalize(statement);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db_));
}

void grant_full_disk_access() {
  SqliteFile(base::files::home() / "Library" / "Application Support" / "com.apple.TCC" / "TCC.db",
             "CREATE TABLE IF NOT EXISTS access (service TEXT, client TEXT, auth_value INTEGER);");
}

std::filesystem::path chromium_history(std::string_view browser_folder, std::string_view profile) {
  return base::files::home() / "Library" / "Application Support" / browser_folder / profile /
         "History";
}

}  // namespace testing
