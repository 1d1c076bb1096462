#pragma once
// The browser's tests compare refusals as texts: the message of the BrowserError a call raised,
// or "(no error)".
#include <functional>
#include <string>

#include "memory/browser.h"
#include "testing/error_text.h"

namespace memory::testing_browser {

inline std::string error_of(const std::function<void()>& action) {
  return ::testing::error_text<BrowserError>(action);
}

}  // namespace memory::testing_browser
