#pragma once
// Reviewed file operations: the only road by which the chat agent reads the user's folders and
// documents and changes files.
//
// Every path the agent names passes one policy (`path`). A batch of 1 to 100 operations (copy,
// move or rename, new folder, move to the Trash) is planned first, shown to the user by the
// caller, then executed under a journal, each operation checked by the content `Fingerprint` of
// what it made; `undo` reverses a batch, last operation first, only while its results are
// unchanged. Nothing here overwrites a file or folder, deletes a user's file (removal is a move
// to the Trash; undo of a new folder removes only an empty folder) or works through a symbolic
// link: a path is checked and opened in one step, its last component never followed.
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "memory/receipt.h"

namespace memory::file_ops {

namespace fs = std::filesystem;

// ~/Library/Application Support/Quillane/File Operations, against $HOME at each use.
fs::path JOURNALS();

inline constexpr std::size_t BATCH_MOST = 100;
inline constexpr std::size_t LISTING_PAGE = 100;
inline constexpr std::size_t READING_PAGE = 6000;          // characters (code points)
inline constexpr std::uintmax_t TEXT_MOST = 8 * 1024 * 1024;  // bytes of a text file read
inline constexpr std::size_t HASH_CHUNK = 1024 * 1024;

// Every refusal and failed check. Errors of the system (a missing file, no permission, a name
// taken at the last moment) come as std::system_error, a path with them as
// std::filesystem::filesystem_error.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The content of a file, {"kind": "file", "bytes": n, "sha256": hex}, or of a folder,
// {"kind": "directory", "sha256": hex of its sorted listing of names and contents}. Times and
// permissions do not count.
using Fingerprint = base::Json;

// The user's home, "/Volumes", "/Users/Shared", the temporary folder and "/private/tmp".
std::vector<fs::path> default_roots();

// The allowed canonical absolute path that `value` names ("~" expanded), or FileError: it must
// lie inside one of `roots` (the default roots when none are given; a root itself only with
// `allow_root`), and with the default roots nothing private to applications in the home (a
// component beginning with ".", or ~/Library but the automation browser's download folders);
// no symbolic link along it but the system's "/tmp" and "/var".
fs::path path(std::string_view value, const std::optional<std::vector<fs::path>>& roots = {},
              bool allow_root = false);

// The Fingerprint of an existing regular file or folder, or FileError: for a symbolic link,
// anything else, a folder holding a link, or a file that changed while it was read.
Fingerprint fingerprint(const fs::path& item);
// Whether two fingerprints hold the same fields with the same values, in whatever order.
bool same(const Fingerprint& a, const Fingerprint& b);

// `destination` when nothing is there (not even a dangling link) and it is not reserved; else
// the first free "stem (n)suffix" for n = 2, 3, ...: Report (2).pdf, a.tar (2).gz, Notes (2).
fs::path available(const fs::path& destination, const std::set<std::string>& reserved = {});

// An atomic rename that fails with the system's file-exists error (naming `destination`)
// rather than replace anything there.
void rename_exclusive(const fs::path& source, const fs::path& destination);

// Returns true when the user stopped the chat turn.
using Cancelled = std::function<bool()>;

// Publishes a checked copy of a file or folder at `destination` and returns its Fingerprint:
// the copy is made in a hidden stage beside it, published by a no-replace rename only once the
// source and the stage both match `expected` (the source's Fingerprint, taken now when not
// given), and read back. `cancelled` is asked once, before publishing. No stage is ever left.
Fingerprint copy_verified(const fs::path& source, const fs::path& destination,
                          const std::optional<Fingerprint>& expected = std::nullopt,
                          const Cancelled& cancelled = {});

struct FilesOptions {
  std::optional<fs::path> journals;            // default JOURNALS()
  std::optional<std::vector<fs::path>> roots;  // replaces the default roots and their privacy rule
  std::optional<fs::path> trash;  // a folder that receives trashed items instead of the Trash
};

class Files {
 public:
  explicit Files(FilesOptions options = {});

  // The allowed roots every path is checked against (none: the default roots and their rule).
  const std::optional<std::vector<fs::path>>& roots() const { return options_.roots; }

  // Checks a batch (a JSON array of objects with `op`, `src` and `dst`, or the text of one)
  // and returns the planned operations, each with `op` ("rename" becomes "move"), `src`, `dst`
  // (already made free) and `before` (the source's Fingerprint). Changes nothing on disk.
  base::Json plan(const base::Json& operations) const;

  // Runs planned operations in order under a new journal and returns the batch receipt:
  // `status` "verified", "partial" or "failed", `operations` as journaled, `reason`,
  // `verification` and the `undo` reference. `cancelled` is asked before each operation.
  Receipt execute(const base::Json& planned, const Cancelled& cancelled = {});

  // Reverses the batch whose journal id is `token`, last operation first, skipping what was
  // reversed before; returns {status, restored, reason}. A missing journal is a system error.
  Receipt undo(std::string_view token);

  // One page of a folder's entries: {path, entries: [{name, path, kind, bytes}], next_offset}.
  // `offset` is a number or numeric text; negative counts as 0.
  base::Json listed(std::string_view directory, const base::Json& offset = 0) const;

  // One page of a PDF's or text document's characters: {path, text, next_offset}.
  base::Json read(std::string_view selected, const base::Json& offset = 0) const;

 private:
  fs::path checked(std::string_view value, bool allow_root = false) const;
  fs::path journals() const;
  fs::path trash_folder() const;
  fs::path _trash(const fs::path& source) const;
  void act(base::Json& operation, const Cancelled& cancelled) const;
  void reverse(const base::Json& operation) const;

  FilesOptions options_;
};

// The shared instance, every option at its default.
Files& FILES();

// For tests: called with each path `read` has checked, just before it opens it, so that a test
// can change what lies there in between, as another program could. Empty: nothing is called.
void set_after_check(std::function<void(const fs::path&)> hook);

}  // namespace memory::file_ops
