#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <filesystem>
#include <sys/stat.h>

#include "base/files.h"

#include "memory/half_vectors.h"
#include "memory/memory.h"
#include "memory/memory_test_home.h"
#include "memory/store.h"

namespace memory {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<std::int64_t> ids(const std::vector<MessageHit>& hits) {
  std::vector<std::int64_t> out;
  for (const auto& h : hits) out.push_back(h.id);
  return out;
}

class MemorySearch : public testing_home::MemoryHome {
 protected:
  // Keeps a row and gives it a vector of `model`; returns its id.
  std::int64_t keep(const std::string& text, std::optional<std::vector<double>> vec,
                    const std::string& model = "m") {
    add({{"Slack", "general", "Dana", "received", text, 100, nullptr}});
    auto pending = unembedded(1);
    EXPECT_EQ(pending.size(), 1u);
    std::optional<Vector> v;
    if (vec) v = Vector{model, *vec};
    set_vectors({{pending[0].first, v}});
    return pending[0].first;
  }

  // Enough rows for the scan to split into ranges; each row's vector points away from the first
  // axis except those given. Returns the row ids by position.
  std::vector<std::int64_t> fill_large(const std::map<int, std::vector<double>>& special) {
    std::vector<std::int64_t> row_ids;
    Connection db;
    Transaction tx(db);
    Statement insert = db.prepare(
        "INSERT INTO messages (app, channel, sender, direction, text, ts, hash, lang, vec)"
        " VALUES ('Slack', '', '', 'received', ?1, 1, ?1, 'm', ?2)");
    for (int i = 0; i < 40000; ++i) {
      auto it = special.find(i);
      std::vector<double> v = it != special.end() ? it->second : std::vector<double>{0.1, std::sqrt(0.99)};
      insert.bind(1, "row " + std::to_string(i)).bind_blob(2, detail::to_half_blob(v)).run();
      row_ids.push_back(db.last_insert_rowid());
      insert.reset();
    }
    tx.commit();
    return row_ids;
  }
};

TEST_F(MemorySearch, MergesWordAndMeaningHitsByRank) {
  // Unit vectors on two axes; the query is the first axis.
  auto both = keep("quarterly budget plan", std::vector<double>{1, 0});
  auto meaning = keep("holiday pictures", std::vector<double>{0.6, 0.8});
  auto too_far = keep("weekend plans", std::vector<double>{0.1, std::sqrt(0.99)});
  auto other_model = keep("garden chairs", std::vector<double>{1, 0}, "old-model");
  auto words_only = keep("orchard budget", std::nullopt);
  Vector query{"m", {1, 0}};

  // First in both lists (2/60) beats first in one; the vector list is cut at the floor.
  auto hits = search("budget", query);
  ASSERT_GE(hits.size(), 3u);
  EXPECT_EQ(hits[0].id, both);
  EXPECT_EQ(hits[0].row.text, "quarterly budget plan");
  EXPECT_EQ(hits[0].row.channel, "general");
  EXPECT_EQ(hits[0].row.sender, "Dana");
  EXPECT_EQ(hits[0].row.direction, "received");
  EXPECT_EQ(hits[0].row.ts, 100);
  EXPECT_THAT(ids(hits), ElementsAre(both, words_only, meaning));
  EXPECT_THAT(ids(search("budget", query, 1)), ElementsAre(both));
  EXPECT_THAT(ids(search("chairs", std::nullopt)), ElementsAre(other_model));
  EXPECT_THAT(ids(search("", query)), ElementsAre(both, meaning));
  (void)too_far;

  // Equal scores keep the order first met: the word list's before the vector list's.
  Vector second_axis{"m", {0, 1}};
  EXPECT_THAT(ids(search("orchard", second_axis)), ElementsAre(words_only, too_far, meaning));
}

TEST_F(MemorySearch, NothingToLookForFindsNothing) {
  keep("hi to me", std::vector<double>{1, 0});
  EXPECT_THAT(search("hi to me"), IsEmpty());  // every word is under three characters
  EXPECT_THAT(search("nowhere"), IsEmpty());
  EXPECT_THAT(search("", Vector{"m", {0, 1}}), IsEmpty());  // scores 0, under the floor
  EXPECT_THAT(search("", Vector{"unknown", {1, 0}}), IsEmpty());
}

TEST_F(MemorySearch, HebrewIsFoundInsideWordsAndWithoutPrefixLetters) {
  auto house = keep("נפגשים בבית של סבתא", std::nullopt);
  auto idf = keep("הוא משרת בצה\"ל", std::nullopt);
  EXPECT_THAT(ids(search("הבית")), ElementsAre(house));  // found through "בית"
  EXPECT_THAT(ids(search("צה״ל")), ElementsAre(idf));    // gershayim matches the ASCII quote
}

TEST_F(MemorySearch, LargeTablesAreScannedInParallelRanges) {
  auto rows = fill_large({{39990, {1, 0}}, {5, {0.9, std::sqrt(0.19)}}, {20000, {0.5, std::sqrt(0.75)}}});
  auto hits = search("", Vector{"m", {1, 0}});
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].id, rows[39990]);
  EXPECT_EQ(hits[1].id, rows[5]);
  EXPECT_EQ(hits[2].row.text, "row 20000");
}

