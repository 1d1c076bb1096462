#pragma once
// A test fixture whose every test has a fresh, empty folder for the simulated Mac's state:
// sim_dir() points at it while the test runs, and it is removed with everything in it after.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/files.h"

namespace platform {

class SimDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = base::files::create_private_temp_dir(std::filesystem::temp_directory_path(), "sim-");
    setenv("KELBRIN_SIM_DIR", dir.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KELBRIN_SIM_DIR");
    std::filesystem::remove_all(dir);
  }

  std::filesystem::path dir;
};

// The process's time zone (TZ) set while the object lives, and put back after.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* tz = getenv("TZ")) saved_ = tz;
    setenv("TZ", zone, 1);
  }
  ~ScopedTimeZone() {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> saved_;
};

}  // namespace platform
