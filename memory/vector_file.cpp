#include "memory/vector_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <random>
#include <system_error>

#include "base/guarded.h"
#include "memory/memory.h"
#include "memory/store.h"

namespace memory::detail {
namespace {

namespace fs = std::filesystem;

// Which record the file holds for each block, and which file; the trigger forgets a block's
// record whenever its row goes, whoever deletes it, so that no writer can leave a record named
// that no longer matches its block.
const char* const VECTOR_COPIES_SCHEMA = R"sql(
CREATE TABLE vector_copies (
  block INTEGER NOT NULL, model TEXT NOT NULL, bytes INTEGER NOT NULL, rows INTEGER NOT NULL,
  at INTEGER NOT NULL, stamp INTEGER NOT NULL, PRIMARY KEY (block, model, bytes)) WITHOUT ROWID;
CREATE TABLE vector_file (name TEXT NOT NULL);
CREATE TRIGGER vector_copies_ad AFTER DELETE ON vector_blocks BEGIN
  DELETE FROM vector_copies WHERE block = old.block AND model = old.model AND bytes = old.bytes;
END;
)sql";

constexpr const char* FILE_PREFIX = "messages.vectors-";
constexpr std::uint32_t MAGIC = 0x3142564f;  // "OVB1" read as a little-endian number
constexpr std::size_t ALIGN = 64;             // each record starts on a cache line
// The file is written anew once its dead records outweigh the live ones by this much.
constexpr std::int64_t SLACK_BYTES = 32 << 20;

struct Header {
  std::uint32_t magic;
  std::uint32_t rows;
  std::int64_t block;
  std::uint64_t stamp;
  std::uint32_t bytes;
  std::uint32_t reserved;
};
static_assert(sizeof(Header) == 32);

std::int64_t record_size(std::int64_t rows, std::int64_t bytes) {
  const std::int64_t size = static_cast<std::int64_t>(sizeof(Header)) + rows * (8 + bytes);
  return (size + ALIGN - 1) / ALIGN * ALIGN;
}

std::optional<std::string> named_file(Database& db) {
  Statement st = db.prepare("SELECT name FROM vector_file LIMIT 1");
  if (!st.step()) return std::nullopt;
  return st.text(0);
}

[[noreturn]] void raise_system_error(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// A read-only mapping of one copy file, shared by the scans that read it.
struct Mapping {
  void* at = MAP_FAILED;
  std::size_t size = 0;
  dev_t device = 0;
  ino_t inode = 0;
  ~Mapping() {
    if (at != MAP_FAILED) ::munmap(at, size);
  }
};

base::Guarded<std::shared_ptr<const Mapping>>& last_mapping() {
  static base::Guarded<std::shared_ptr<const Mapping>> kept;
  return kept;
}

// The file mapped whole; the last mapping is kept for the next search while it covers the
// file, so that a search does not fault the file's pages into a fresh mapping every time.
std::shared_ptr<const Mapping> mapped(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
    ::close(fd);
    return nullptr;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  auto kept = last_mapping().with([](std::shared_ptr<const Mapping>& m) { return m; });
  if (kept && kept->device == st.st_dev && kept->inode == st.st_ino && kept->size >= size) {
    ::close(fd);
    return kept;
  }
  auto fresh = std::make_shared<Mapping>();
  fresh->at = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (fresh->at == MAP_FAILED) return nullptr;
  fresh->size = size;
  fresh->device = st.st_dev;
  fresh->inode = st.st_ino;
  std::shared_ptr<const Mapping> shared = fresh;
  last_mapping().with([&](std::shared_ptr<const Mapping>& m) { m = shared; });
  return shared;
}

std::uint64_t new_stamp() {
  static base::Guarded<std::mt19937_64> rng{std::mt19937_64{std::random_device{}()}};
  return rng.with([](std::mt19937_64& r) { return r(); });
}

std::string new_file_name() {
  static const char* digits = "0123456789abcdef";
  std::uint64_t n = new_stamp();
  std::string name = FILE_PREFIX;
  for (int i = 0; i < 16; ++i, n >>= 4) name += digits[n & 15];
  return name;
}

}  // namespace

void ensure_vector_copies(Database& db) { create_once(db, "vector_copies", VECTOR_COPIES_SCHEMA); }

struct VectorFileWriter::State {
  Database& db;
  std::string name;
  int fd = -1;
  std::int64_t end = 0;
  bool written = false;
  bool lacking = false;  // blocks may have no record: a file new to this store

  explicit State(Database& d) : db(d) {}
  ~State() {
    if (fd >= 0) ::close(fd);
  }

  // The named file opened for appending, or a new one named in the database.
  void open() {
    if (fd >= 0) return;
    if (auto named = named_file(db)) {
      name = *named;
    } else {
      name = new_file_name();
      db.prepare("INSERT INTO vector_file (name) VALUES (?1)").bind(1, name).run();
      lacking = true;
    }
    const fs::path path = MEMORY_DIR() / name;
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) raise_system_error("opening " + path.string());
    struct stat st {};
    if (::fstat(fd, &st) != 0) raise_system_error("reading " + path.string());
    end = (static_cast<std::int64_t>(st.st_size) + ALIGN - 1) / ALIGN * ALIGN;
  }

