#include "memory/scan_connections.h"

#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <system_error>
#include <vector>

#include "base/files.h"
#include "base/guarded.h"
#include "memory/memory.h"
#include "memory/store.h"

namespace memory::detail {
namespace {

// Kept connections map the file so that pages are read in place, not copied: the scan's vectors,
// the writer's indexes. SQLite writes through its log, never the mapping.
constexpr const char* KEPT_MMAP = "PRAGMA mmap_size = 17179869184";

struct Idle {
  ScanConnection::FileId file;
  std::unique_ptr<Database> db;
};

// Indexed by slot; an empty entry is a slot whose connection is lent out or was never opened.
base::Guarded<std::vector<Idle>>& idle() {
  static base::Guarded<std::vector<Idle>> slots;
  return slots;
}

base::Guarded<Idle>& idle_writer() {
  static base::Guarded<Idle> writer;
  return writer;
}

ScanConnection::FileId current_file() {
  ScanConnection::FileId id{DB_PATH().string()};
  struct stat st {};
  if (::stat(id.path.c_str(), &st) != 0) {
    throw std::system_error(errno, std::generic_category(), "reading " + id.path);
  }
  id.device = st.st_dev;
  id.inode = st.st_ino;
  return id;
}

}  // namespace

ScanConnection::ScanConnection(unsigned slot) : slot_(slot), file_(current_file()) {
  Idle kept = idle().with([&](std::vector<Idle>& slots) {
    return slot_ < slots.size() ? std::move(slots[slot_]) : Idle{};
  });
  // A connection to a file the path no longer names is closed with `kept`, outside the lock.
  if (kept.db && kept.file == file_) db_ = std::move(kept.db);
  if (!db_) {
    db_ = std::make_unique<Database>(file_.path, BUSY_MS, /*read_only=*/true);
    db_->exec(KEPT_MMAP);
  }
}

ScanConnection::~ScanConnection() {
  idle().with([&](std::vector<Idle>& slots) {
    if (slots.size() <= slot_) slots.resize(slot_ + 1);
    // Another search of the same moment may have given its own back first: one per slot is kept.
    if (!slots[slot_].db) slots[slot_] = {std::move(file_), std::move(db_)};
  });
}

KeptWriter::KeptWriter() : exceptions_(std::uncaught_exceptions()) {
  Idle kept = idle_writer().with([](Idle& writer) { return std::move(writer); });
  if (kept.db && base::files::exists(DB_PATH())) {
    file_ = current_file();
    if (kept.file == file_) db_ = std::move(kept.db);
  }
  if (!db_) {
    db_ = std::make_unique<Connection>();  // makes the file when it is missing
    file_ = current_file();
    // The indexes a batch changes are found through the mapping rather than a read call a page.
    db_->exec(KEPT_MMAP);
  }
}

KeptWriter::~KeptWriter() {
  // A connection an error went through is closed rather than trusted with the next batch.
  if (std::uncaught_exceptions() > exceptions_) return;
  idle_writer().with([&](Idle& writer) {
    if (!writer.db) writer = {std::move(file_), std::move(db_)};
  });
}

namespace {

// Whether a store holds all that a Connection ensures: its clean-up is done and the last tables
// a version added are there.
bool schema_complete(Database& db) {
  Statement st = db.prepare(
      "SELECT (SELECT user_version FROM pragma_user_version) >= 1"
      " AND (SELECT count(*) FROM sqlite_master WHERE type = 'table'"
      " AND name IN ('names', 'name_changes', 'vector_copies')) = 3");
  return st.step() && st.int64(0) != 0;
}

}  // namespace

StoreReader::StoreReader() {
  if (!base::files::exists(DB_PATH())) {
    Connection make;  // the empty store, as every operation makes it
  }
  connection_.emplace(0);
  if (!schema_complete(connection_->db())) {
    Connection upgrade;
  }
}

void close_scan_connections() {
  std::vector<Idle> closing;  // closed outside the lock
  idle().with([&](std::vector<Idle>& slots) { closing.swap(slots); });
  closing.push_back(idle_writer().with([](Idle& writer) { return std::move(writer); }));
}

}  // namespace memory::detail
