#include "base/free_names.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "base/files.h"

namespace base::files {
namespace {

[[noreturn]] void cannot_move(int err, const fs::path& p) {
  throw std::system_error(err, std::generic_category(), "cannot move " + p.string());
}

fs::path bad_name(const fs::path& p, int i) {
  fs::path out = p;
  out += i == 1 ? std::string(".bad") : ".bad-" + std::to_string(i);
  return out;
}

}  // namespace

bool rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  int err = errno;
  if (err == EEXIST) return false;
  if (err != EINVAL) cannot_move(err, from);
  // A file system without the flag: a hard link is just as exclusive, for files.
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    cannot_move(err, from);
  }
  if (::unlink(from.c_str()) != 0) cannot_move(errno, from);
  return true;
}

fs::path rename_to_free_name(const fs::path& from, const std::function<fs::path(int)>& name) {
  for (int i = 1;; ++i) {
    fs::path candidate = name(i);
    if (rename_no_replace(from, candidate)) return candidate;
  }
}

fs::path set_aside(const fs::path& p) {
  return rename_to_free_name(p, [&](int i) { return bad_name(p, i); });
}

fs::path copy_aside(const fs::path& p) {
  std::optional<std::string> data = read(p);
  if (!data) return set_aside(p);
  fs::path copy = create_exclusive(p.parent_path(), "." + p.filename().string() + ".", ".copy");
  try {
    write_atomic(copy, *data, 0600);
    return rename_to_free_name(copy, [&](int i) { return bad_name(p, i); });
  } catch (...) {
    ::unlink(copy.c_str());
    throw;
  }
}

}  // namespace base::files
