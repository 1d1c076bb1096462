#pragma once
// An environment variable set, or unset, while the object lives, and put back as it was after.
#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>

namespace testing {

class ScopedVariable {
 public:
  // No value unsets the variable.
  ScopedVariable(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* was = ::getenv(name_.c_str())) old_ = was;
    set(value);
  }
  ~ScopedVariable() { set(old_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

  void set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace testing
