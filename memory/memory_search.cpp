// The memory's search: word hits from the trigram index, meaning hits from a scan of the stored
// vectors, merged by reciprocal rank.
#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "memory/memory.h"
#include "memory/scan_connections.h"
#include "memory/store.h"
#include "memory/vector_blocks.h"

namespace memory {
namespace {

constexpr double RANK_OFFSET = 60;  // a list's first place adds 1/60
// Rows per scanning thread below which one thread is quicker than starting more.
constexpr std::int64_t ROWS_PER_THREAD = 4096;
constexpr unsigned MAX_THREADS = 8;

std::atomic<unsigned>& scan_threads_cap() {
  static std::atomic<unsigned> cap{0};
  return cap;
}

unsigned threads_for(std::int64_t rows) {
  unsigned machine = std::max(1u, std::thread::hardware_concurrency());
  if (unsigned cap = scan_threads_cap().load()) machine = std::min(machine, cap);
  return static_cast<unsigned>(std::clamp<std::int64_t>(rows / ROWS_PER_THREAD, 1, std::min(MAX_THREADS, machine)));
}

// Every vector of the query's model compared with the query; the memory grows for years, so a
// large table's blocks are split over several kept connections scanning side by side.
std::vector<std::int64_t> meaning_hits(Database& db, const Vector& vector) {
  std::vector<float> query(vector.numbers.begin(), vector.numbers.end());
  std::int64_t lo = 0, hi = -1;
  {
    // Each bound in a query of its own: SQLite looks a lone min() or max() up in the b-tree
    // but scans the whole table for the two together.
    Statement st = db.prepare("SELECT (SELECT min(id) FROM messages), (SELECT max(id) FROM messages)");
    if (st.step() && !st.is_null(0)) {
      lo = st.int64(0);
      hi = st.int64(1);
    }
  }
  if (hi < lo) return {};
  const std::int64_t first = lo >> detail::BLOCK_SHIFT, last = hi >> detail::BLOCK_SHIFT;
  std::vector<std::vector<detail::Scored>> parts;
  if (hi - lo + 1 < ROWS_PER_THREAD) {
    parts.push_back(detail::scan_blocks(db, vector.model, first, last, query));
  } else {
    // Kept connections map the file, so the blocks are read in place; each scans in a
    // snapshot of its own.
    const unsigned threads = threads_for(hi - lo + 1);
    parts.resize(threads);
    std::vector<std::exception_ptr> errors(threads);
    auto scan = [&](unsigned t, std::int64_t from, std::int64_t to) {
      try {
        detail::ScanConnection connection(t);
        Transaction snapshot(connection.db(), Transaction::DEFERRED);
        parts[t] = detail::scan_blocks(connection.db(), vector.model, from, to, query);
        snapshot.commit();
      } catch (...) {
        errors[t] = std::current_exception();
      }
    };
    std::vector<std::thread> workers;
    const std::int64_t step = (last - first + threads) / threads;
    for (unsigned t = 1; t < threads; ++t) {
      const std::int64_t from = first + step * t;
      workers.emplace_back(scan, t, from, std::min(last, from + step - 1));
    }
    scan(0, first, std::min(last, first + step - 1));  // this thread scans its share too
    for (auto& w : workers) w.join();
    for (auto& e : errors) {
      if (e) std::rethrow_exception(e);
    }
  }
  std::vector<detail::Scored> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  std::sort(all.begin(), all.end(), detail::better);
  if (all.size() > static_cast<std::size_t>(HITS)) all.resize(HITS);
  std::vector<std::int64_t> ids;
  for (const auto& s : all) {
    if (s.score >= MIN_SIMILARITY) ids.push_back(s.id);
  }
  return ids;
}

std::vector<std::int64_t> word_hits(Database& db, const std::string& query) {
  Statement st = db.prepare(
      "SELECT rowid FROM messages_fts WHERE messages_fts MATCH ?1 ORDER BY bm25(messages_fts)"
      " LIMIT ?2");
  st.bind(1, query).bind(2, static_cast<std::int64_t>(HITS));
  std::vector<std::int64_t> ids;
  while (st.step()) ids.push_back(st.int64(0));
  return ids;
}

// Reciprocal-rank merge: ties keep the order in which ids were first met.
std::vector<std::int64_t> merged(const std::vector<std::int64_t>& words,
                                 const std::vector<std::int64_t>& meanings, int k) {
  std::vector<std::int64_t> order;
  std::unordered_map<std::int64_t, double> score;
  for (const auto* list : {&words, &meanings}) {
    for (std::size_t place = 0; place < list->size(); ++place) {
      auto id = (*list)[place];
      if (!score.count(id)) order.push_back(id);
      score[id] += 1.0 / (RANK_OFFSET + static_cast<double>(place));
    }
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::int64_t a, std::int64_t b) { return score[a] > score[b]; });
  if (order.size() > static_cast<std::size_t>(std::max(k, 0))) order.resize(std::max(k, 0));
  return order;
}

std::string quoted(const std::string& term) {
  return "\"" + base::text::replace_all(term, "\"", "\"\"") + "\"";
}

}  // namespace

