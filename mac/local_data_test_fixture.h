#pragma once
// A temporary home at a fixed moment (Tuesday 3 March 2026, 12:00 UTC) with Full Disk Access
// granted, its own temporary folder and the log's lines kept, for the local data readers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/log.h"
#include "core/settings.h"
#include "testing/apple_databases.h"
#include "testing/fixtures/temp_home.h"
#include "testing/fixtures/time_zone.h"

namespace mac::testing {

inline constexpr double NOW = 1772539200;  // 2026-03-03 12:00:00 UTC, a Tuesday

class LocalDataTest : public ::testing::TempHomeTest {
 protected:
  void SetUp() override {
    base::set_clock(clock);
    if (const char* tmp = std::getenv("TMPDIR")) saved_tmpdir = tmp;
    std::filesystem::create_directories(temporary());
    ::setenv("TMPDIR", temporary().c_str(), 1);
    base::log::set_sink([this](std::string_view line) { log.emplace_back(line); });
    core::drop_caches();
    ::testing::grant_full_disk_access();
  }
  void TearDown() override {
    base::log::set_sink(nullptr);
    if (saved_tmpdir) ::setenv("TMPDIR", saved_tmpdir->c_str(), 1);
    else ::unsetenv("TMPDIR");
    base::set_clock(nullptr);
    core::drop_caches();
  }

  std::filesystem::path temporary() const { return home.path() / "tmp"; }
  // What is left in the temporary folder: nothing, once every reader has cleaned up.
  std::vector<std::filesystem::path> left_in_temporary() const {
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(temporary()))
      left.push_back(entry.path());
    return left;
  }

  ::testing::ScopedTimeZone zone{"UTC"};
  std::shared_ptr<base::TestClock> clock = std::make_shared<base::TestClock>(NOW);
  std::vector<std::string> log;
  std::optional<std::string> saved_tmpdir;
};

}  // namespace mac::testing
