#pragma once
// Day-by-day counters in small JSON files: the work the program saved the user (the stats
// file) and the time spent in each application (the time file). Each file is one object
// {"YYYY-MM-DD": {"<key>": amount}} rewritten whole; a missing or broken file reads as empty.
#include <array>
#include <filesystem>
#include <mutex>
#include <string_view>

#include "base/json.h"
#include "base/state_file.h"

namespace core {

struct StatKind {
  std::string_view key;
  std::string_view label;
  int seconds_saved;  // of the user's time, per occurrence
};

inline constexpr std::array<StatKind, 21> STAT_KINDS{{
    {"spelling", "Spelling fixes", 4},
    {"capital", "Capitalized sentence starts", 1},
    {"layout", "Hebrew/English layout fixes", 6},
    {"english_app", "Keys kept English in English apps", 2},
    {"flip", "Fields flipped to the other layout", 10},
    {"undone", "Fixes undone with \u2318Z", 0},
    {"completion", "Word completions", 1},
    {"calc", "Sums and conversions", 15},
    {"snippet", "Snippets expanded", 8},
    {"clip", "Clipboard pastes", 3},
    {"ai_edit", "AI rewrites in place", 60},
    {"ai_window", "AI summaries, translations, answers", 90},
    {"chat", "Chat replies", 60},
    {"tool", "Tools the chat used", 20},
    {"dictation", "Dictations", 20},
    {"meeting", "Meeting notes", 600},
    {"reply", "Suggested replies used", 20},
    {"sentence", "Messages completed", 6},
    {"event", "Dates added to the calendar", 30},
    {"completion_shown", "Word completions offered", 0},
    {"sentence_shown", "Message completions offered", 0},
}};

std::filesystem::path STATS_PATH();  // ~/.kelbrin_stats.json
std::filesystem::path TIME_PATH();   // ~/.kelbrin_time.json

// One lock for the stats file and the time file.
std::mutex& _STATS_LOCK();

base::Json stats();  // the stats object

// Counts one statistic kind (or `count` of them) today.
void tally(std::string_view kind, double count = 1);
// Adds seconds to an application's time today.
void time_in(std::string_view app, double seconds);

// The per-day object of a file; an empty object when the file is missing, unreadable or not
// a JSON object. Read to be rewritten, a file that cannot be read throws.
base::Json _by_day(const std::filesystem::path& path, base::StateUse use = base::StateUse::read);

namespace detail {

// Adds amount to today's value of key in the file, under the stats lock.
void _add_today(const std::filesystem::path& path, std::string_view key, double amount);
// Writes a per-day object whole, in compact JSON with non-ASCII escaped. Throws on failure.
void write_by_day(const std::filesystem::path& path, const base::Json& days);
// value + amount, kept a whole number when both are.
base::Json added(const base::Json& value, double amount);

}  // namespace detail

}  // namespace core
