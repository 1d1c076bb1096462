#pragma once
// Read-only connections for the vector scan, kept open between searches. A connection maps the
// database file; opening one per search would make every search fault the file's pages into a
// fresh mapping and unmap them again, which costs more than the scan itself. A kept connection
// holds no lock while idle: its statements end with the scan that made them.
#include <sys/types.h>

#include <memory>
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

 private:
  unsigned slot_;
  FileId file_;
  std::unique_ptr<Database> db_;
};

// Closes every idle kept connection, so that a deleted database file's pages are let go of.
void close_scan_connections();

}  // namespace memory::detail
