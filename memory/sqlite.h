#pragma once
// A thin owner of SQLite's C handles for the memory store. Every value from outside reaches
// SQL only through bind(); statement texts are fixed in the code.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace memory {

// A database failure as SQLite reported it (locked past the busy wait, full disk, damaged
// file...). `code` is SQLite's extended result code.
struct DatabaseError : std::runtime_error {
  DatabaseError(int code, const std::string& message) : std::runtime_error(message), code(code) {}
  int code;
};

class Statement;
class ReusedStatement;

// A `file:` URI as SQLite reads one: its query (mode=ro...) says how the file is opened.
struct FileUri {
  std::string text;
};

class Database {
 public:
  // Opens (read-write, creating nothing: the caller makes the file) with a busy wait.
  Database(const std::filesystem::path& path, int busy_ms, bool read_only = false);
  // Opens read-only by URI, creating nothing, with a busy wait.
  Database(const FileUri& uri, int busy_ms);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void exec(const char* sql);  // statements without parameters
  Statement prepare(std::string_view sql);
  // The statement of this text kept with the connection, prepared at its first use: a kept
  // connection's frequent statements are compiled once rather than at every operation. Its
  // bindings are cleared when the lease ends.
  ReusedStatement reuse(const std::string& sql);
  std::int64_t last_insert_rowid() const;
  int changes() const;
  sqlite3* handle() const { return db_; }

 private:
  void open(const char* name, int flags, int busy_ms, const std::string& shown_name);
  sqlite3* db_ = nullptr;
  std::map<std::string, std::unique_ptr<Statement>, std::less<>> reused_;
};

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;

  // Parameters count from 1, as in SQL.
  Statement& bind(int i, std::string_view text);
  Statement& bind(int i, std::int64_t value);
  Statement& bind(int i, double value);
  Statement& bind_blob(int i, std::span<const unsigned char> bytes);
  Statement& bind_null(int i);

  bool step();  // true while a row is ready; false once done
  void run();   // steps to the end
  void reset();

  int columns() const;
  int type(int col) const;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
  bool is_null(int col) const;
  std::int64_t int64(int col) const;
  double real(int col) const;
  std::string text(int col) const;
  std::optional<std::string> text_or_null(int col) const;
  // Valid until the next step or reset.
  std::string_view text_view(int col) const;
  // Valid until the next step or reset.
  std::span<const unsigned char> blob(int col) const;

 private:
  [[noreturn]] void fail(int rc) const;
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// A statement of the connection's lent for one use: reset, its bindings cleared, when it ends,
// however it ends.
class ReusedStatement {
 public:
  explicit ReusedStatement(Statement& statement) : statement_(statement) {}
  ~ReusedStatement();
  ReusedStatement(const ReusedStatement&) = delete;
  ReusedStatement& operator=(const ReusedStatement&) = delete;

  Statement& operator*() const { return statement_; }
  Statement* operator->() const { return &statement_; }

 private:
  Statement& statement_;
};

// Runs the body of an operation as one transaction: committed when the object is committed,
// rolled back when it is destroyed first (a failure on the way).
class Transaction {
 public:
  enum Kind { DEFERRED, IMMEDIATE };
  explicit Transaction(Database& db, Kind kind = IMMEDIATE);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Database& db_;
  bool open_ = true;
};

}  // namespace memory
