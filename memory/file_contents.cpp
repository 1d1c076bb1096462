// Fingerprints and verified copies of the reviewed file operations. Every file and folder is
// opened relative to the folder it was found in and without following a link, so what was
// checked is what is read: a link put in place of a checked item is refused, never followed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <unicode/utf8.h>

#include "base/json_string.h"
#include "base/sha256_stream.h"
#include "base/unique_fd.h"
#include "base/uuid.h"
#include "memory/file_ops.h"
#include "memory/file_ops_detail.h"

namespace memory::file_ops {
namespace {

using base::Fd;
using base::Json;

constexpr std::string_view LINK = "Symbolic links are not supported.";
constexpr std::string_view FOLDER_LINK = "A folder contains symbolic links; no batch was started.";
constexpr std::string_view CHANGED_WHILE_READ =
    "A file changed while being read. Inspect it and try again.";
constexpr std::string_view NO_FOLDER = "The destination folder does not exist. Create it first.";
constexpr std::string_view COPY_UNVERIFIED =
    "Copy verification failed or the source changed; the destination was not published.";
constexpr std::string_view COPY_CANCELLED = "Cancelled before publishing the copy.";
constexpr std::string_view PUBLISHED_CHANGED = "The published copy changed before readback.";
constexpr std::string_view STAGE_PREFIX = ".orvessa-copy-";

// An item found in an open folder (`dir`, or AT_FDCWD for a whole path in `name`).
struct Place {
  int dir;
  std::string name;
  fs::path shown;  // the path errors name
};

Place top(const fs::path& p) { return {AT_FDCWD, p.string(), p}; }
Place in(int dir, const fs::path& folder, const std::string& name) {
  return {dir, name, folder / name};
}

struct stat status_of(const Place& at) {
  struct stat st{};
  if (::fstatat(at.dir, at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) detail::fail(errno, at.shown);
  return st;
}

// Opens without following a link at the place itself, without blocking on a pipe and without
// taking a terminal; nullopt with errno set when the system refuses.
std::optional<Fd> open_at(const Place& at, int flags, mode_t mode = 0600) {
  int fd;
  do {
    fd = ::openat(at.dir, at.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  return Fd(fd);
}

struct stat status_of(int fd, const fs::path& shown) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) detail::fail(errno, shown);
  return st;
}

bool same_version(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// ---- Fingerprints ----

// The hashing buffer, one per fingerprint however many files it reads.
using Buffer = std::vector<char>;

Fingerprint file_fingerprint(const Place& at, std::string_view link_text, Buffer& buffer) {
  std::optional<Fd> fd = open_at(at, O_RDONLY | O_NONBLOCK);
  if (!fd) {
    if (errno == ELOOP) throw FileError(std::string(link_text));
    if (errno == ENOENT) throw FileError(std::string(CHANGED_WHILE_READ));
    detail::fail(errno, at.shown);
  }
  const struct stat first = status_of(fd->get(), at.shown);
  if (!S_ISREG(first.st_mode)) throw FileError(std::string(CHANGED_WHILE_READ));
  ::posix_fadvise(fd->get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  base::digest::Sha256Stream sha;
  detail::read_chunks(fd->get(), buffer, at.shown, [&](std::string_view chunk) { sha.update(chunk); });
  // Written to meanwhile, or replaced by another file at the same name.
  const struct stat second = status_of(fd->get(), at.shown);
  struct stat named{};
  if (!same_version(first, second) ||
      ::fstatat(at.dir, at.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      named.st_dev != first.st_dev || named.st_ino != first.st_ino) {
    throw FileError(std::string(CHANGED_WHILE_READ));
  }
  Json out = Json::object();
  out["kind"] = "file";
  out["bytes"] = static_cast<std::uintmax_t>(second.st_size);
  out["sha256"] = sha.hex();
  return out;
}

// The code points of a name as the listing is sorted and hashed, a byte that is no UTF-8
// standing as the lone surrogate U+DC80 + byte (file names are bytes, not always text).
std::u32string code_points(std::string_view name) {
  std::u32string out;
  int32_t i = 0;
  const auto size = static_cast<int32_t>(name.size());
  while (i < size) {
    const int32_t at = i;
    UChar32 c;
    U8_NEXT(name.data(), i, size, c);
    if (c < 0) {
      c = 0xDC00 + static_cast<unsigned char>(name[static_cast<std::size_t>(at)]);
      i = at + 1;
    }
    out += static_cast<char32_t>(c);
  }
  return out;
}

// Keys in sorted order, as the listing is hashed.
void append_value(std::string& out, const Fingerprint& value) {
  if (value["kind"] == "file") {
    out += fmt::format(R"({{"bytes": {}, "kind": "file", "sha256": "{}"}})",
                       value["bytes"].get<std::uintmax_t>(), value["sha256"].get<std::string>());
  } else {
    out += R"({"kind": "directory"})";
  }
}

using Listing = std::vector<std::pair<std::string, Fingerprint>>;

void walk(int dir, const fs::path& shown, const std::string& prefix, Listing& listing,
          Buffer& buffer) {
  std::vector<std::string> folders;
  for (const std::string& name : detail::names_in(dir, shown)) {
    const Place at = in(dir, shown, name);
    struct stat st{};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) throw FileError(std::string(CHANGED_WHILE_READ));
      detail::fail(errno, at.shown);
    }
    if (S_ISLNK(st.st_mode)) throw FileError(std::string(FOLDER_LINK));
    if (S_ISREG(st.st_mode)) {
      listing.emplace_back(prefix + name, file_fingerprint(at, FOLDER_LINK, buffer));
    } else {
      listing.emplace_back(prefix + name, Json{{"kind", "directory"}});
      if (S_ISDIR(st.st_mode)) folders.push_back(name);
    }
  }
  for (const std::string& name : folders) {
    const Place at = in(dir, shown, name);
    std::optional<Fd> sub = open_at(at, O_RDONLY | O_DIRECTORY);
    if (!sub) {
      if (errno == ELOOP) throw FileError(std::string(FOLDER_LINK));
      if (errno == ENOENT || errno == ENOTDIR) throw FileError(std::string(CHANGED_WHILE_READ));
      detail::fail(errno, at.shown);
    }
    walk(sub->get(), at.shown, prefix + name + "/", listing, buffer);
  }
}

Fingerprint folder_fingerprint(const Place& at, Buffer& buffer) {
  std::optional<Fd> dir = open_at(at, O_RDONLY | O_DIRECTORY);
  if (!dir) {
    if (errno == ELOOP) throw FileError(std::string(LINK));
    if (errno == ENOENT || errno == ENOTDIR) throw FileError(std::string(CHANGED_WHILE_READ));
    detail::fail(errno, at.shown);
  }
  Listing listing;
  walk(dir->get(), at.shown, "", listing, buffer);
  std::vector<std::pair<std::u32string, const Fingerprint*>> sorted;
  sorted.reserve(listing.size());
  for (const auto& [name, value] : listing) sorted.emplace_back(code_points(name), &value);
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text = "[";
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    const auto& [name, value] = sorted[k];
    if (k > 0) text += ", ";
    text += '[';
    text += base::ascii_json_string(name);
    text += ", ";
    append_value(text, *value);
    text += ']';
  }
  text += ']';
  base::digest::Sha256Stream sha;
  sha.update(text);
  Json out = Json::object();
  out["kind"] = "directory";
  out["sha256"] = sha.hex();
  return out;
}

Fingerprint fingerprint_at(const Place& at) {
  struct stat st{};
  if (::fstatat(at.dir, at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) throw FileError(std::string(detail::NOT_FILE_OR_FOLDER));
    detail::fail(errno, at.shown);
  }
  if (S_ISLNK(st.st_mode)) throw FileError(std::string(LINK));
  Buffer buffer(HASH_CHUNK);
  if (S_ISREG(st.st_mode)) return file_fingerprint(at, LINK, buffer);
  if (S_ISDIR(st.st_mode)) return folder_fingerprint(at, buffer);
  throw FileError(std::string(detail::NOT_FILE_OR_FOLDER));
}

// ---- Copies ----

void write_all(int fd, const char* data, std::size_t size, const fs::path& shown) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      detail::fail(errno, shown);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Permission bits and times of the source, as a copy keeps them.
void keep_status(int fd, const struct stat& source, const fs::path& shown) {
  const timespec times[2] = {source.st_atim, source.st_mtim};
  if (::fchmod(fd, source.st_mode & 07777) != 0 || ::futimens(fd, times) != 0) {
    detail::fail(errno, shown);
  }
}

// Copies one item found at `from` to the new name `to`. A link met on the way, even one that
// appeared after the source was checked, stops the copy: nothing it points to is read.
void copy_item(const Place& from, const Place& to, Buffer& buffer) {
  const struct stat st = status_of(from);
  if (S_ISLNK(st.st_mode)) throw FileError(std::string(COPY_UNVERIFIED));
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    // A pipe, socket or device has no content a copy could check.
    throw FileError(std::string(detail::NOT_FILE_OR_FOLDER));
  }
  std::optional<Fd> source = open_at(from, O_RDONLY | O_NONBLOCK);
  if (!source) {
    if (errno == ELOOP || errno == ENOENT) throw FileError(std::string(COPY_UNVERIFIED));
    detail::fail(errno, from.shown);
  }
  const struct stat opened = status_of(source->get(), from.shown);
  if ((opened.st_mode & S_IFMT) != (st.st_mode & S_IFMT)) {
    throw FileError(std::string(COPY_UNVERIFIED));
  }
  if (S_ISDIR(opened.st_mode)) {
    if (::mkdirat(to.dir, to.name.c_str(), 0700) != 0) detail::fail(errno, to.shown);
    std::optional<Fd> made = open_at(to, O_RDONLY | O_DIRECTORY);
    if (!made) detail::fail(errno, to.shown);
    for (const std::string& name : detail::names_in(source->get(), from.shown)) {
      copy_item(in(source->get(), from.shown, name), in(made->get(), to.shown, name), buffer);
    }
    keep_status(made->get(), opened, to.shown);
    return;
  }
  std::optional<Fd> copy = open_at(to, O_WRONLY | O_CREAT | O_EXCL);
  if (!copy) detail::fail(errno, to.shown);
  ::posix_fadvise(source->get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  detail::read_chunks(source->get(), buffer, from.shown, [&](std::string_view chunk) {
    write_all(copy->get(), chunk.data(), chunk.size(), to.shown);
  });
  keep_status(copy->get(), opened, to.shown);
  if (copy->close() != 0) detail::fail(errno, to.shown);
}

// A stage that was not published goes, whatever it holds; read-only folders copied into it
// are opened up first, so that a user who is not the administrator can remove it too.
void remove_stage(const fs::path& stage) {
  std::error_code ec;
  if (fs::remove_all(stage, ec) != static_cast<std::uintmax_t>(-1) && !ec) return;
  for (auto it = fs::recursive_directory_iterator(stage, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::permissions(stage, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(stage, ec);
}

}  // namespace

namespace detail {

void fail(int err, const fs::path& p) {
  throw fs::filesystem_error(std::generic_category().message(err), p,
                             std::error_code(err, std::generic_category()));
}

std::vector<std::string> names_in(int dir, const fs::path& shown) {
  int copy = ::dup(dir);
  if (copy < 0) detail::fail(errno, shown);
  DIR* stream = ::fdopendir(copy);
  if (stream == nullptr) {
    int err = errno;
    ::close(copy);
    detail::fail(err, shown);
  }
  ::rewinddir(stream);
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(stream)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  int err = errno;
  ::closedir(stream);
  if (err != 0) detail::fail(err, shown);
  std::sort(names.begin(), names.end());
  return names;
}

void read_chunks(int fd, std::vector<char>& buffer, const fs::path& shown,
                 const std::function<void(std::string_view)>& take) {
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno, shown);
    }
    if (n == 0) return;
    take(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
}

}  // namespace detail

bool same(const Fingerprint& a, const Fingerprint& b) {
  if (!a.is_object() || !b.is_object() || a.size() != b.size()) return false;
  for (const auto& [key, value] : a.items()) {
    auto it = b.find(key);
    if (it == b.end() || *it != value) return false;
  }
  return true;
}

Fingerprint fingerprint(const fs::path& item) { return fingerprint_at(top(item)); }

Fingerprint copy_verified(const fs::path& source, const fs::path& destination,
                          const std::optional<Fingerprint>& expected, const Cancelled& cancelled) {
  const Fingerprint want = expected ? *expected : fingerprint(source);
  const fs::path folder = destination.parent_path();
  struct stat st{};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    throw FileError(std::string(NO_FOLDER));
  }
  const fs::path stage = folder / (std::string(STAGE_PREFIX) + base::uuid_hex());
  try {
    Buffer buffer(HASH_CHUNK);
    copy_item(top(source), top(stage), buffer);
    if (!detail::same(fingerprint(source), want) || !detail::same(fingerprint(stage), want)) {
      throw FileError(std::string(COPY_UNVERIFIED));
    }
    if (cancelled && cancelled()) throw FileError(std::string(COPY_CANCELLED));
    rename_exclusive(stage, destination);
    if (!detail::same(fingerprint(destination), want)) {
      throw FileError(std::string(PUBLISHED_CHANGED));
    }
  } catch (...) {
    remove_stage(stage);
    throw;
  }
  return want;
}

}  // namespace memory::file_ops
