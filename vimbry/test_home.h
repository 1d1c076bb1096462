#pragma once
// A temporary HOME for a test, with the simulated Mac's folder and the temporary folder inside
// it, removed with everything in it when the test ends.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/files.h"
#include "testing/fixtures/temp_home.h"
#include "vimbry/state.h"

namespace vimbry {

class TestHome : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kSwitched) {
      const char* value = getenv(name);
      found.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    // Made before TMPDIR points into it, so in the system's temporary folder.
    temporaryHome.emplace();
    root = temporaryHome->path();
    std::filesystem::create_directories(root / "sim");
    std::filesystem::create_directories(root / "tmp");
    setenv("KELBRIN_SIM_DIR", (root / "sim").c_str(), 1);
    setenv("TMPDIR", (root / "tmp").c_str(), 1);
    unsetenv("KELBRIN_DEBUG");
    begin(CommandLine({"vimbry"}));
  }
  // The environment goes back as the test found it: a later test in the process must not find
  // TMPDIR or HOME in a folder already removed. The process state starts over too, so a test
  // without a home of its own after this one does not answer in the language this one chose.
  void TearDown() override {
    begin(CommandLine({"vimbry"}));
    for (std::size_t i = 0; i < found.size(); ++i) {
      if (found[i]) setenv(kSwitched[i], found[i]->c_str(), 1);
      else unsetenv(kSwitched[i]);
    }
    temporaryHome.reset();
  }

  // Starts the process state over as if the program had been given these flags.
  static void arguments(std::vector<std::string> flags) {
    flags.insert(flags.begin(), "vimbry");
    begin(CommandLine(std::move(flags)));
  }

  // What the helper wrote to the debug log in this home (when the test made the file).
  std::string debugText() const { return base::files::read(root / "debug.log").value_or(""); }

  std::filesystem::path root;

 private:
  static constexpr const char* kSwitched[] = {"KELBRIN_SIM_DIR", "TMPDIR", "KELBRIN_DEBUG"};
  std::vector<std::optional<std::string>> found;
  std::optional<::testing::TempHome> temporaryHome;
};

}  // namespace vimbry
