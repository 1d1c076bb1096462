#pragma once
// What the memory module's sources share: the per-call connection and small text helpers.
#include <string>
#include <string_view>

#include "memory/sqlite.h"

namespace memory::detail {

inline constexpr int BUSY_MS = 5000;  // how long a writer waits for a locked database

// One operation's connection: makes the private file when it is missing, ensures the schema
// and runs the one-time clean-up before the operation's own statements.
class Connection : public Database {
 public:
  Connection();
};

// Every run of white space made one blank, the ends trimmed.
std::string collapse_space(std::string_view text);

}  // namespace memory::detail
