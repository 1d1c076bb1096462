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
// Throws std::invalid_argument for a value nested deeper than MAX_JSON_DEPTH.
std::string dump(const Json& value, const DumpOptions& options = {});

// The deepest nesting of arrays and objects a value may have. Every walk over a value is
// recursive (copies, comparisons, dumps, the program's own walkers), so text from outside
// nested deeper is refused as malformed before it becomes a value that could exhaust a stack.
inline constexpr int MAX_JSON_DEPTH = 512;

// Whether a value built in the program keeps within MAX_JSON_DEPTH; checked without recursion,
// before a value of unknown depth is copied or walked.
bool within_depth(const Json& value);
// Whether JSON text nests arrays and objects deeper than MAX_JSON_DEPTH (counted outside
// strings), for text read by another JSON type.
bool nested_too_deep(std::string_view text);

Json parse_json(std::string_view text);                     // throws nlohmann::json::exception
std::optional<Json> try_parse_json(std::string_view text);  // nullopt on any error

}  // namespace base
