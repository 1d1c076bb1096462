#pragma once
// Reading text aloud through `say`, each run in a voice of its language, on a reader thread of
// its own per reading, so the caller never waits.
#include <sys/types.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/backend_types.h"

namespace mac {

// One run of reading aloud. Its fields are guarded by the module's `_speak_lock`.
struct Reading {
  pid_t process = 0;     // the running `say` child, or 0
  bool stopped = false;  // a stopped reading never reads again
  std::deque<std::pair<std::string, std::string>> queue;  // (language, text) still to read
};

// Reads `runs` ((language, text), the language "he" or "en"). Without `after`, whatever is
// being read stops and a new reading starts; with it, the runs join that reading (a reader
// starts again for one that had run dry), and a stopped `after` is given back unread.
std::shared_ptr<Reading> speak(const core::Combos& runs,
                               std::shared_ptr<Reading> after = nullptr);
// Whether the reading was stopped (it then never reads again).
bool stopped(const std::shared_ptr<Reading>& reading);
// True while a reading is in progress.
bool speaking();
// Stops the reading in progress, ending its `say` child.
void stop_speaking();

namespace detail {

// A system voice as `say -v ?` lists it.
struct Voice {
  std::string name;      // as listed, spaces at its end included
  std::string language;  // "en"
  std::string region;    // "US"
};

// The voices of one listing of `say -v ?`, in its order.
std::vector<Voice> parse_voices(const std::string& listing);
// The best voice of `voices` for `lang`: "(Premium)" first, then "(Enhanced)", then a name
// starting with "Samantha", ties in the list's order. None when no voice has the language,
// and for English when the best has none of those marks (the list's first English voice is a
// novelty voice).
std::optional<std::string> best_voice(const std::vector<Voice>& voices, const std::string& lang);
// best_voice over the system's voices, read once for the life of the process.
std::optional<std::string> _voice(const std::string& lang);

// For tests: the system's voices read anew at the next reading, and how many readers run.
void forget_voices();
int readers_running();

}  // namespace detail

}  // namespace mac
