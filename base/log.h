#pragma once
// The program's one-line failure reports: "what failed: the error". Where they go is set once
// at start-up (the capped log); by default they go to standard error.
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace base::log {

using Sink = std::function<void(std::string_view line)>;

void set_sink(Sink sink);  // an empty sink restores standard error
void line(std::string_view text);  // one line as given, newline added
void failed(std::string_view what, std::string_view error);
void failed(std::string_view what, const std::exception& e);

}  // namespace base::log