  void append(std::int64_t block, const std::string& model, std::int64_t bytes,
              std::span<const unsigned char> ids, std::span<const unsigned char> vecs) {
    open();
    const auto rows = static_cast<std::int64_t>(ids.size() / 8);
    const std::uint64_t stamp = new_stamp();
    Header header{MAGIC, static_cast<std::uint32_t>(rows), block, stamp, static_cast<std::uint32_t>(bytes), 0};
    std::vector<unsigned char> record(static_cast<std::size_t>(record_size(rows, bytes)), 0);
    std::memcpy(record.data(), &header, sizeof header);
    std::memcpy(record.data() + sizeof header, ids.data(), ids.size());
    std::memcpy(record.data() + sizeof header + ids.size(), vecs.data(), vecs.size());
    for (std::size_t done = 0; done < record.size();) {
      const ssize_t n = ::pwrite(fd, record.data() + done, record.size() - done,
                                 static_cast<off_t>(end + static_cast<std::int64_t>(done)));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) raise_system_error("writing " + (MEMORY_DIR() / name).string());
      done += static_cast<std::size_t>(n);
    }
    db.prepare(
          "INSERT OR REPLACE INTO vector_copies (block, model, bytes, rows, at, stamp)"
          " VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind(1, block)
        .bind(2, model)
        .bind(3, bytes)
        .bind(4, rows)
        .bind(5, end)
        .bind(6, static_cast<std::int64_t>(stamp))
        .run();
    end += static_cast<std::int64_t>(record.size());
    written = true;
  }

  // Every block of the database given a record, in a new file when `fresh`, else those that
  // have none.
  void copy_blocks(bool fresh) {
    Statement st = db.prepare(
        fresh ? "SELECT block, model, bytes, ids, vecs FROM vector_blocks"
              : "SELECT block, model, bytes, ids, vecs FROM vector_blocks b WHERE NOT EXISTS ("
                " SELECT 1 FROM vector_copies c WHERE c.block = b.block AND c.model = b.model AND c.bytes = b.bytes)");
    while (st.step()) append(st.int64(0), st.text(1), st.int64(2), st.blob(3), st.blob(4));
  }

  // A new file when the named one is lost or cut short, or mostly dead records.
  bool needs_new_file() {
    std::int64_t live = 0, needed = 0;
    {
      Statement st = db.prepare("SELECT rows, bytes, at FROM vector_copies");
      while (st.step()) {
        const std::int64_t size = record_size(st.int64(0), st.int64(1));
        live += size;
        needed = std::max(needed, st.int64(2) + size);
      }
    }
    open();
    return end < needed || end > 2 * live + SLACK_BYTES;
  }

  void start_new_file() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    db.exec("DELETE FROM vector_copies");
    db.exec("DELETE FROM vector_file");
    open();
  }
};

VectorFileWriter::VectorFileWriter(Database& db) : state_(std::make_unique<State>(db)) {
  remove_vector_files(named_file(db).value_or(""));
}

VectorFileWriter::~VectorFileWriter() = default;

bool names_vector_file(Database& db) { return named_file(db).has_value(); }

void VectorFileWriter::put(const LaidBlock& laid) {
  state_->append(laid.block, laid.model, laid.bytes, *laid.ids, *laid.vecs);
}

void VectorFileWriter::finish() {
  State& s = *state_;
  if (s.needs_new_file()) {
    s.start_new_file();
    s.copy_blocks(/*fresh=*/true);
  } else if (s.lacking) {
    s.copy_blocks(/*fresh=*/false);
  }
  if (s.written && ::fdatasync(s.fd) != 0) raise_system_error("writing " + (MEMORY_DIR() / s.name).string());
}

VectorFileReader::VectorFileReader(Database& db, const std::string& model, std::int64_t bytes,
                                   std::int64_t first, std::int64_t last) {
  const auto name = named_file(db);
  if (!name) return;
  auto mapping = mapped(MEMORY_DIR() / *name);
  if (!mapping) return;
  const auto* base = static_cast<const unsigned char*>(mapping->at);
  Statement st = db.prepare(
      "SELECT block, rows, at, stamp FROM vector_copies"
      " WHERE block BETWEEN ?1 AND ?2 AND model = ?3 AND bytes = ?4");
  st.bind(1, first).bind(2, last).bind(3, model).bind(4, bytes);
  while (st.step()) {
    const std::int64_t block = st.int64(0), rows = st.int64(1), at = st.int64(2);
    const auto stamp = static_cast<std::uint64_t>(st.int64(3));
    if (rows < 0 || at < 0 || at % static_cast<std::int64_t>(ALIGN) != 0 ||
        static_cast<std::uint64_t>(at + record_size(rows, bytes)) > mapping->size)
      continue;
    Header header{};
    std::memcpy(&header, base + at, sizeof header);
    if (header.magic != MAGIC || header.rows != static_cast<std::uint64_t>(rows) || header.block != block || header.stamp != stamp ||
        header.bytes != static_cast<std::uint64_t>(bytes))
      continue;
    const unsigned char* ids = base + at + sizeof header;
    found_.push_back({block, {ids, ids + 8 * rows, static_cast<std::size_t>(rows)}});
  }
  mapping_ = std::move(mapping);
}

VectorFileReader::~VectorFileReader() = default;

void remove_vector_files(const std::string& keep) {
  if (keep.empty()) last_mapping().with([](std::shared_ptr<const Mapping>& m) { m.reset(); });
  std::error_code ec;
  for (fs::directory_iterator it(MEMORY_DIR(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(FILE_PREFIX) && name != keep) {
      std::error_code ignored;  // a file another writer removed first
      fs::remove(it->path(), ignored);
    }
  }
}

}  // namespace memory::detail