// The scan's connections stay open between searches: they must hold no lock while idle, see
// rows added since, and never read a file that forget_all deleted.
TEST_F(MemorySearch, KeptScanConnectionsFollowTheFile) {
  const Vector query{"m", {1, 0}};
  auto first = fill_large({{30000, {1, 0}}});
  ASSERT_THAT(ids(search("", query)), ElementsAre(first[30000]));

  {
    Database writer(DB_PATH(), /*busy_ms=*/0);
    EXPECT_NO_THROW(writer.exec("BEGIN EXCLUSIVE; COMMIT;"));
  }

  auto newer = keep("a later row", std::vector<double>{0.95, std::sqrt(1 - 0.95 * 0.95)});
  EXPECT_THAT(ids(search("", query)), ElementsAre(first[30000], newer));

  forget_all();
  auto second = fill_large({{100, {0.8, 0.6}}});
  auto hits = search("", query);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].id, second[100]);
  EXPECT_EQ(hits[0].row.text, "row 100");
}

// The vector list as a scan of every row of the table gives it: the best HITS by score, then by
// id, of those scoring at least MIN_SIMILARITY.
std::vector<std::int64_t> meaning_read_plainly(const Vector& query) {
  std::vector<float> q(query.numbers.begin(), query.numbers.end());
  std::vector<std::pair<float, std::int64_t>> scored;
  Database db(DB_PATH(), 5000);
  Statement st = db.prepare("SELECT id, vec FROM messages WHERE lang = ?1");
  st.bind(1, query.model);
  while (st.step()) {
    auto blob = st.blob(1);
    if (blob.size() == q.size() * 2) scored.emplace_back(-dot_half(blob.data(), q.data(), q.size()), st.int64(0));
  }
  std::sort(scored.begin(), scored.end());
  std::vector<std::int64_t> out;
  for (std::size_t i = 0; i < scored.size() && i < static_cast<std::size_t>(HITS); ++i) {
    if (-scored[i].first >= MIN_SIMILARITY) out.push_back(scored[i].second);
  }
  return out;
}

// Thousands of rows share a handful of vectors, so which of them make the list rests on the
// ids alone; the blocks must give what the rows give after every kind of change, on one thread
// and on several.
TEST_F(MemorySearch, MeaningHitsAreThoseOfAScanOfEveryRowWhenScoresTie) {
  const std::vector<std::vector<double>> shared = {{1, 0, 0, 0}, {0.6, 0.8, 0, 0}, {0, 0, 1, 0}, {0.8, 0, 0.6, 0}};
  std::vector<MessageRow> rows;
  for (int i = 0; i < 9000; ++i) {
    rows.push_back({i % 2 ? "Slack" : "Notes", "c" + std::to_string(i % 40), "", "received",
                    "row " + std::to_string(i), 100.0 + i, nullptr});
  }
  add(rows);
  std::vector<std::int64_t> row_ids;
  for (auto pending = unembedded(1000); !pending.empty(); pending = unembedded(1000)) {
    std::vector<std::pair<std::int64_t, std::optional<Vector>>> vectors;
    for (const auto& [id, text] : pending) {
      row_ids.push_back(id);
      if (id % 97 == 0) {
        vectors.emplace_back(id, std::nullopt);  // words only
      } else {
        vectors.emplace_back(id, Vector{id % 13 == 0 ? "old" : "m", shared[static_cast<std::size_t>(id) % 7 % 4]});
      }
    }
    set_vectors(vectors);
  }
  const Vector query{"m", {1, 0, 0, 0}};
  auto expect_plain_scan = [&](const char* after) {
    for (unsigned threads : {1u, 4u}) {
      set_scan_threads(threads);
      EXPECT_EQ(ids(search("", query, HITS)), meaning_read_plainly(query)) << after << ", threads " << threads;
    }
    set_scan_threads(0);
  };
  expect_plain_scan("laid out");

  EXPECT_GT(prune({"Notes"}, 100.0 + 4000), 0);
  expect_plain_scan("rows pruned");

  std::vector<std::pair<std::int64_t, std::optional<Vector>>> changed;
  for (std::size_t i = 5000; i < 5300; ++i) changed.emplace_back(row_ids[i], Vector{"m", {0.9, 0, 0, std::sqrt(0.19)}});
  set_vectors(changed);
  expect_plain_scan("vectors changed");

  {
    // A writer that does not lay the blocks out again, as an older version of the program.
    Database other(DB_PATH(), 5000);
    other.prepare("UPDATE messages SET vec = ?1 WHERE id % 5 = 0")
        .bind_blob(1, detail::to_half_blob({0.95, 0, std::sqrt(1 - 0.95 * 0.95), 0}))
        .run();
    other.exec("DELETE FROM messages WHERE id % 11 = 0");
  }
  expect_plain_scan("written by another program");

  forget_vectors("m");
  expect_plain_scan("another model's vectors forgotten");
  Database db(DB_PATH(), 5000);
  Statement stale = db.prepare("SELECT count(*) FROM stale_vector_blocks");
  stale.step();
  EXPECT_EQ(stale.int64(0), 0);  // the store's own write laid every block out again
}

