#pragma once
// The message of the error of the given type an action raised, or "(no error)" when it raised
// none, so a table of refusals compares texts. Header-only: any folder's tests can use it.
#include <functional>
#include <string>

namespace testing {

template <class Error>
std::string error_text(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace testing
