#pragma once
// The debug log of everything exchanged with models, tools and vimbry, and the trace of how
// long each tool and model call took. Writing either never fails the caller: a failure is one
// line in the log.
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace core {

inline constexpr std::size_t DEBUG_ROOM = 50'000'000;  // past it the log moves to ".1"
inline constexpr std::size_t TRACE_ROOM = 5'000'000;   // past it the trace starts afresh

std::filesystem::path DEBUG_PATH();  // ~/.kelbrin_debug.log
std::filesystem::path TRACE_PATH();  // ~/.kelbrin_trace.jsonl

// Whether the debug log is on: at start unless KELBRIN_DEBUG is exactly "0"; the Settings
// window's switch flips it.
bool debug_on();
void set_debug(bool on);
bool debug_wanted(const char* kelbrin_debug);  // the start value for an environment value

// A secret the debug log must never show, whatever its shape (the configured API key, where it
// goes on the wire): masked wherever it appears from then on. Values under 8 bytes are ignored.
void hide_in_debug_log(std::string_view secret);

// The environment a child `vimbry` gets for the debug log: KELBRIN_DEBUG names this log while
// it is on, so the helper's entries land beside the program's, and is "0" while it is off.
std::map<std::string, std::string> vimbry_debug_environment();

// One lock for the debug log and the trace file.
std::mutex& _TRACE_LOCK();

// One entry: the local time to the millisecond, the head, each payload on lines of its own,
// then a blank line. A text payload that holds JSON prints as structure.
void debug(std::string_view head, const std::vector<base::Json>& payloads = {});

// A debug entry "took <what>" with the milliseconds since the previous time in `times` and
// since the first; the current monotonic time is then appended.
void lap(std::vector<double>& times, std::string_view what);

// One trace line {"ts": epoch seconds, ...fields}; counts a tool or chat statistic.
void trace(const base::Json& fields);

// A copy of a model request or reply body fit for the debug log: its tools are listed by name.
base::Json _logged(const base::Json& body);

namespace detail {

// Payloads as the debug log writes them: texts holding JSON parsed, at every depth.
base::Json unnest(const base::Json& payload, int depth = 0);

}  // namespace detail

}  // namespace core