// Rows over several blocks whose vectors tie in groups, and the query the tests below ask.
class VectorCopies : public MemorySearch {
 protected:
  void SetUp() override {
    MemorySearch::SetUp();
    const std::vector<std::vector<double>> shared = {{1, 0, 0}, {0.6, 0.8, 0}, {0.8, 0, 0.6}, {0, 0, 1}};
    std::vector<MessageRow> rows;
    for (int i = 0; i < 2000; ++i) rows.push_back({"Slack", "c", "", "received", "row " + std::to_string(i), 100.0 + i, nullptr});
    add(rows);
    std::vector<std::pair<std::int64_t, std::optional<Vector>>> vectors;
    for (const auto& [id, text] : unembedded(5000)) vectors.emplace_back(id, Vector{"m", shared[static_cast<std::size_t>(id) % 7 % 4]});
    set_vectors(vectors);
    expected_ = meaning_read_plainly(query_);
    ASSERT_EQ(expected_.size(), static_cast<std::size_t>(HITS));
  }

  std::vector<std::int64_t> found() { return ids(search("", query_, HITS)); }

  // The copy file the store names.
  static std::filesystem::path copy_file() {
    Database db(DB_PATH(), 5000);
    Statement st = db.prepare("SELECT name FROM vector_file");
    EXPECT_TRUE(st.step());
    return MEMORY_DIR() / st.text(0);
  }

  // True when the search gives its hits with the database's own blocks made worthless, so that
  // only the copy file can have given them; the blocks are laid out again after.
  bool read_from_the_copy_file() {
    {
      Database db(DB_PATH(), 5000);
      db.exec("UPDATE vector_blocks SET vecs = zeroblob(length(vecs))");
    }
    const bool same = found() == expected_;
    {
      Database db(DB_PATH(), 5000);
      db.exec("INSERT OR IGNORE INTO stale_vector_blocks (block) SELECT block FROM vector_blocks");
    }
    forget_vectors("m");  // a write of the store: every stale block made again
    return same;
  }

  const Vector query_{"m", {1, 0, 0}};
  std::vector<std::int64_t> expected_;
};

