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
// Blocks the search reads from the rows on its own connection when the copy file lacks them; a
// store with more to read splits them over connections of their own, a thread each.
constexpr std::size_t FROM_DATABASE_AT_MOST = 16;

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
// large table's vectors are scored on several threads side by side.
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
  std::vector<std::vector<Scored>> parts;
  const unsigned threads = hi - lo + 1 < ROWS_PER_THREAD ? 1 : threads_for(hi - lo + 1);
  if (auto read = detail::scan_blocks(db, vector.model, first, last, query, threads,
                                      threads == 1 ? static_cast<std::size_t>(-1) : FROM_DATABASE_AT_MOST)) {
    parts.push_back(std::move(*read));
  } else {
    // Most blocks are not in the copy file yet: kept connections map the database, so its
    // blocks are read in place, each connection in a snapshot of its own.
    parts.resize(threads);
    std::vector<std::exception_ptr> errors(threads);
    auto scan = [&](unsigned t, std::int64_t from, std::int64_t to) {
      try {
        detail::ScanConnection connection(t + 1);  // slot 0 is the search's own
        Transaction snapshot(connection.db(), Transaction::DEFERRED);
        parts[t] = *detail::scan_blocks(connection.db(), vector.model, from, to, query);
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

std::string quoted(const std::string& term) {
  return "\"" + base::text::replace_all(term, "\"", "\"\"") + "\"";
}

using WordTerms = std::vector<std::vector<std::string>>;

// Any of the words' terms.
std::string any_of(const std::vector<const std::vector<std::string>*>& words) {
  std::vector<std::string> parts;
  for (const auto* terms : words) {
    for (const auto& term : *terms) parts.push_back(quoted(term));
  }
  return base::text::join(parts, " OR ");
}

// A word held by more than one row in a hundred is a common word of the user's languages
// ("the", "what", "מחר"): the index lists it under a good part of the table, and with it the
// query would score that part for every question. Below a few thousand rows the scoring costs
// little, so a smaller memory keeps every word.
constexpr double COMMON_SHARE = 0.01;
constexpr double COMMON_ROWS = 2000;
constexpr std::int64_t COMMON_SAMPLE = 500;  // the newest rows a word's share is read from
// A word held by more than half the rows tells no row from another: bm25 gives it no weight.
constexpr double MOST_ROWS = 0.5;

// The share of the newest rows that hold each word (one of its terms, in any of the indexed
// columns, as the trigram index matches them: inside words, in either case). Only an estimate
// is needed, so capitals are made small for the Latin letters alone, which keeps ICU out of a
// loop over the sampled rows.
std::vector<double> shares_among_newest(Database& db, const WordTerms& words) {
  Statement st = db.prepare("SELECT text, channel, sender FROM messages ORDER BY id DESC LIMIT ?1");
  st.bind(1, COMMON_SAMPLE);
  std::vector<int> holding(words.size(), 0);
  int rows = 0;
  std::string row;
  while (st.step()) {
    ++rows;
    row.clear();
    for (int col = 0; col < 3; ++col) {
      for (char c : st.text_view(col)) row += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      row += '\n';  // no term spans two columns
    }
    for (std::size_t w = 0; w < words.size(); ++w) {
      const auto& terms = words[w];
      if (std::any_of(terms.begin(), terms.end(), [&](const std::string& t) { return row.find(t) != std::string::npos; }))
        ++holding[w];
    }
  }
  std::vector<double> shares;
  for (int n : holding) shares.push_back(rows ? static_cast<double>(n) / rows : 0.0);
  return shares;
}

// About how many rows the table holds: the span of its ids, which deleted rows leave gaps in.
double rows_about(Database& db) {
  Statement st = db.prepare("SELECT (SELECT max(id) FROM messages) - (SELECT min(id) FROM messages) + 1");
  return st.step() && !st.is_null(0) ? static_cast<double>(st.int64(0)) : 0.0;
}

// The full-text query of a question's words. Common words do not widen it: the words the
// rest of the question holds find its rows, ranked as ever. A question made only of common
// words finds the rows that hold them all, leaving out the words in most rows unless nothing
// else is left.
std::string word_query(Database& db, const WordTerms& words) {
  std::vector<const std::vector<std::string>*> all;
  for (const auto& terms : words) all.push_back(&terms);
  if (words.size() < 2) return any_of(all);
  const double rows = rows_about(db);
  if (rows <= COMMON_ROWS) return any_of(all);
  const std::vector<double> shares = shares_among_newest(db, words);
  const double common = std::max(COMMON_SHARE, COMMON_ROWS / rows);
  std::vector<const std::vector<std::string>*> rare;
  for (std::size_t w = 0; w < words.size(); ++w) {
    if (shares[w] <= common) rare.push_back(&words[w]);
  }
  if (!rare.empty()) return any_of(rare);
  std::vector<std::string> each;
  for (std::size_t w = 0; w < words.size(); ++w) {
    if (shares[w] <= MOST_ROWS) each.push_back("(" + any_of({&words[w]}) + ")");
  }
  if (each.empty()) {
    const auto least = std::min_element(shares.begin(), shares.end()) - shares.begin();
    return any_of({&words[static_cast<std::size_t>(least)]});
  }
  return base::text::join(each, " AND ");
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

}  // namespace

void set_scan_threads(unsigned threads) { scan_threads_cap() = threads; }

namespace detail {

std::vector<std::vector<std::string>> word_terms(const std::string& question) {
  std::vector<std::vector<std::string>> words;
  std::unordered_set<std::string> seen;
  std::string lowered = base::text::lower(question);
  for (const auto& m : WORD().find_all(lowered)) {
    std::string word = m.group();
    std::u32string letters = base::text::to_u32(word);
    if (letters.size() < 3) continue;
    std::vector<std::string> terms;
    auto put = [&](std::string term) {
      if (seen.insert(term).second) terms.push_back(std::move(term));
    };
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
    if (!terms.empty()) words.push_back(std::move(terms));
  }
  return words;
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
    rows[st.int64(0)] = {st.int64(0), {st.text(1), st.text(2), st.text(3), st.text(4),
                                       st.text(5), st.real(6)}};
  }
  std::vector<MessageHit> hits;
  for (auto id : ids) {
    if (auto it = rows.find(id); it != rows.end()) hits.push_back(it->second);
  }
  return hits;
}

}  // namespace detail

std::string _terms(const std::string& question) {
  std::vector<std::string> parts;
  for (const auto& terms : detail::word_terms(question)) {
    for (const auto& term : terms) parts.push_back(quoted(term));
  }
  return base::text::join(parts, " OR ");
}

std::vector<MessageHit> search(const std::string& question, const std::optional<Vector>& vector,
                               int k) {
  const WordTerms terms = detail::word_terms(question);
  if (terms.empty() && !vector) return {};
  // A kept connection that maps the file: a fresh one would check the schema and copy every
  // page of the word index and the rows it reads out of the system's cache, a third of an
  // ordinary question's time.
  detail::StoreReader reader;
  Database& db = reader.db();
  Transaction tx(db, Transaction::DEFERRED);  // the hits are read from the snapshot they came from
  std::vector<std::int64_t> words;
  if (!terms.empty()) words = word_hits(db, word_query(db, terms));
  std::vector<std::int64_t> meanings;
  if (vector && !vector->numbers.empty()) meanings = meaning_hits(db, *vector);
  return detail::hits_by_id(db, merged(words, meanings, k));
}

}  // namespace memory
