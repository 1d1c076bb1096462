#include "platform/system/file_manager.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "base/files.h"
#include "base/free_names.h"
#include "platform/system/sim_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The machine-wide folders the simulated root holds.
constexpr std::string_view ROOT_FOLDERS[] = {"Applications", "Volumes"};

bool under_root_folder(const fs::path& normal) {
  auto it = normal.begin();
  if (it == normal.end() || *it != "/") return false;
  if (++it == normal.end()) return false;
  for (auto folder : ROOT_FOLDERS)
    if (*it == folder) return true;
  return false;
}

}  // namespace

namespace file_manager {

fs::path local_path(std::string_view macos_path) {
  fs::path normal = fs::path(macos_path).lexically_normal();
  if (!under_root_folder(normal)) return fs::path(macos_path);
  return sim::simulated_root() / normal.relative_path();
}

bool in_simulated_root(std::string_view macos_path) {
  return under_root_folder(fs::path(macos_path).lexically_normal());
}

bool file_exists(std::string_view macos_path) {
  std::error_code ec;
  return fs::symlink_status(local_path(macos_path), ec).type() != fs::file_type::not_found &&
         !ec;
}

void move_item(std::string_view from, std::string_view to) {
  if (!base::files::rename_no_replace(local_path(from), local_path(to)))
    throw std::system_error(std::make_error_code(std::errc::file_exists),
                            std::string(to) + " already exists");
}

fs::path trash_item(const fs::path& item) {
  struct stat st{};
  if (::lstat(item.c_str(), &st) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot move to the Trash " + item.string());
  }
  const fs::path trash = base::files::home() / ".Trash";
  base::files::make_private_dir(trash);
  const fs::path name = item.filename();
  return base::files::rename_to_free_name(item, [&](int i) {
    if (i == 1) return trash / name;
    return trash / (name.stem().string() + " " + std::to_string(i) + name.extension().string());
  });
}

}  // namespace file_manager

namespace sim {

fs::path simulated_root() { return sim_dir() / "root"; }

}  // namespace sim

}  // namespace platform
