#pragma once
// A test must leave the process as it found it: the clock, the back end, the simulated
// desktop, the environment and the working folder are shared by every test the program runs
// after it. The guard reads each before a test and after it, and fails the test that left one
// changed, naming the state. Suites that share a costly peer across their tests are read
// around the whole suite instead.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace testing {

// One piece of process-wide state, read as a text that changes when it does; `change` says
// how it changed (by default: what it was and what it is).
struct GuardedState {
  std::string name;
  std::function<std::string()> read;
  std::function<std::string(const std::string& before, const std::string& after)> change = {};
};

// Adds a state to those every test of the program is held to; the layers a program links add
// theirs as the program starts.
bool guard_state(GuardedState state);
// The states added so far.
std::vector<GuardedState> guarded_states();

class StateGuard : public EmptyTestEventListener {
 public:
  StateGuard(std::vector<GuardedState> states, std::set<std::string> shared_suites);

  void OnTestSuiteStart(const TestSuite& suite) override;
  void OnTestStart(const TestInfo& test) override;
  void OnTestEnd(const TestInfo& test) override;
  void OnTestSuiteEnd(const TestSuite& suite) override;

 private:
  std::vector<std::string> read_all() const;
  void compare(const std::vector<std::string>& before, const std::string& who) const;

  std::vector<GuardedState> states_;
  std::set<std::string> shared_suites_;
  std::vector<std::string> before_test_;
  std::vector<std::string> before_suite_;
};

}  // namespace testing
