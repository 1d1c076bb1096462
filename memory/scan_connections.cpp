#include "memory/scan_connections.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "base/guarded.h"
#include "memory/memory.h"
#include "memory/store.h"

namespace memory::detail {
namespace {

// Scanning connections map the file so that vectors are read in place, not copied.
constexpr const char* SCAN_MMAP = "PRAGMA mmap_size = 17179869184";

struct Idle {
  ScanConnection::FileId file;
  std::unique_ptr<Database> db;
};

// Indexed by slot; an empty entry is a slot whose connection is lent out or was never opened.
base::Guarded<std::vector<Idle>>& idle() {
  static base::Guarded<std::vector<Idle>> slots;
  return slots;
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
    db_->exec(SCAN_MMAP);
  }
}

ScanConnection::~ScanConnection() {
  idle().with([&](std::vector<Idle>& slots) {
    if (slots.size() <= slot_) slots.resize(slot_ + 1);
    // Another search of the same moment may have given its own back first: one per slot is kept.
    if (!slots[slot_].db) slots[slot_] = {std::move(file_), std::move(db_)};
  });
}

void close_scan_connections() {
  std::vector<Idle> closing;  // closed outside the lock
  idle().with([&](std::vector<Idle>& slots) { closing.swap(slots); });
}

}  // namespace memory::detail
