#include "platform/system/temporary_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace platform {

std::filesystem::path temporary_directory() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp != nullptr && *tmp != '\0') return tmp;
  // /tmp is shared: a folder someone else made there, or a link, must never be used.
  std::filesystem::path dir = "/tmp/kelbrin-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::system_error(errno, std::generic_category(), "mkdir " + dir.string());
  }
  struct stat st{};
  if (lstat(dir.c_str(), &st) != 0) {
    throw std::system_error(errno, std::generic_category(), "lstat " + dir.string());
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    throw std::system_error(EPERM, std::generic_category(), dir.string() + " is not private");
  }
  return dir;
}

}  // namespace platform
