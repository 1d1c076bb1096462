#pragma once
// Makes every write to a file fail (EFBIG) while it lives, and restores the limit after. Tests
// run as root, so a read-only folder cannot make a write fail, and a writer's temporary has a
// name of its own that a test cannot block; a file-size limit of zero stops any writer.
#include <signal.h>
#include <sys/resource.h>

namespace testing {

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
