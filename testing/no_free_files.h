#pragma once
// Makes every file open fail (EMFILE: no file descriptor left) while it lives, and restores the
// limit after. Tests run as root, so no permission makes a read fail; a descriptor limit at the
// lowest free descriptor stops every open, of files that exist as of new ones.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace testing {

class NoFreeFiles {
 public:
  NoFreeFiles() {
    ::getrlimit(RLIMIT_NOFILE, &old_);
    const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(lowest);
    rlimit none{static_cast<rlim_t>(lowest), old_.rlim_max};
    ::setrlimit(RLIMIT_NOFILE, &none);
  }
  ~NoFreeFiles() { ::setrlimit(RLIMIT_NOFILE, &old_); }
  NoFreeFiles(const NoFreeFiles&) = delete;
  NoFreeFiles& operator=(const NoFreeFiles&) = delete;

 private:
  rlimit old_{};
};

}  // namespace testing
