#include "base/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <random>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "base/unique_fd.h"

namespace base::files {
namespace {

[[noreturn]] void throw_errno(int err, std::string_view what, const fs::path& p) {
  std::string message(what);
  message += ' ';
  message += p.string();
  throw std::system_error(err, std::generic_category(), message);
}

int open_retry(const fs::path& p, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(p.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Returns 0, or the errno of the failed write.
int write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

constexpr std::string_view kNameAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789_";
constexpr std::size_t kRandomNameLength = 10;

std::string random_name_part() {
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kNameAlphabet.size() - 1);
  std::string out(kRandomNameLength, '\0');
  for (char& c : out) c = kNameAlphabet[pick(rng)];
  return out;
}

// The temporaries of a whole-file rewrite of the file named `file`: "." + its name + "." + a
// random part + ".tmp", beside it.
std::string temporary_prefix(const fs::path& file) { return "." + file.filename().string() + "."; }
constexpr std::string_view kTemporarySuffix = ".tmp";

bool is_temporary_of(std::string_view entry, std::string_view prefix) {
  if (entry.size() != prefix.size() + kRandomNameLength + kTemporarySuffix.size()) return false;
  if (!entry.starts_with(prefix) || !entry.ends_with(kTemporarySuffix)) return false;
  const std::string_view random = entry.substr(prefix.size(), kRandomNameLength);
  return random.find_first_not_of(kNameAlphabet) == std::string_view::npos;
}

int flock_retry(int fd, int op) {
  int rc;
  do {
    rc = ::flock(fd, op);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

// Removes the temporaries of `file` that a writer left when it died between its write and its
// rename. Each writer holds a lock on its temporary from its creation to its rename (or
// removal), and each has a name of its own, so a temporary is stale exactly when nobody holds
// its lock: one another writer is filling, here or in another process, is left alone, and
// so is every other file. Best effort: a temporary that cannot be looked at stays.
void remove_stale_temporaries(const fs::path& dir, const fs::path& file) {
  const std::string prefix = temporary_prefix(file);
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path candidate = it->path();
    if (!is_temporary_of(candidate.filename().native(), prefix)) continue;
    int fd = open_retry(candidate, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    Fd guard(fd);
    struct stat held{}, named{};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::geteuid()) continue;
    if (flock_retry(fd, LOCK_EX | LOCK_NB) != 0) continue;  // a writer is at it
    // Still the file looked at, not one that took its name since.
    if (::lstat(candidate.c_str(), &named) != 0 || named.st_dev != held.st_dev ||
        named.st_ino != held.st_ino)
      continue;
    ::unlink(candidate.c_str());
  }
}

constexpr int kMaxNameAttempts = 100;

// A new file made exclusively in dir with exactly the mode, whatever the umask; the caller
// owns the returned descriptor.
std::pair<fs::path, int> open_exclusive(const fs::path& dir, std::string_view prefix,
                                        std::string_view suffix, mode_t mode) {
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    fs::path candidate = dir / (std::string(prefix) + random_name_part() + std::string(suffix));
    int fd = open_retry(candidate, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw_errno(errno, "cannot create a file in", dir);
    }
    if (::fchmod(fd, mode) != 0) {
      int err = errno;
      ::close(fd);
      ::unlink(candidate.c_str());
      throw_errno(err, "cannot create", candidate);
    }
    return {candidate, fd};
  }
  throw_errno(EEXIST, "no free file name in", dir);
}

// Opens p for appending; a new file gets exactly the mode, whatever the umask.
int open_for_append(const fs::path& p, mode_t mode) {
  for (;;) {
    int fd = open_retry(p, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = open_retry(p, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      if (::fchmod(fd, mode) != 0) {
        int err = errno;
        ::close(fd);
        errno = err;
        return -1;
      }
      return fd;
    }
    if (errno != EEXIST) return fd;  // EEXIST: someone else created it meanwhile
  }
}

}  // namespace

fs::path home() {
  if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') return fs::path(h);
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* result = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result != nullptr &&
      result->pw_dir != nullptr) {
    return fs::path(result->pw_dir);
  }
  return fs::path("/");
}

fs::path expand(std::string_view p) {
  if (p == "~") return home();
  if (p.size() >= 2 && p[0] == '~' && p[1] == '/') return home() / std::string(p.substr(2));
  return fs::path(std::string(p));
}

namespace {

// The file's first `bytes` bytes; nullopt when there is no file at p, std::system_error when
// there is one whose bytes cannot be read.
std::optional<std::string> existing_head(const fs::path& p, std::size_t bytes) {
  int fd = open_retry(p, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw_errno(errno, "cannot open", p);
  }
  Fd guard(fd);
  std::string out;
  char buf[65536];
  while (out.size() < bytes) {
    ssize_t n = ::read(fd, buf, std::min(sizeof buf, bytes - out.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_errno(errno, "cannot read", p);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace

std::optional<std::string> read(const fs::path& p) {
  return read_head(p, std::numeric_limits<std::size_t>::max());
}

std::optional<std::string> read_head(const fs::path& p, std::size_t bytes) {
  try {
    return existing_head(p, bytes);
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

std::optional<std::string> read_existing(const fs::path& p) {
  return existing_head(p, std::numeric_limits<std::size_t>::max());
}

bool exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

void write_atomic(const fs::path& p, std::string_view data, mode_t mode) {
  AtomicWriter writer(p, mode);
  writer.write(data);
  writer.commit();
}

AtomicWriter::AtomicWriter(const fs::path& p, mode_t mode) : path_(p), mode_(mode) {
  fs::path dir = p.parent_path();
  if (dir.empty()) dir = ".";
  // First, so that what a crash left (a whole clipboard history, say) no longer fills the disk
  // this write needs.
  remove_stale_temporaries(dir, p);
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    std::tie(tmp_, fd_) = open_exclusive(dir, temporary_prefix(p), kTemporarySuffix, mode);
    // Locked until renamed or removed: the mark of a temporary in use. Another writer's sweep
    // may have found it unlocked in the instant before, and then holds it or has removed it:
    // this writer takes a new one.
    struct stat st{};
    if (flock_retry(fd_, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd_, &st) == 0 && st.st_nlink > 0)
      return;
    ::close(std::exchange(fd_, -1));
    tmp_.clear();
  }
  throw_errno(EEXIST, "no free file name in", dir);
}

AtomicWriter::~AtomicWriter() {
  // Removed while still locked, so that no sweep takes it for a crash's leftover meanwhile.
  if (!tmp_.empty()) ::unlink(tmp_.c_str());
  if (fd_ >= 0) ::close(fd_);
}

void AtomicWriter::write(std::string_view data) {
  if (fd_ < 0) throw_errno(EBADF, "cannot write", path_);
  if (int err = write_all(fd_, data)) throw_errno(err, "cannot write", path_);
}

void AtomicWriter::commit() {
  if (fd_ < 0) throw_errno(EBADF, "cannot write", path_);
  if (::fsync(fd_) != 0 || ::fchmod(fd_, mode_) != 0) throw_errno(errno, "cannot write", path_);
  // Renamed while still locked (see the constructor); closed after, when the data is on disk
  // already, so that closing can report nothing that would undo the write.
  if (::rename(tmp_.c_str(), path_.c_str()) != 0) throw_errno(errno, "cannot replace", path_);
  tmp_.clear();
  ::close(std::exchange(fd_, -1));
  // The rename itself lasts through a power loss only once the folder is on disk.
  fs::path dir = path_.parent_path();
  int dir_fd = open_retry(dir.empty() ? fs::path(".") : dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
}

fs::path resolve_links(const fs::path& p) {
  fs::path current = p;
  // As many hops as the system itself follows before it calls a chain a loop.
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(current, ec))) return current;
    fs::path target = fs::read_symlink(current, ec);
    if (ec) return current;
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  throw_errno(ELOOP, "cannot follow", p);
}

std::optional<mode_t> mode_of(const fs::path& p) {
  struct stat st{};
  if (::stat(p.c_str(), &st) != 0) return std::nullopt;
  return st.st_mode & 07777;
}

fs::path set_aside(const fs::path& p, std::string_view label) {
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    fs::path candidate = p;
    candidate += "." + std::string(label) + "-" + random_name_part();
    if (::renameat2(AT_FDCWD, p.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
      return candidate;
    }
    if (errno != EEXIST) throw_errno(errno, "cannot set aside", p);
  }
  throw_errno(EEXIST, "no free file name beside", p);
}

fs::path final_target(const fs::path& p) {
  fs::path at = p;
  // As many links as the system follows before it calls a chain a loop.
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(at, ec)) return at;
    fs::path to = fs::read_symlink(at, ec);
    if (ec) return at;
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  throw_errno(ELOOP, "cannot follow", p);
}

void rewrite_keeping_mode(const fs::path& p, std::string_view data, mode_t new_mode) {
  const fs::path target = final_target(p);
  struct stat st{};
  mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : new_mode;
  write_atomic(target, data, mode);
}

void append(const fs::path& p, std::string_view data, mode_t mode) {
  int fd = open_for_append(p, mode);
  if (fd < 0) throw_errno(errno, "cannot append to", p);
  Fd guard(fd);
  if (int err = write_all(fd, data)) throw_errno(err, "cannot append to", p);
  if (guard.close() != 0) throw_errno(errno, "cannot append to", p);
}

void append_capped(const fs::path& p, std::string_view data, std::size_t max_bytes,
                   std::size_t keep_bytes, mode_t mode) {
  if (size_or_zero(p) > max_bytes) {
    if (auto content = read(p)) {
      std::size_t start = content->size() > keep_bytes ? content->size() - keep_bytes : 0;
      // The kept part starts at a whole line: a cut line is dropped entirely.
      if (start > 0 && (*content)[start - 1] != '\n') {
        std::size_t nl = content->find('\n', start);
        start = nl == std::string::npos ? content->size() : nl + 1;
      }
      write_atomic(p, std::string_view(*content).substr(start), mode);
    }
  }
  append(p, data, mode);
}

void make_private_dir(const fs::path& p) {
  make_dirs(p, 0700);
  if (::chmod(p.c_str(), 0700) != 0) throw_errno(errno, "cannot protect folder", p);
}

void make_dirs(const fs::path& p, mode_t mode) {
  fs::path built;
  for (const fs::path& part : p) {
    built /= part;
    if (::mkdir(built.c_str(), mode) == 0) continue;
    int err = errno;
    struct stat st{};
    if (err == EEXIST && ::stat(built.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    throw_errno(err == EEXIST ? ENOTDIR : err, "cannot make folder", built);
  }
}

fs::path create_exclusive(const fs::path& dir, std::string_view prefix, std::string_view suffix,
                          mode_t mode) {
  auto [path, fd] = open_exclusive(dir, prefix, suffix, mode);
  ::close(fd);
  return path;
}

fs::path create_private_temp_dir(const fs::path& dir, std::string_view prefix) {
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    fs::path candidate = dir / (std::string(prefix) + random_name_part());
    if (::mkdir(candidate.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      throw_errno(errno, "cannot create a folder in", dir);
    }
    if (::chmod(candidate.c_str(), 0700) != 0) throw_errno(errno, "cannot protect folder", candidate);
    return candidate;
  }
  throw_errno(EEXIST, "no free folder name in", dir);
}

std::size_t size_or_zero(const fs::path& p) {
  struct stat st{};
  if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::size_t>(st.st_size);
}

namespace {

int open_lock_file(const fs::path& p) {
  int fd = open_retry(p, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw_errno(errno, "cannot open lock", p);
  return fd;
}

}  // namespace

FileLock::FileLock(const fs::path& p, bool exclusive) : fd_(open_lock_file(p)) {
  if (flock_retry(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
    int err = errno;
    ::close(fd_);
    throw_errno(err, "cannot lock", p);
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

std::optional<FileLock> FileLock::try_lock(const fs::path& p) {
  int fd = open_lock_file(p);
  if (flock_retry(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return std::nullopt;
    throw_errno(err, "cannot lock", p);
  }
  FileLock lock;
  lock.fd_ = fd;
  return lock;
}

}  // namespace base::files
