#include "platform/file_manager.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "base/files.h"
#include "base/free_names.h"

namespace platform::file_manager {

namespace fs = std::filesystem;

std::filesystem::path trash_item(const fs::path& item) {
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

}  // namespace platform::file_manager
