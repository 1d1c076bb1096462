#include "testing/test_program/state_guard.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>

#include "base/clock.h"

extern char** environ;

namespace testing {
namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The environment, one "NAME=value" a line, in order of name.
std::string environment_text() {
  std::vector<std::string> lines;
  for (char** entry = environ; entry && *entry; ++entry) lines.emplace_back(*entry);
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

std::map<std::string, std::string> variables(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    out[line.substr(0, equals)] = equals == std::string::npos ? "" : line.substr(equals + 1);
  }
  return out;
}

// Each variable that differs, with what it was and what it is.
std::string environment_change(const std::string& before, const std::string& after) {
  const auto was = variables(before), is = variables(after);
  std::string change;
  auto note = [&](const std::string& line) { change += (change.empty() ? "" : "; ") + line; };
  for (const auto& [name, value] : was) {
    auto now = is.find(name);
    if (now == is.end()) {
      note(name + " was " + quoted(value) + ", now unset");
    } else if (now->second != value) {
      note(name + " was " + quoted(value) + ", now " + quoted(now->second));
    }
  }
  for (const auto& [name, value] : is)
    if (!was.count(name)) note(name + " was unset, now " + quoted(value));
  return change;
}

struct Registry {
  std::mutex mu;
  std::vector<GuardedState> states = {
      {"the process clock",
       [] {
         return dynamic_cast<base::SystemClock*>(&base::clock()) ? std::string("the system clock")
                                                                 : std::string("a clock of its own");
       }},
      // HOME, TMPDIR, TZ and KELBRIN_SIM_DIR among the rest, each named when it changed.
      {"the environment", environment_text, environment_change},
      {"the working folder",
       [] {
         std::error_code ec;
         return std::filesystem::current_path(ec).string();
       }},
  };
};

Registry& registry() {
  static Registry r;
  return r;
}

std::string full_name(const TestInfo& test) {
  return std::string(test.test_suite_name()) + "." + test.name();
}

}  // namespace

bool guard_state(GuardedState state) {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  r.states.push_back(std::move(state));
  return true;
}

std::vector<GuardedState> guarded_states() {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  return r.states;
}

StateGuard::StateGuard(std::vector<GuardedState> states, std::set<std::string> shared_suites)
    : states_(std::move(states)), shared_suites_(std::move(shared_suites)) {}

std::vector<std::string> StateGuard::read_all() const {
  std::vector<std::string> read;
  for (const auto& state : states_) read.push_back(state.read());
  return read;
}

void StateGuard::compare(const std::vector<std::string>& before, const std::string& who) const {
  const std::vector<std::string> after = read_all();
  for (std::size_t i = 0; i < states_.size(); ++i) {
    if (before[i] == after[i]) continue;
    const GuardedState& state = states_[i];
    const std::string how = state.change ? state.change(before[i], after[i])
                                         : "was " + quoted(before[i]) + ", now " + quoted(after[i]);
    ADD_FAILURE() << who << " left " << state.name << " changed: " << how;
  }
}

void StateGuard::OnTestSuiteStart(const TestSuite& suite) {
  if (shared_suites_.count(suite.name())) before_suite_ = read_all();
}

void StateGuard::OnTestStart(const TestInfo& test) {
  if (!shared_suites_.count(test.test_suite_name())) before_test_ = read_all();
}

void StateGuard::OnTestEnd(const TestInfo& test) {
  if (!shared_suites_.count(test.test_suite_name())) compare(before_test_, full_name(test));
}

void StateGuard::OnTestSuiteEnd(const TestSuite& suite) {
  if (shared_suites_.count(suite.name())) compare(before_suite_, "the suite " + std::string(suite.name()));
}

}  // namespace testing
