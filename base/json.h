#pragma once
// JSON values keep their keys in insertion order, as the program's records expect.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace base {

using Json = nlohmann::ordered_json;

struct DumpOptions {
  int indent = -1;             // -1: one line; otherwise spaces per level
  bool compact = false;        // one line with "," and ":" (no spaces)
  bool ensure_ascii = true;    // escape every non-ASCII character as \uXXXX (surrogate pairs)
  bool sort_keys = false;
  bool escape_slash = false;   // write "/" as "\/"
};

// Serialises the way the dynamic language's json.dumps does: one line uses ", " and ": "
// unless compact; with an indent, items end with "," and keys use ": ". Floats print as the
// shortest text that reads back to the same double ("1.0", "1e-05", "1e+16").
// Invalid UTF-8 in strings is replaced, never thrown.
std::string dump(const Json& value, const DumpOptions& options = {});

Json parse_json(std::string_view text);                     // throws nlohmann::json::exception
std::optional<Json> try_parse_json(std::string_view text);  // nullopt on any error

}  // namespace base
