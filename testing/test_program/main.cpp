// The main of every test program: GoogleTest and GoogleMock with the state guard listening.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/test_program/child_reports.h"
#include "testing/test_program/state_guard.h"

namespace {

// The suites that share a peer across their tests, which the build lists beside the program.
std::set<std::string> shared_suites() {
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::ifstream list(program.string() + ".shared_suites");
  std::set<std::string> names;
  for (std::string name; std::getline(list, name);)
    if (!name.empty()) names.insert(name);
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  // Listeners hear of a test's end in the reverse order of their joining: the guard's failures
  // reach the test before the printer reports it.
  ::testing::UnitTest::GetInstance()->listeners().Append(
      new ::testing::StateGuard(::testing::guarded_states(), shared_suites()));
  const int failed = RUN_ALL_TESTS();
  return testing::child_reports_after_the_tests() ? 1 : failed;
}
