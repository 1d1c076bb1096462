#pragma once
// What the memory module's sources share: the per-call connection and small text helpers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "memory/memory.h"
#include "memory/sqlite.h"

namespace memory {

// One operation's connection: makes the private file when it is missing, ensures the schema
// and runs the one-time clean-up before the operation's own statements.
class Connection : public Database {
 public:
  Connection();
};

// At most this many threads scan the vectors (0: as many as the machine has), so that a
// measurement can set the machine it runs on.
void set_scan_threads(unsigned threads);

}  // namespace memory

namespace memory::detail {

inline constexpr int BUSY_MS = 5000;  // how long a writer waits for a locked database

// A time as a row's identity spells it: the shortest text that reads back as the same double,
// in plain notation, always with a digit after the point ("1700000000.0").
std::string time_text(double ts);

// Whether the database has a table, or an index, of that name.
bool has_table(Database& db, const char* name);
bool has_index(Database& db, const char* name);

// A store made before `table` gains it: `schema` (its tables, indexes and triggers, and what
// fills them) runs in one transaction, once, however many connections find it missing.
void create_once(Database& db, const char* table, const char* schema);

// Every run of white space made one blank, the ends trimmed.
std::string collapse_space(std::string_view text);

// The Hebrew one-letter prefixes: and, the, in, to, from, that, as.
inline constexpr std::u32string_view _PREFIXES = U"והבלמשכ";
inline bool is_prefix_letter(char32_t c) { return _PREFIXES.find(c) != std::u32string_view::npos; }

// A character of the Hebrew block, letters, points and marks alike.
inline bool in_hebrew_block(char32_t c) { return c >= 0x0590 && c <= 0x05FF; }

// The person search's lookup of a name's newest rows (?1 the name, ?2 how many), by the chats of
// that name or by the group rows it sent.
std::string newest_rows_of_name(bool by_sender);

// The rows with these ids, in the order given; an id no longer kept is left out.
std::vector<MessageHit> hits_by_id(Database& db, const std::vector<std::int64_t>& ids);

}  // namespace memory::detail
