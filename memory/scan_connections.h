#pragma once
// Connections kept open between operations. A scanning connection is read-only and maps the
// database file; opening one per search would make every search fault the file's pages into a
// fresh mapping and unmap them again, which costs more than the scan itself. The writer that
// adds rows is kept too: opening a connection reads and checks the schema, and closing a file's
// last connection copies the whole write-ahead log back into the database and syncs it, which
// cost as much as writing the batch. A kept connection holds no lock while idle: its statements
// and transactions end with the operation that made them.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "memory/sqlite.h"

namespace memory::detail {

// One scanning thread's connection, lent for one scan: slot `n` gets the connection that
// scanned slot n's rows last time, so its mapping of those pages is still there.
class ScanConnection {
 public:
  explicit ScanConnection(unsigned slot);
  ~ScanConnection();  // gives the connection back for the next search
  ScanConnection(const ScanConnection&) = delete;
  ScanConnection& operator=(const ScanConnection&) = delete;

  Database& db() { return *db_; }

  // Which file a connection was opened on: the path may since name a new database.
  struct FileId {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
  };
  const FileId& file() const { return file_; }

 private:
  unsigned slot_;
  FileId file_;
  std::unique_ptr<Database> db_;
};

// The connection rows are added through, lent for one operation: the kept one when it is idle
// and still names the file at DB_PATH, else a fresh Connection, which ensures the schema. A
// second writer of the same moment gets one of its own; one is kept.
class KeptWriter {
 public:
  KeptWriter();
  ~KeptWriter();  // gives the connection back, unless an error is on its way out
  KeptWriter(const KeptWriter&) = delete;
  KeptWriter& operator=(const KeptWriter&) = delete;

  Database& db() { return *db_; }

 private:
  int exceptions_;
  ScanConnection::FileId file_;
  std::unique_ptr<Database> db_;
};

// A search's read of the store through the kept connection of slot 0, which writes nothing: a
// missing store is made first, and one that lacks part of the schema (made by an older
// version) gains it, through a Connection of its own.
class StoreReader {
 public:
  StoreReader();
  Database& db() { return connection_->db(); }
  const ScanConnection::FileId& file() const { return connection_->file(); }

 private:
  std::optional<ScanConnection> connection_;
};

// Closes every idle kept connection, the writer's too, so that a deleted database file's pages
// are let go of.
void close_scan_connections();

}  // namespace memory::detail
