// The path policy, free names and the no-replace rename of the reviewed file operations.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <system_error>

#include "base/files.h"
#include "base/free_names.h"
#include "memory/file_ops.h"
#include "memory/file_ops_detail.h"
#include "platform/system/temporary_directory.h"

namespace memory::file_ops {

namespace detail {

bool inside(const fs::path& p, const fs::path& root) {
  auto it = p.begin();
  for (const fs::path& part : root) {
    if (it == p.end() || *it != part) return false;
    ++it;
  }
  return it != p.end();
}

bool within(const fs::path& p, const fs::path& root) { return p == root || inside(p, root); }

}  // namespace detail

namespace {

constexpr std::string_view NOT_ABSOLUTE = "Use an absolute local file path.";
constexpr std::string_view OUTSIDE_ROOTS =
    "Choose a file or subfolder in your home, a mounted volume, Shared, or a temporary folder.";
constexpr std::string_view PRIVATE_STORAGE =
    "That path is private application/configuration storage. Choose a document or download "
    "instead.";

// Links followed before a path is taken as it stands, as the system gives up on a loop.
constexpr int MOST_LINKS = 40;

struct Canonical {
  fs::path path;
  bool through_link = false;  // a symbolic link other than the system's /tmp and /var was followed
};

std::deque<std::string> components(const std::string& text) {
  std::deque<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The absolute path with every symbolic link of its existing parts followed and "." and ".."
// folded in order, a missing tail kept as given. Resolving one component at a time matters:
// ".." after a missing folder can lead back to existing ones, and a link there must be seen.
Canonical canonical_form(const fs::path& absolute) {
  Canonical out{"/"};
  std::deque<std::string> todo = components(absolute.string());
  int followed = 0;
  while (!todo.empty()) {
    const std::string name = std::move(todo.front());
    todo.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      out.path = out.path.parent_path();
      continue;
    }
    const fs::path candidate = out.path / name;
    struct stat st{};
    if (followed >= MOST_LINKS || ::lstat(candidate.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      out.path = candidate;
      continue;
    }
    std::error_code ec;
    const fs::path target = fs::read_symlink(candidate, ec);
    if (ec) {
      out.path = candidate;
      continue;
    }
    ++followed;
    // The Mac's /tmp and /var are its own links into /private.
    if (out.path != "/" || (name != "tmp" && name != "var")) out.through_link = true;
    if (target.is_absolute()) out.path = "/";
    std::deque<std::string> more = components(target.string());
    todo.insert(todo.begin(), more.begin(), more.end());
  }
  return out;
}

fs::path canonical_root(const fs::path& root) { return canonical_form(fs::absolute(root)).path; }

// The automation browser's download folders are the one place in ~/Library the agent may use.
bool browser_download(const std::vector<std::string>& parts) {
  static const std::vector<std::string> BROWSER = {"Library", "Application Support", "Quillane",
                                                   "Browser"};
  if (parts.size() <= BROWSER.size() || !std::equal(BROWSER.begin(), BROWSER.end(), parts.begin()))
    return false;
  return std::find(parts.begin() + static_cast<long>(BROWSER.size()), parts.end(),
                   "Orvessa Downloads") != parts.end();
}

void refuse_private_storage(const fs::path& p) {
  const fs::path home = canonical_root(base::files::home());
  if (!detail::inside(p, home)) return;
  std::vector<std::string> parts;
  for (const fs::path& part : p.lexically_relative(home)) parts.push_back(part.string());
  for (const std::string& part : parts) {
    if (part.starts_with(".")) throw FileError(std::string(PRIVATE_STORAGE));
  }
  if (parts.front() == "Library" && !browser_download(parts)) {
    throw FileError(std::string(PRIVATE_STORAGE));
  }
}

bool taken(const fs::path& p, const std::set<std::string>& reserved) {
  struct stat st{};
  return ::lstat(p.c_str(), &st) == 0 || reserved.contains(p.string());
}

}  // namespace

std::vector<fs::path> default_roots() {
  std::vector<fs::path> roots = {canonical_root(base::files::home()), "/Volumes", "/Users/Shared"};
  try {
    roots.push_back(canonical_root(platform::temporary_directory()));
  } catch (const std::system_error&) {
    // A temporary folder that is not the user's own is no place to offer.
  }
  roots.push_back("/private/tmp");
  return roots;
}

fs::path path(std::string_view value, const std::optional<std::vector<fs::path>>& roots,
              bool allow_root) {
  // A NUL would end the path early for the system, at a place no check below has seen.
  if (value.find('\0') != std::string_view::npos) throw FileError(std::string(NOT_ABSOLUTE));
  const fs::path given = base::files::expand(value);
  if (!given.is_absolute()) throw FileError(std::string(NOT_ABSOLUTE));
  const Canonical resolved = canonical_form(given);
  const fs::path& p = resolved.path;

  const std::vector<fs::path> allowed = roots ? *roots : default_roots();
  bool in_root = false, is_root = false;
  for (const fs::path& root : allowed) {
    const fs::path r = canonical_root(root);
    in_root = in_root || detail::within(p, r);
    is_root = is_root || p == r;
  }
  if (!in_root || (is_root && !allow_root)) throw FileError(std::string(OUTSIDE_ROOTS));

  if (!roots) refuse_private_storage(p);
  if (resolved.through_link) throw FileError(std::string(detail::LINKED_PATH));
  return p;
}

fs::path available(const fs::path& destination, const std::set<std::string>& reserved) {
  if (!taken(destination, reserved)) return destination;
  const std::string name = destination.filename().string();
  const std::size_t dot = name.rfind('.');
  const bool suffixed = dot != std::string::npos && dot > 0;
  const std::string stem = suffixed ? name.substr(0, dot) : name;
  const std::string suffix = suffixed ? name.substr(dot) : std::string();
  for (int n = 2;; ++n) {
    fs::path candidate =
        destination.parent_path() / (stem + " (" + std::to_string(n) + ")" + suffix);
    if (!taken(candidate, reserved)) return candidate;
  }
}

void rename_exclusive(const fs::path& source, const fs::path& destination) {
  bool renamed = false;
  try {
    renamed = base::files::rename_no_replace(source, destination);
  } catch (const std::system_error& e) {
    detail::fail(e.code().value(), destination);
  }
  if (!renamed) detail::fail(EEXIST, destination);
}

}  // namespace memory::file_ops
