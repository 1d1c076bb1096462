#pragma once
// Writes that fail, for the tests of what a failed write does. Tests run as root, so a
// read-only folder cannot make a write fail: a folder in the file's place or a file-size limit
// of zero does.
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

namespace testing {

// A folder in the file's place: a whole-file rewrite cannot rename its temporary over it, and
// a read finds no file there.
inline void put_folder_in_place_of(const std::filesystem::path& file) {
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
}

// Makes every write to a file fail (EFBIG) while it lives, and restores the limit after. A
// writer's temporary has a name of its own that a test cannot block; a file-size limit of zero
// stops any writer.
class FailingWrites {
 public:
  FailingWrites() {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);  // the write reports EFBIG instead of ending us
    rlimit none{0, old_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~FailingWrites() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;

 private:
  rlimit old_{};
  sighandler_t old_handler_ = SIG_DFL;
};

}  // namespace testing
