#pragma once
// Reading the JSON state files the program rewrites whole (settings, counts, facts). A file
// whose bytes do not read as the value expected is never overwritten: it is set aside under a
// new name and logged, those who listen are told, and the program goes on with its defaults,
// so whatever the user had in it can still be recovered. A file whose bytes cannot be read at
// all (no file descriptor left, an I/O error, a folder in its place) is left where it is.
#include <filesystem>
#include <functional>
#include <optional>

#include "base/json.h"

namespace base {

// What the caller does with the value: only reads it, or writes the file anew from it.
enum class StateUse { read, rewrite };

// The file's value when it holds a JSON value of the given kind. nullopt when it is missing
// or empty, and when it had to be set aside. A stray invalid UTF-8 byte is replaced rather
// than costing the whole file. A file that is there but whose bytes cannot be read is logged
// and counts as missing for a reader; for a rewrite it throws std::system_error, since the
// caller would otherwise save its defaults over what the file holds.
std::optional<Json> read_json_state(const std::filesystem::path& p, Json::value_t kind,
                                    StateUse use = StateUse::read);

// Told of each file set aside, on the thread that set it aside: its path and where it is kept.
// The files set aside before a listener is given are told to it at once.
using SetAsideListener = std::function<void(const std::filesystem::path& file, const std::filesystem::path& kept)>;
void on_set_aside(SetAsideListener listener);

}  // namespace base
