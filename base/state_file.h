#pragma once
// Reading the JSON state files the program rewrites whole (settings, counts, facts). A file
// that is there but does not read as the value expected is never overwritten: it is set aside
// under a new name and logged, and the program goes on with its defaults, so whatever the user
// had in it can still be recovered.
#include <filesystem>
#include <optional>

#include "base/json.h"

namespace base {

// The file's value when it holds a JSON value of the given kind. nullopt when it is missing
// or empty, and when it had to be set aside. A stray invalid UTF-8 byte is replaced rather
// than costing the whole file. Never throws.
std::optional<Json> read_json_state(const std::filesystem::path& p, Json::value_t kind);

}  // namespace base
