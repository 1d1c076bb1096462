#include "memory/vector_blocks.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <thread>
#include <unordered_set>
#include <utility>

#include "memory/half_vectors.h"
#include "memory/memory.h"
#include "memory/store.h"
#include "memory/vector_file.h"

namespace memory {

bool better(const Scored& a, const Scored& b) { return a.score != b.score ? a.score > b.score : a.id < b.id; }

}  // namespace memory

namespace memory::detail {
namespace {

// A row has a vector when its model is named; words-only rows have the empty name. Every
// change of a vector and every row with a vector that comes or goes marks its block stale.
const char* const VECTOR_BLOCKS_SCHEMA = R"sql(
CREATE TABLE vector_blocks (
  block INTEGER NOT NULL, model TEXT NOT NULL, bytes INTEGER NOT NULL,
  ids BLOB NOT NULL, vecs BLOB NOT NULL, UNIQUE (block, model, bytes));
CREATE TABLE stale_vector_blocks (block INTEGER PRIMARY KEY);
CREATE TRIGGER vector_blocks_ai AFTER INSERT ON messages WHEN coalesce(new.lang, '') != '' BEGIN
  INSERT OR IGNORE INTO stale_vector_blocks (block) VALUES (new.id >> 8);
END;
CREATE TRIGGER vector_blocks_au AFTER UPDATE OF lang, vec ON messages
    WHEN coalesce(old.lang, '') != '' OR coalesce(new.lang, '') != '' BEGIN
  INSERT OR IGNORE INTO stale_vector_blocks (block) VALUES (old.id >> 8);
END;
CREATE TRIGGER vector_blocks_ad AFTER DELETE ON messages WHEN coalesce(old.lang, '') != '' BEGIN
  INSERT OR IGNORE INTO stale_vector_blocks (block) VALUES (old.id >> 8);
END;
WITH RECURSIVE blocks(n) AS (
  SELECT (SELECT min(id) FROM messages) >> 8
  UNION ALL SELECT n + 1 FROM blocks WHERE n < (SELECT max(id) FROM messages) >> 8)
INSERT INTO stale_vector_blocks (block) SELECT n FROM blocks WHERE n IS NOT NULL;
)sql";

static_assert(BLOCK_SHIFT == 8, "the triggers above shift by the same 8 bits");

constexpr std::int64_t BLOCK_ROWS = std::int64_t{1} << BLOCK_SHIFT;

void put_id(std::vector<unsigned char>& ids, std::int64_t id) {
  auto u = static_cast<std::uint64_t>(id);
  for (int b = 0; b < 8; ++b) ids.push_back(static_cast<unsigned char>(u >> (8 * b)));
}

std::int64_t id_at(const unsigned char* p) {
  std::uint64_t u = 0;
  for (int b = 7; b >= 0; --b) u = (u << 8) | p[b];
  return static_cast<std::int64_t>(u);
}

// The HITS best offered so far.
class Best {
 public:
  Best() { top_.reserve(HITS + 1); }
  void offer(Scored s) {
    if (top_.size() < static_cast<std::size_t>(HITS)) {
      top_.push_back(s);
      std::push_heap(top_.begin(), top_.end(), better);  // the front is the weakest kept
    } else if (better(s, top_.front())) {
      std::pop_heap(top_.begin(), top_.end(), better);
      top_.back() = s;
      std::push_heap(top_.begin(), top_.end(), better);
    }
  }
  std::vector<Scored> sorted() && {
    std::sort(top_.begin(), top_.end(), better);
    return std::move(top_);
  }

 private:
  std::vector<Scored> top_;
};

// A stale block read from the rows themselves, one at a time.
void scan_rows(Database& db, const std::string& model, std::int64_t block, const std::vector<float>& query,
               Best& best) {
  Statement st = db.prepare("SELECT id, vec FROM messages WHERE id BETWEEN ?1 AND ?2 AND lang = ?3");
  st.bind(1, block << BLOCK_SHIFT).bind(2, (block << BLOCK_SHIFT) + BLOCK_ROWS - 1).bind(3, model);
  const std::size_t bytes = query.size() * 2;
  while (st.step()) {
    auto blob = st.blob(1);
    if (blob.size() != bytes) continue;  // vectors of another width
    best.offer({dot_half(blob.data(), query.data(), query.size()), st.int64(0)});
  }
}

}  // namespace

void ensure_vector_blocks(Database& db) { create_once(db, "vector_blocks", VECTOR_BLOCKS_SCHEMA); }

