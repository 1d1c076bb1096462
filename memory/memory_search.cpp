// The memory's search: word hits from the trigram index, meaning hits from a scan of the stored
// vectors, merged by reciprocal rank.
#include <algorithm>
#include <exception>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "memory/half_vectors.h"
#include "memory/memory.h"
#include "memory/scan_connections.h"
#include "memory/store.h"

namespace memory {
namespace {

constexpr double RANK_OFFSET = 60;  // a list's first place adds 1/60
// Rows per scanning thread below which one thread is quicker than starting more.
constexpr std::int64_t ROWS_PER_THREAD = 4096;
constexpr unsigned MAX_THREADS = 8;

struct Scored {
  float score;
  std::int64_t id;
};

bool better(const Scored& a, const Scored& b) {
  return a.score != b.score ? a.score > b.score : a.id < b.id;
}

// The best HITS rows of one id range, best first.
std::vector<Scored> scan_range(Database& db, const std::string& model, std::int64_t lo,
                               std::int64_t hi, const std::vector<float>& query) {
  Statement st = db.prepare("SELECT id, vec FROM messages WHERE id BETWEEN ?1 AND ?2 AND lang = ?3");
  st.bind(1, lo).bind(2, hi).bind(3, model);
  const std::size_t width = query.size();
  std::vector<Scored> top;  // a heap whose front is the weakest kept
  top.reserve(HITS + 1);
  auto weaker_first = [](const Scored& a, const Scored& b) { return better(a, b); };
  while (st.step()) {
    auto blob = st.blob(1);
    if (blob.size() != width * 2) continue;  // words-only rows and vectors of another width
    Scored s{detail::dot_half(blob.data(), query.data(), width), st.int64(0)};
    if (top.size() < static_cast<std::size_t>(HITS)) {
      top.push_back(s);
      std::push_heap(top.begin(), top.end(), weaker_first);
    } else if (better(s, top.front())) {
      std::pop_heap(top.begin(), top.end(), weaker_first);
      top.back() = s;
      std::push_heap(top.begin(), top.end(), weaker_first);
    }
  }
  std::sort(top.begin(), top.end(), better);
  return top;
}

// Every vector of the query's model compared with the query; the memory grows for years, so
// a large table is split by row id over several kept connections scanning side by side.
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
  std::int64_t span = hi - lo + 1;
  unsigned threads = static_cast<unsigned>(std::clamp<std::int64_t>(
      span / ROWS_PER_THREAD, 1, std::min(MAX_THREADS, std::max(1u, std::thread::hardware_concurrency()))));
  std::vector<std::vector<Scored>> parts(threads);
  if (threads == 1) {
    parts[0] = scan_range(db, vector.model, lo, hi, query);
  } else {
    std::vector<std::exception_ptr> errors(threads);
    std::vector<std::thread> workers;
    std::int64_t step = (span + threads - 1) / threads;
    for (unsigned t = 0; t < threads; ++t) {
      std::int64_t from = lo + step * t;
      std::int64_t to = std::min(hi, from + step - 1);
      workers.emplace_back([&, t, from, to] {
        try {
          detail::ScanConnection scan(t);
          parts[t] = scan_range(scan.db(), vector.model, from, to, query);
        } catch (...) {
          errors[t] = std::current_exception();
        }
      });
    }
    for (auto& w : workers) w.join();
    for (auto& e : errors) {
      if (e) std::rethrow_exception(e);
    }
  }
  std::vector<Scored> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  std::sort(all.begin(), all.end(), better);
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
