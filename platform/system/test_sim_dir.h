#pragma once
// A test fixture whose every test has a fresh, empty folder for the simulated Mac's state:
// sim_dir() points at it while the test runs, and it is removed with everything in it after.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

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

}  // namespace platform
