#pragma once
// A fresh, empty home folder for one test: $HOME points at it while the object lives and is
// restored afterwards; the folder is removed with everything in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
  std::optional<std::string> old_home_;
};

// The contents of the files set aside beside p as unreadable, in no particular order.
std::vector<std::string> set_aside_contents(const std::filesystem::path& p);

// A test fixture whose every test runs in its own temporary home.
class TempHomeTest : public ::testing::Test {
 protected:
  TempHome home;
};

}  // namespace testing
