#pragma once
// Sets the process's time zone (TZ) for a test and restores the one before on destruction.
#include <time.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace testing {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& zone) {
    if (const char* tz = std::getenv("TZ")) old_ = tz;
    set(zone);
  }
  ~ScopedTimeZone() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  void set(const std::string& zone) {
    ::setenv("TZ", zone.c_str(), 1);
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

}  // namespace testing