namespace detail {

void set_scan_threads(unsigned threads) { scan_threads_cap() = threads; }

std::string _terms(const std::string& question) {
  std::vector<std::string> terms;
  std::unordered_set<std::string> seen;
  auto put = [&](std::string term) {
    if (seen.insert(term).second) terms.push_back(std::move(term));
  };
  std::string lowered = base::text::lower(question);
  for (const auto& m : WORD().find_all(lowered)) {
    std::string word = m.group();
    std::u32string letters = base::text::to_u32(word);
    if (letters.size() < 3) continue;
    std::string plain = base::text::replace_all(base::text::replace_all(word, "״", "\""), "׳", "'");
    put(plain);
    put(base::text::replace_all(base::text::replace_all(plain, "\"", "״"), "'", "׳"));
    if (letters.size() > 3 && is_prefix_letter(letters[0])) {
      put(base::text::slice(plain, 1));
    }
    if (letters.size() == 3 &&
        std::all_of(letters.begin(), letters.end(), base::text::is_hebrew_letter)) {
      put(base::text::from_cp(letters[0]) + "ו" + base::text::from_u32(letters.substr(1)));
    }
  }
  std::vector<std::string> parts;
  for (const auto& term : terms) parts.push_back(quoted(term));
  return base::text::join(parts, " OR ");
}

std::vector<MessageHit> hits_by_id(Database& db, const std::vector<std::int64_t>& ids) {
  if (ids.empty()) return {};
  base::Json id_list = base::Json::array();
  for (auto id : ids) id_list.push_back(id);
  Statement st = db.prepare(
      "SELECT id, app, channel, sender, direction, text, ts FROM messages"
      " WHERE id IN (SELECT value FROM json_each(?1))");
  st.bind(1, base::dump(id_list));
  std::unordered_map<std::int64_t, MessageHit> rows;
  while (st.step()) {
    rows[st.int64(0)] = {st.int64(0), st.text(1), st.text(2), st.text(3),
                         st.text(4),  st.text(5), st.real(6)};
  }
  std::vector<MessageHit> hits;
  for (auto id : ids) {
    if (auto it = rows.find(id); it != rows.end()) hits.push_back(it->second);
  }
  return hits;
}

}  // namespace detail

std::vector<MessageHit> search(const std::string& question, const std::optional<Vector>& vector,
                               int k) {
  std::string query = detail::_terms(question);
  if (query.empty() && !vector) return {};
  detail::Connection db;
  Transaction tx(db, Transaction::DEFERRED);  // the hits are read from the snapshot they came from
  std::vector<std::int64_t> words;
  if (!query.empty()) words = word_hits(db, query);
  std::vector<std::int64_t> meanings;
  if (vector && !vector->numbers.empty()) meanings = meaning_hits(db, *vector);
  return detail::hits_by_id(db, merged(words, meanings, k));
}

}  // namespace memory