TEST_F(VectorCopies, TheSearchReadsTheFileBesideTheStore) {
  EXPECT_EQ(found(), expected_);
  EXPECT_TRUE(read_from_the_copy_file());
  EXPECT_EQ(found(), expected_);
  struct stat st {};
  ASSERT_EQ(::stat(copy_file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  forget_all();
  for (const auto& entry : std::filesystem::directory_iterator(MEMORY_DIR()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("messages.vectors")) << entry.path();
}

struct CopyDamage {
  const char* name;
  void (*damage)(const std::filesystem::path& file);
  bool made_anew_by_a_write;  // else the blocks the write does not touch stay read from the database
};

class DamagedCopies : public VectorCopies, public ::testing::WithParamInterface<CopyDamage> {};

// The file is only a faster way to the vectors: whatever becomes of it, the hits are those of
// the rows, and a lost or shortened file is written anew by the next write of vectors.
TEST_P(DamagedCopies, ChangeNoHit) {
  GetParam().damage(copy_file());
  EXPECT_EQ(found(), expected_) << "damaged";
  const auto first = unembedded(0);  // nothing pending: every row has its vector
  ASSERT_TRUE(first.empty());
  set_vectors({{expected_.front(), Vector{"m", {1, 0, 0}}}});  // the same vector: its block made again
  EXPECT_EQ(found(), expected_) << "written after the damage";
  if (GetParam().made_anew_by_a_write) EXPECT_TRUE(read_from_the_copy_file());
  EXPECT_EQ(found(), expected_);
}

INSTANTIATE_TEST_SUITE_P(
    Memory, DamagedCopies,
    ::testing::Values(
        CopyDamage{"Removed", [](const std::filesystem::path& f) { std::filesystem::remove(f); }, true},
        CopyDamage{"Emptied", [](const std::filesystem::path& f) { std::filesystem::resize_file(f, 0); }, true},
        CopyDamage{"CutShort",
                   [](const std::filesystem::path& f) { std::filesystem::resize_file(f, std::filesystem::file_size(f) / 2); },
                   true},
        CopyDamage{"Overwritten",
                   [](const std::filesystem::path& f) {
                     base::files::write_atomic(f, std::string(std::filesystem::file_size(f), '\x5a'), 0600);
                   },
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// A version of the program that knows no copy file lays a block out again in the database
// alone: the block's record in the file is then no longer taken for it.
TEST_F(VectorCopies, ABlockAnOlderVersionLaysOutAgainIsReadFromTheDatabase) {
  const auto moved = detail::to_half_blob({0, 0, 1});
  {
    Database older(DB_PATH(), 5000);
    Transaction tx(older);
    older.prepare("UPDATE messages SET vec = ?1 WHERE id >> 8 = 0").bind_blob(1, moved).run();
    std::vector<unsigned char> ids, vecs;
    Statement rows = older.prepare("SELECT id, vec FROM messages WHERE id >> 8 = 0 AND lang = 'm' ORDER BY id");
    while (rows.step()) {
      auto id = static_cast<std::uint64_t>(rows.int64(0));
      for (int b = 0; b < 8; ++b) ids.push_back(static_cast<unsigned char>(id >> (8 * b)));
      auto vec = rows.blob(1);
      vecs.insert(vecs.end(), vec.begin(), vec.end());
    }
    older.exec("DELETE FROM vector_blocks WHERE block = 0");
    older.prepare("INSERT INTO vector_blocks (block, model, bytes, ids, vecs) VALUES (0, 'm', 6, ?1, ?2)")
        .bind_blob(1, ids)
        .bind_blob(2, vecs)
        .run();
    older.exec("DELETE FROM stale_vector_blocks");
    tx.commit();
  }
  const auto now = meaning_read_plainly(query_);
  ASSERT_NE(now, expected_);
  EXPECT_EQ(found(), now);
}

// The word list as SQLite gives it for a full-text query of the terms given.
std::vector<std::int64_t> word_list_read_plainly(const std::string& query) {
  Database db(DB_PATH(), 5000);
  Statement st = db.prepare(
      "SELECT rowid FROM messages_fts WHERE messages_fts MATCH ?1 ORDER BY bm25(messages_fts) LIMIT ?2");
  st.bind(1, query).bind(2, static_cast<std::int64_t>(HITS));
  std::vector<std::int64_t> out;
  while (st.step()) out.push_back(st.int64(0));
  return out;
}

class CommonWords : public MemorySearch {
 protected:
  // 5,000 rows: all of them hold "the", nearly half "what" and nearly half "other" (common:
  // held by thousands of rows, but fewer than half), a few "budget", "plan" or "בבית" (rare);
  // many rows alike, so that their scores tie.
  void SetUp() override {
    MemorySearch::SetUp();
    std::vector<MessageRow> rows;
    for (int i = 0; i < 5000; ++i) {
      std::string text = i % 25 < 12 ? "the other list" : "see the list";
      if (i % 20 < 9) text += " what now";
      if (i % 400 == 7) text += " budget";
      if (i % 300 == 11) text += " plan plan";
      if (i % 500 == 13) text += " בבית";
      rows.push_back({"Slack", "general", "", "received", text + " #" + std::to_string(i), 100.0 + i, nullptr});
    }
    add(rows);
  }
  static std::vector<std::int64_t> word_ids(const std::string& question) { return ids(search(question, std::nullopt, HITS)); }
};

TEST_F(CommonWords, DoNotWidenTheQueryOfTheOtherWords) {
  // The rows of the rare words, in the order the plain query of those words gives them.
  EXPECT_EQ(word_ids("what is the budget plan"), word_list_read_plainly(R"("budget" OR "plan")"));
  EXPECT_EQ(word_ids("the budget"), word_list_read_plainly(R"("budget")"));
  EXPECT_EQ(word_ids("the other house הבית"), word_list_read_plainly(R"("house" OR "הבית" OR "בית")"));
}

TEST_F(CommonWords, AQuestionMadeOnlyOfThemFindsTheRowsHoldingThemAll) {
  // "the" is in every row and tells none apart; "what" and "other" must both be there.
  const auto found = search("what other the", std::nullopt, HITS);
  EXPECT_EQ(ids(found), word_list_read_plainly(R"(("what") AND ("other"))"));
  ASSERT_EQ(found.size(), static_cast<std::size_t>(HITS));
  for (const auto& hit : found) {
    EXPECT_NE(hit.row.text.find("what"), std::string::npos) << hit.row.text;
    EXPECT_NE(hit.row.text.find("other"), std::string::npos) << hit.row.text;
  }
  EXPECT_EQ(word_ids("the"), word_list_read_plainly(R"("the")"));  // a word alone is its own query
}

TEST_F(MemorySearch, ASmallMemoryKeepsEveryWordOfTheQuestion) {
  std::vector<MessageRow> rows;
  for (int i = 0; i < 1500; ++i) {
    rows.push_back({"Slack", "general", "", "received", std::string(i % 2 ? "the" : "a") + " line #" + std::to_string(i), 1.0 * i, nullptr});
  }
  add(rows);
  EXPECT_EQ(ids(search("the line", std::nullopt, HITS)), word_list_read_plainly(_terms("the line")));
}

TEST(HalfVectors, RoundTripAndDotProduct) {
  std::vector<double> numbers;
  for (int i = 0; i < 37; ++i) numbers.push_back(std::sin(i * 0.37));  // a width off the block size
  auto blob = detail::to_half_blob(numbers);
  ASSERT_EQ(blob.size(), 74u);
  auto back = detail::from_half_blob(blob);
  std::vector<float> query(numbers.size());
  double expected = 0;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    EXPECT_NEAR(back[i], numbers[i], 1e-3);
    query[i] = static_cast<float>(std::cos(i * 0.11));
    expected += back[i] * query[i];
  }
  EXPECT_NEAR(dot_half(blob.data(), query.data(), numbers.size()), expected, 1e-4);
  // Round to nearest, ties to even: 2049 lies between the halves 2048 and 2050.
  EXPECT_EQ(detail::to_half_blob({2049.0}), (std::vector<unsigned char>{0x00, 0x68}));
  EXPECT_EQ(detail::to_half_blob({2051.0}), (std::vector<unsigned char>{0x02, 0x68}));
}

struct TermsCase {
  const char* name;
  const char* question;
  const char* terms;
};

class QueryTerms : public ::testing::TestWithParam<TermsCase> {};

TEST_P(QueryTerms, BuildsTheQuotedQuery) {
  EXPECT_EQ(_terms(GetParam().question), GetParam().terms);
}

INSTANTIATE_TEST_SUITE_P(
    Memory, QueryTerms,
    ::testing::Values(
        TermsCase{"EnglishWords", "Budget for the TRIP", R"("budget" OR "for" OR "the" OR "trip")"},
        TermsCase{"ShortWordsSkipped", "is it ok? מה ש", ""},
        TermsCase{"RepeatsOnce", "plan, Plan plan", R"("plan")"},
        TermsCase{"PrefixLetterDropped", "הבית", R"("הבית" OR "בית")"},
        TermsCase{"PrefixLikeFirstLetter", "שלום", R"("שלום" OR "לום")"},
        TermsCase{"ThreeLettersGetVav", "דבר", R"("דבר" OR "דובר")"},
        TermsCase{"ThreeLettersWithPrefix", "בית", R"("בית" OR "בוית")"},
        TermsCase{"GershayimBothWays", "צה״ל", R"("צה""ל" OR "צה״ל")"},
        TermsCase{"AsciiQuoteBothWays", "צה\"ל", R"("צה""ל" OR "צה״ל")"},
        TermsCase{"GereshBothWays", "ת׳ובה don't", R"("ת'ובה" OR "ת׳ובה" OR "don't" OR "don׳t")"},
        TermsCase{"PrefixWithGershayim", "בצה״ל", R"("בצה""ל" OR "בצה״ל" OR "צה""ל")"},
        TermsCase{"MixedScripts", "ping ולמחר", R"("ping" OR "ולמחר" OR "למחר")"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace memory
