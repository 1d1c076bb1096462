#pragma once
// Files the program owns. Paths under the user's home resolve against $HOME at each use, so
// tests run in a temporary home. Writes replace a file whole through a temporary of the
// writer's own beside it and a rename: a failed write throws and leaves the previous file as
// it was.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace base::files {

namespace fs = std::filesystem;

fs::path home();                      // $HOME, else the account's home folder
fs::path expand(std::string_view p);  // "~" and "~/x" against home(); other paths as given

std::optional<std::string> read(const fs::path& p);  // nullopt when missing or unreadable
// The file's first `bytes` bytes (all of a shorter file), reading no further; nullopt as read.
std::optional<std::string> read_head(const fs::path& p, std::size_t bytes);
// The file's bytes; nullopt when there is no file at p. Throws std::system_error when there is
// one whose bytes cannot be read (no file descriptor left, an I/O error, a folder in its place).
std::optional<std::string> read_existing(const fs::path& p);
bool exists(const fs::path& p);

// Whole-file replacement; the file ends with the given mode. Throws std::system_error.
void write_atomic(const fs::path& p, std::string_view data, mode_t mode = 0600);
// A file that belongs to someone else, replaced whole as write_atomic does, but through
// symbolic links (the file they finally name is rewritten, the links stay) and keeping the
// file's mode; a new file gets new_mode. Throws std::system_error.
void rewrite_keeping_mode(const fs::path& p, std::string_view data, mode_t new_mode = 0644);
// The file a path finally names once its symbolic links are followed, even when that file does
// not exist yet; the path itself when it is no link.
fs::path final_target(const fs::path& p);

// A whole-file replacement written piece by piece. The data goes to a temporary made
// exclusively beside the file (".<name>.<random>.tmp"), so two writers of one file never share
// it, and locked (flock) while the writer has it; commit() syncs it, gives it the mode, renames
// it over the file and syncs the folder. Dropped uncommitted, the temporary is removed and the
// file is untouched. Making one first removes the temporaries of the same file that no writer
// holds: what a writer that died before its rename left. Throws std::system_error.
class AtomicWriter {
 public:
  explicit AtomicWriter(const fs::path& p, mode_t mode = 0600);
  ~AtomicWriter();
  AtomicWriter(const AtomicWriter&) = delete;
  AtomicWriter& operator=(const AtomicWriter&) = delete;
  void write(std::string_view data);
  void commit();

 private:
  fs::path path_;
  fs::path tmp_;
  int fd_ = -1;
  mode_t mode_;
};

// The file a chain of symbolic links ends at (p itself when it is no link, or missing).
fs::path resolve_links(const fs::path& p);
// The permission bits of an existing file, nullopt when there is none.
std::optional<mode_t> mode_of(const fs::path& p);
// Renames an existing file to "<name>.<label>-<random>" beside it, never over another file,
// and returns the new path. Throws std::system_error.
fs::path set_aside(const fs::path& p, std::string_view label);
// Appends, creating the file with the mode when it is new. Throws std::system_error.
void append(const fs::path& p, std::string_view data, mode_t mode = 0600);
// Appends, and first keeps only the last keep_bytes (cut at a line start) when the file has
// grown past max_bytes.
void append_capped(const fs::path& p, std::string_view data, std::size_t max_bytes,
                   std::size_t keep_bytes, mode_t mode = 0600);

void make_private_dir(const fs::path& p);  // with parents; the folder itself ends 0700
void make_dirs(const fs::path& p, mode_t mode = 0755);

// A new file made exclusively (O_EXCL) in dir, named prefix + random + suffix.
fs::path create_exclusive(const fs::path& dir, std::string_view prefix, std::string_view suffix,
                          mode_t mode = 0600);
// A new private folder (0700) in dir, named prefix + random.
fs::path create_private_temp_dir(const fs::path& dir, std::string_view prefix);

std::size_t size_or_zero(const fs::path& p);

// An advisory lock (flock) on a lock file, held for the object's life.
class FileLock {
 public:
  explicit FileLock(const fs::path& p, bool exclusive = true);  // blocks; throws on open failure
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  static std::optional<FileLock> try_lock(const fs::path& p);   // nullopt when held elsewhere
  FileLock(FileLock&& other) noexcept;

 private:
  FileLock() = default;
  int fd_ = -1;
};

}  // namespace base::files
