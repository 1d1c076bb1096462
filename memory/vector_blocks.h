#pragma once
// The rows' vectors kept a second time, beside the rows, in blocks of consecutive row ids: one
// record per block and model, its ids and its vectors one after another, so that the meaning
// search reads long runs of vectors instead of stepping through the table a row at a time.
// Triggers mark a block stale whenever one of its rows' vectors changes or a row with a vector
// goes, whoever writes; the store's own writes make their stale blocks again before they
// commit, and a scan reads a block still marked stale from the rows themselves.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "memory/sqlite.h"

namespace memory {

// A row as a search ranks it.
struct Scored {
  float score;
  std::int64_t id;
};

// Best first: the higher score, then the lower id.
bool better(const Scored& a, const Scored& b);

}  // namespace memory

namespace memory::detail {

inline constexpr int BLOCK_SHIFT = 8;  // 256 rows a block: a block's vectors stay in the cache

// A store made before the blocks gains their tables and triggers, every block marked stale, so
// that the first write of vectors lays them out.
void ensure_vector_blocks(Database& db);

// Makes again every block marked stale; inside the writing operation's transaction.
void refresh_vector_blocks(Database& db);

// The HITS best rows of `model` whose vectors have as many numbers as `query`, among the blocks
// `first` to `last`, best first; read in one snapshot of `db`. The records the copy file holds
// are scored on up to `threads` threads side by side. Nothing when more than
// `most_from_database` blocks would have to be read from the database instead (a store whose
// copy file is not written yet, blocks marked stale), for the caller to split over
// connections that map it.
std::optional<std::vector<Scored>> scan_blocks(Database& db, const std::string& model, std::int64_t first,
                                               std::int64_t last, const std::vector<float>& query,
                                               unsigned threads = 1,
                                               std::size_t most_from_database = static_cast<std::size_t>(-1));

}  // namespace memory::detail