void refresh_vector_blocks(Database& db) {
  std::vector<std::int64_t> stale;
  {
    Statement st = db.prepare("SELECT block FROM stale_vector_blocks");
    while (st.step()) stale.push_back(st.int64(0));
  }
  if (stale.empty() && names_vector_file(db)) return;
  VectorFileWriter copies(db);
  Statement drop = db.prepare("DELETE FROM vector_blocks WHERE block = ?1");
  Statement rows = db.prepare(
      "SELECT id, lang, vec FROM messages WHERE id BETWEEN ?1 AND ?2 AND lang != '' AND vec IS NOT NULL");
  Statement put = db.prepare("INSERT INTO vector_blocks (block, model, bytes, ids, vecs) VALUES (?1, ?2, ?3, ?4, ?5)");
  struct Laid {
    std::vector<unsigned char> ids, vecs;
  };
  for (std::int64_t block : stale) {
    drop.bind(1, block).run();
    drop.reset();
    std::map<std::pair<std::string, std::int64_t>, Laid> laid;  // by model and vector size
    rows.bind(1, block << BLOCK_SHIFT).bind(2, (block << BLOCK_SHIFT) + BLOCK_ROWS - 1);
    while (rows.step()) {
      auto vec = rows.blob(2);
      if (vec.empty()) continue;
      Laid& l = laid[{rows.text(1), static_cast<std::int64_t>(vec.size())}];
      put_id(l.ids, rows.int64(0));
      l.vecs.insert(l.vecs.end(), vec.begin(), vec.end());
    }
    rows.reset();
    for (const auto& [key, l] : laid) {
      put.bind(1, block).bind(2, key.first).bind(3, key.second).bind_blob(4, l.ids).bind_blob(5, l.vecs).run();
      put.reset();
      copies.put({block, key.first, key.second, &l.ids, &l.vecs});
    }
  }
  db.exec("DELETE FROM stale_vector_blocks");
  copies.finish();
}

std::optional<std::vector<Scored>> scan_blocks(Database& db, const std::string& model, std::int64_t first,
                                               std::int64_t last, const std::vector<float>& query, unsigned threads,
                                               std::size_t most_from_database) {
  std::unordered_set<std::int64_t> stale;
  {
    Statement st = db.prepare("SELECT block FROM stale_vector_blocks WHERE block BETWEEN ?1 AND ?2");
    st.bind(1, first).bind(2, last);
    while (st.step()) stale.insert(st.int64(0));
  }
  const std::size_t width = query.size();
  const std::size_t bytes = width * 2;
  const VectorFileReader copies(db, model, static_cast<std::int64_t>(bytes), first, last);
  std::vector<const BlockVectors*> in_file;
  std::unordered_set<std::int64_t> done;
  for (const auto& found : copies.found()) {
    if (stale.count(found.block)) continue;
    in_file.push_back(&found.vectors);
    done.insert(found.block);
  }
  // The blocks the file does not hold; only the blocks' numbers are read for the others, which
  // leaves their vectors unread.
  std::vector<std::int64_t> from_database;
  {
    Statement listed = db.prepare(
        "SELECT block FROM vector_blocks WHERE block BETWEEN ?1 AND ?2 AND model = ?3 AND bytes = ?4");
    listed.bind(1, first).bind(2, last).bind(3, model).bind(4, static_cast<std::int64_t>(bytes));
    while (listed.step()) {
      const std::int64_t block = listed.int64(0);
      if (!stale.count(block) && !done.count(block)) from_database.push_back(block);
    }
  }
  if (from_database.size() + stale.size() > most_from_database) return std::nullopt;

  auto score = [&](Best& best, const unsigned char* ids, const unsigned char* vecs, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) best.offer({dot_half(vecs + i * bytes, query.data(), width), id_at(ids + 8 * i)});
  };
  // The file's records are taken a few at a time by whichever thread is free, so that a thread
  // the machine runs slower does not hold the others up.
  constexpr std::size_t TAKEN = 4;
  std::atomic<std::size_t> next{0};
  threads = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(in_file.size() / TAKEN + 1)));
  std::vector<Best> bests(threads);
  auto work = [&](unsigned t) {
    for (std::size_t i = next.fetch_add(TAKEN); i < in_file.size(); i = next.fetch_add(TAKEN)) {
      for (std::size_t j = i; j < std::min(in_file.size(), i + TAKEN); ++j) score(bests[t], in_file[j]->ids, in_file[j]->vecs, in_file[j]->rows);
    }
  };
  {
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work, t);
    work(0);  // this thread takes its share too
    for (auto& w : workers) w.join();
  }
  Best& best = bests[0];
  for (unsigned t = 1; t < threads; ++t) {
    for (const Scored& s : std::move(bests[t]).sorted()) best.offer(s);
  }

  Statement st = db.prepare("SELECT ids, vecs FROM vector_blocks WHERE block = ?1 AND model = ?2 AND bytes = ?3");
  for (std::int64_t block : from_database) {
    st.bind(1, block).bind(2, model).bind(3, static_cast<std::int64_t>(bytes));
    if (st.step()) {
      auto ids = st.blob(0);
      auto vecs = st.blob(1);
      const std::size_t n = ids.size() / 8;
      if (ids.size() % 8 != 0 || vecs.size() != n * bytes) {
        stale.insert(block);  // a block not as it was laid: its rows say what it holds
      } else {
        score(best, ids.data(), vecs.data(), n);
      }
    }
    st.reset();
  }
  for (std::int64_t block : stale) scan_rows(db, model, block, query, best);
  return std::move(best).sorted();
}

}  // namespace memory::detail
