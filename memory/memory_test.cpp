#include "memory/memory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <thread>

#include "base/digest.h"
#include "base/files.h"
#include "base/hex.h"
#include "memory/half_vectors.h"
#include "memory/memory_test_home.h"
#include "memory/store.h"
#include "memory/vector_blocks.h"

namespace memory {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

MessageRow row(std::string app, std::string direction, std::string text, double ts,
               base::Json context = nullptr, std::string channel = "Chat", std::string sender = "") {
  return {std::move(app), std::move(channel), std::move(sender), std::move(direction),
          std::move(text), ts, std::move(context)};
}

mode_t mode_of(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

std::int64_t count(const char* where = "1") {
  Database db(DB_PATH(), 5000);
  Statement st = db.prepare(std::string("SELECT count(*) FROM messages WHERE ") + where);
  st.step();
  return st.int64(0);
}

class MemoryStore : public testing_home::MemoryHome {};

// The identity rule: which repeated rows are one row.
struct IdentityCase {
  const char* name;
  MessageRow first;
  MessageRow second;
  int rows;
};

class RowIdentity : public testing_home::MemoryHome,
                    public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(RowIdentity, KeepsOneRowPerIdentity) {
  const auto& c = GetParam();
  EXPECT_EQ(add({c.first}).size(), 1u);
  EXPECT_EQ(add({c.second}).size(), static_cast<std::size_t>(c.rows - 1));
  EXPECT_EQ(count(), c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Memory, RowIdentity,
    ::testing::Values(
        IdentityCase{"ReceivedInTwoChatsOfOneApp",
                     row("WhatsApp", "received", "see you at 8", 100, nullptr, "Dana", "Dana"),
                     row("WhatsApp", "received", "see you at 8", 200, nullptr, "Family", "Avi"), 1},
        IdentityCase{"ReceivedInTwoApps", row("WhatsApp", "received", "ok", 100),
                     row("Slack", "received", "ok", 100), 2},
        IdentityCase{"TypedSentTwiceAtTwoMoments", row("Slack", "sent", "on my way", 100.5),
                     row("Slack", "sent", "on my way", 160.25), 2},
        IdentityCase{"TypedSentTwiceAtOneMoment", row("Slack", "sent", "on my way", 100.5),
                     row("Slack", "sent", "on my way", 100.5), 1},
        IdentityCase{"ReaderSentNamingItsChat",
                     row("Messages", "sent", "thanks", 100, {{"chat", "Mom"}}),
                     row("Messages", "sent", "thanks", 900, {{"chat", "Mom"}}), 1},
        IdentityCase{"SentWithEmptyChatCountsAsTyped",
                     row("Messages", "sent", "thanks", 100, {{"chat", ""}}),
                     row("Messages", "sent", "thanks", 900, {{"chat", ""}}), 2},
        IdentityCase{"SameTextOtherKind", row("Notes", "kept", "budget", 1),
                     row("Notes", "committed", "budget", 1), 2},
        IdentityCase{"WhiteSpaceDoesNotMakeANewRow", row("Slack", "received", "a  b\nc", 1),
                     row("Slack", "received", " a b c ", 2), 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RowIdentityText, TimeFieldIsTheShortestPlainDecimal) {
  struct Case {
    double ts;
    const char* text;
  };
  for (auto [ts, text] : {Case{1700000000.0, "1700000000.0"}, Case{1700000000.25, "1700000000.25"},
                          Case{0.1, "0.1"}, Case{1e-7, "0.0000001"},
                          Case{1e16, "10000000000000000.0"}, Case{1718000000.123456, "1718000000.123456"}}) {
    std::string expected = base::digest::sha1_hex(std::string("Slack\0sent\0hi\0", 14) + text);
    EXPECT_EQ(detail::row_identity("Slack", "sent", "hi", ts, nullptr), expected) << text;
  }
  // Only a typed sent row carries its time; channel and sender never count.
  EXPECT_EQ(detail::row_identity("Slack", "received", "hi", 5, nullptr),
            base::digest::sha1_hex(std::string("Slack\0received\0hi\0", 18)));
  EXPECT_EQ(detail::row_identity("Slack", "sent", "hi", 5, {{"chat", "x"}}),
            base::digest::sha1_hex(std::string("Slack\0sent\0hi\0", 14)));
}

TEST_F(MemoryStore, AddStoresCollapsedTextAndItsIdentity) {
  auto kept = add({row("Slack", "sent", "  hello \n  there ", 1700000000, {{"app", "Slack"}}),
                   row("Slack", "received", " \n\t ", 2)});
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].text, "hello there");
  EXPECT_TRUE(kept[0].context.is_null());
  Database db(DB_PATH(), 5000);
  Statement st = db.prepare("SELECT text, hash, context, lang, vec FROM messages");
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.text(0), "hello there");
  EXPECT_EQ(st.text(1),
            base::digest::sha1_hex(std::string("Slack\0sent\0hello there\0", 23) + "1700000000.0"));
  EXPECT_EQ(st.text(2), R"({"app": "Slack"})");
  EXPECT_TRUE(st.is_null(3));
  EXPECT_TRUE(st.is_null(4));
}

void expect_index_matches_rows() {
  Database db(DB_PATH(), 5000);
  EXPECT_NO_THROW(db.exec("INSERT INTO messages_fts(messages_fts) VALUES ('integrity-check')"));
}

// Batches larger than one insert statement, with repeats inside the batch and of kept rows.
TEST_F(MemoryStore, AddReturnsEachNewRowOnceInTheOrderGiven) {
  add({row("Slack", "received", "kept before", 1)});
  std::vector<MessageRow> batch;
  std::vector<std::string> expected;
  for (int i = 0; i < 250; ++i) {
    std::string text = "message item" + std::to_string(1000 + i);
    batch.push_back(row("Slack", "received", text, i));
    expected.push_back(text);
    if (i % 70 == 0) batch.push_back(row("Slack", "received", "kept before", i));
    if (i % 90 == 0) batch.push_back(row("Slack", "received", "message item1000", i));
  }
  std::vector<std::string> texts;
  for (const auto& r : add(batch)) texts.push_back(r.text);
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(count(), 251);
  // The writer's statement again, for a batch whose rows are all kept already.
  EXPECT_THAT(add(batch), IsEmpty());
  EXPECT_EQ(count(), 251);
  expect_index_matches_rows();
  for (const char* word : {"item1007", "item1170", "item1249"}) {
    auto hits = search(word);
    ASSERT_EQ(hits.size(), 1u) << word;
    EXPECT_EQ(hits[0].row.text, std::string("message ") + word);
  }
}

TEST_F(MemoryStore, FilesArePrivateAndSchemaIsComplete) {
  add({row("Slack", "received", "hi there", 1)});
  EXPECT_EQ(mode_of(MEMORY_DIR()), 0700u);
  EXPECT_EQ(mode_of(DB_PATH()), 0600u);
  Database db(DB_PATH(), 5000);
  Statement names = db.prepare(
      "SELECT name FROM sqlite_master WHERE name IN"
      " ('messages','documents','seen_lines','messages_fts','messages_ai','messages_ad')"
      " ORDER BY name");
  std::vector<std::string> found;
  while (names.step()) found.push_back(names.text(0));
  EXPECT_THAT(found, ElementsAre("documents", "messages", "messages_ad", "messages_ai",
                                 "messages_fts", "seen_lines"));
  Statement version = db.prepare("PRAGMA user_version");
  version.step();
  EXPECT_EQ(version.int64(0), 1);
  Statement merge = db.prepare("SELECT v FROM messages_fts_config WHERE k = 'automerge'");
  ASSERT_TRUE(merge.step());
  EXPECT_EQ(merge.int64(0), 8);
}

TEST_F(MemoryStore, OnNewGetsOnlyNewRowsAfterTheCommit) {
  std::vector<std::vector<MessageRow>> calls;
  set_on_new([&](const std::vector<MessageRow>& rows) {
    EXPECT_EQ(count(), 1);  // committed and visible to another connection
    calls.push_back(rows);
  });
  add({row("Slack", "received", "first", 1, {{"chat", "x"}})});
  add({row("Slack", "received", "first", 2)});
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0][0].text, "first");
  EXPECT_TRUE(calls[0][0].context.is_null());
}

TEST_F(MemoryStore, OldDatabaseIsCleanedUpOnce) {
  base::files::make_private_dir(MEMORY_DIR());
  {
    std::filesystem::path path = DB_PATH();
    base::files::write_atomic(path, "", 0600);
    Database db(path, 5000);
    db.exec(
        "CREATE TABLE messages (id INTEGER PRIMARY KEY, app TEXT, channel TEXT, sender TEXT,"
        " direction TEXT, text TEXT, ts REAL, hash TEXT UNIQUE, lang TEXT, vec BLOB);"
        "CREATE VIRTUAL TABLE messages_fts USING fts5(text, channel, sender, content='messages',"
        " content_rowid='id', tokenize='trigram');"
        "CREATE TRIGGER messages_ai AFTER INSERT ON messages BEGIN INSERT INTO messages_fts(rowid,"
        " text, channel, sender) VALUES (new.id, new.text, new.channel, new.sender); END;"
        "CREATE TRIGGER messages_ad AFTER DELETE ON messages BEGIN INSERT INTO messages_fts("
        "messages_fts, rowid, text, channel, sender) VALUES ('delete', old.id, old.text,"
        " old.channel, old.sender); END;"
        "INSERT INTO messages VALUES (1, 'Slack', 'a', 'x', 'received', 'dup', 20, 'h1', NULL, NULL);"
        "INSERT INTO messages VALUES (2, 'Slack', 'b', 'y', 'received', 'dup', 10, 'h2', NULL, NULL);"
        "INSERT INTO messages VALUES (3, 'Slack', 'b', '', 'sent', 'mine', 30, 'h3', NULL, NULL);"
        "INSERT INTO messages VALUES (4, 'Slack', 'b', '', 'sent', 'mine', 40, 'h4', NULL, NULL);");
  }
  EXPECT_THAT(unembedded(10), ElementsAre(std::pair<std::int64_t, std::string>{2, "dup"},
                                          std::pair<std::int64_t, std::string>{3, "mine"},
                                          std::pair<std::int64_t, std::string>{4, "mine"}));
  {
    Database db(DB_PATH(), 5000);
    Statement st = db.prepare("SELECT id, hash, context FROM messages ORDER BY id");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(1), detail::row_identity("Slack", "received", "dup", 10, nullptr));
    EXPECT_TRUE(st.is_null(2));  // the column was added
  }
  // The same received text is now one row: adding it again keeps nothing.
  EXPECT_THAT(add({row("Slack", "received", "dup", 50)}), IsEmpty());
  expect_index_matches_rows();
}

// A store as the program wrote it before it kept the names and the vector blocks: its schema's
// statements as they were, the clean-up done.
void make_store_of_the_version_before(const std::vector<std::string>& inserts) {
  base::files::make_private_dir(MEMORY_DIR());
  base::files::write_atomic(DB_PATH(), "", 0600);
  Database db(DB_PATH(), 5000);
  db.exec(R"sql(
CREATE TABLE IF NOT EXISTS messages (
  id INTEGER PRIMARY KEY, app TEXT, channel TEXT, sender TEXT, direction TEXT, text TEXT,
  ts REAL, hash TEXT UNIQUE, lang TEXT, vec BLOB, context TEXT);
CREATE TABLE IF NOT EXISTS documents (path TEXT PRIMARY KEY, version TEXT);
CREATE TABLE IF NOT EXISTS seen_lines (hash TEXT PRIMARY KEY, ts REAL);
CREATE VIRTUAL TABLE IF NOT EXISTS messages_fts USING fts5(
  text, channel, sender, content='messages', content_rowid='id', tokenize='trigram');
CREATE TRIGGER IF NOT EXISTS messages_ai AFTER INSERT ON messages BEGIN
  INSERT INTO messages_fts(rowid, text, channel, sender)
  VALUES (new.id, new.text, new.channel, new.sender);
END;
CREATE TRIGGER IF NOT EXISTS messages_ad AFTER DELETE ON messages BEGIN
  INSERT INTO messages_fts(messages_fts, rowid, text, channel, sender)
  VALUES ('delete', old.id, old.text, old.channel, old.sender);
END;
INSERT INTO messages_fts(messages_fts, rank) VALUES ('automerge', 8);
PRAGMA user_version = 1;
)sql");
  db.exec("BEGIN");
  for (const auto& sql : inserts) db.exec(sql.c_str());
  db.exec("COMMIT");
}

// The same rows written into a store the present version makes, its blocks laid out.
void make_fresh_store(const std::vector<std::string>& inserts) {
  Connection db;
  Transaction tx(db);
  for (const auto& sql : inserts) db.exec(sql.c_str());
  detail::refresh_vector_blocks(db);
  tx.commit();
}

// All a store holds and answers: every column of every row, the names it knows, and the hits of
// searches by words, by meaning and by person, many of whose scores and times tie.
struct StoreAnswers {
  std::vector<std::string> rows;
  std::map<std::string, std::int64_t> names;
  std::vector<std::int64_t> by_meaning;
  std::vector<std::vector<std::int64_t>> found;
  bool operator==(const StoreAnswers&) const = default;
};

StoreAnswers answers_of_store(const Vector& query) {
  StoreAnswers out;
  auto ids = [](const std::vector<MessageHit>& hits) {
    std::vector<std::int64_t> v;
    for (const auto& h : hits) v.push_back(h.id);
    return v;
  };
  // Searches first: the first of them, the person search, is what opens an old store.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"ron"}, {"dana"}, {"levi", "weekly"}, {"לרון"}}) {
    for (int k : {5, 500}) out.found.push_back(ids(by_person(words, k).hits));
  }
  out.by_meaning = ids(search("", query, HITS));
  out.found.push_back(ids(search("line", std::nullopt, HITS)));
  out.found.push_back(ids(search("line 69", query, HITS)));
  Database db(DB_PATH(), 5000);
  Statement rows = db.prepare(
      "SELECT quote(id) || ',' || quote(app) || ',' || quote(channel) || ',' || quote(sender) || ','"
      " || quote(direction) || ',' || quote(text) || ',' || quote(ts) || ',' || quote(hash) || ','"
      " || quote(lang) || ',' || quote(vec) || ',' || quote(context) FROM messages ORDER BY id");
  while (rows.step()) out.rows.push_back(rows.text(0));
  Statement names = db.prepare("SELECT name, uses FROM names");
  while (names.step()) out.names[names.text(0)] = names.int64(1);
  return out;
}

TEST_F(MemoryStore, AStoreOfTheVersionBeforeGainsWhatItLacksAndKeepsEveryRow) {
  // 700 rows over three blocks: vectors of two widths and two models, words-only and pending
  // rows, meetings, and the chats and senders of a few people.
  std::vector<std::string> inserts;
  auto quoted_hex = [](const std::vector<unsigned char>& blob) {
    return "x'" + base::hex({reinterpret_cast<const char*>(blob.data()), blob.size()}) + "'";
  };
  for (int i = 1; i <= 700; ++i) {
    const double a = i * 0.37;
    std::string vec = "NULL", lang = "NULL";
    if (i % 10 == 0) {
      vec = "x''", lang = "''";
    } else if (i % 10 != 5) {
      const bool wide = i % 17 == 0;
      vec = quoted_hex(detail::to_half_blob(wide ? std::vector<double>{std::cos(a), std::sin(a), 0}
                                                 : std::vector<double>{std::cos(a), std::sin(a)}));
      lang = i % 23 == 0 ? "'old'" : "'m'";
    }
    const char* chats[] = {"'Dana Levi', 'Dana Levi'", "'Family', 'Ron'", "'רון כהן', ''", "'Weekly', ''"};
    const char* app = i % 4 == 3 ? "'Meeting'" : "'WhatsApp'";
    // Ten rows share each moment, so the newest rows of a person tie on their times.
    inserts.push_back("INSERT INTO messages (id, app, channel, sender, direction, text, ts, hash, lang, vec)"
                      " VALUES (" + std::to_string(i) + ", " + app + ", " + chats[i % 4] + ", 'received', 'line " +
                      std::to_string(i) + "', " + std::to_string(1000 + i / 10) + ", 'h" + std::to_string(i) + "', " +
                      lang + ", " + vec + ")");
  }
  const Vector query{"m", {1, 0}};
  make_fresh_store(inserts);
  const StoreAnswers fresh = answers_of_store(query);
  forget_vectors("m");
  const StoreAnswers fresh_after_forgetting = answers_of_store(query);
  forget_all();

  make_store_of_the_version_before(inserts);
  std::vector<std::pair<float, std::int64_t>> scored;  // the rows' own scan, best first
  {
    const std::vector<float> q{1, 0};
    for (int i = 1; i <= 700; ++i) {
      if (i % 10 == 0 || i % 10 == 5 || i % 17 == 0 || i % 23 == 0) continue;
      const double a = i * 0.37;
      auto blob = detail::to_half_blob({std::cos(a), std::sin(a)});
      scored.emplace_back(-dot_half(blob.data(), q.data(), 2), i);
    }
    std::sort(scored.begin(), scored.end());
  }
  std::vector<std::int64_t> expected;
  for (std::size_t i = 0; i < scored.size() && i < static_cast<std::size_t>(HITS); ++i) {
    if (-scored[i].first >= MIN_SIMILARITY) expected.push_back(scored[i].second);
  }

  // Opened: every row as it was, the names there at once, the answers of a fresh store; the
  // vectors are read from the rows until a write lays them out.
  const StoreAnswers opened = answers_of_store(query);
  EXPECT_EQ(opened.rows, fresh.rows);
  EXPECT_EQ(opened.names, fresh.names);
  EXPECT_EQ(opened.found, fresh.found);
  EXPECT_EQ(opened.by_meaning, fresh.by_meaning);
  EXPECT_EQ(opened.by_meaning, expected);
  EXPECT_EQ(by_person({"ron"}, 500).hits.size(), 350u);  // Family's and רון כהן's rows, meetings aside
  EXPECT_EQ(by_person({"dana"}, 500).hits.size(), 175u);
  {
    Database db(DB_PATH(), 5000);
    Statement stale = db.prepare("SELECT count(*) FROM stale_vector_blocks");
    ASSERT_TRUE(stale.step());
    EXPECT_EQ(stale.int64(0), 3);
  }

  {
    Database db(DB_PATH(), 5000);
    Statement mode = db.prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.text(0), "wal");
  }

  forget_vectors("m");  // what the embedder does first in every run
  EXPECT_EQ(answers_of_store(query), fresh_after_forgetting);
  EXPECT_EQ(count(), 700);
  EXPECT_EQ(count("lang = 'm'"), 536);  // all but the 70 words-only, 70 pending and 24 of 'old'
  {
    Database db(DB_PATH(), 5000);
    Statement blocks = db.prepare(
        "SELECT count(DISTINCT block), (SELECT count(*) FROM stale_vector_blocks),"
        " (SELECT count(*) FROM vector_blocks b JOIN vector_copies c USING (block, model, bytes)), count(*)"
        " FROM vector_blocks");
    ASSERT_TRUE(blocks.step());
    EXPECT_EQ(blocks.int64(0), 3);
    EXPECT_EQ(blocks.int64(1), 0);
    EXPECT_EQ(blocks.int64(2), blocks.int64(3)) << "every block has its record in the copy file";
  }
  EXPECT_THAT(search("line 699"), ::testing::Not(IsEmpty()));
  expect_index_matches_rows();
}

TEST_F(MemoryStore, UnseenMarksLinesForThirtyDays) {
  EXPECT_THAT(unseen("Mail", {"one", "two", "one"}), ElementsAre("one", "two"));
  EXPECT_THAT(unseen("Mail", {"two", "three"}), ElementsAre("three"));
  EXPECT_THAT(unseen("Notes", {"two"}), ElementsAre("two"));  // per application
  clock_->advance(29 * 86400.0);
  // Seeing a line again does not renew its mark.
  EXPECT_THAT(unseen("Mail", {"one", "four"}), ElementsAre("four"));
  clock_->advance(1 * 86400.0 + 1);
  EXPECT_THAT(unseen("Mail", {"one", "four"}), ElementsAre("one"));
}

TEST_F(MemoryStore, UnseenLooksUpLongListsInBatches) {
  std::vector<std::string> lines;
  for (int i = 0; i < 1234; ++i) lines.push_back("line " + std::to_string(i));
  EXPECT_EQ(unseen("Terminal", lines).size(), lines.size());
  lines.push_back("new line");
  EXPECT_THAT(unseen("Terminal", lines), ElementsAre("new line"));
}

TEST_F(MemoryStore, SetDocumentReplacesItsPiecesAndPruneKeepsSecrets) {
  auto piece = [](const std::string& path, const std::string& text) {
    return row("Notes", "kept", text, 100, {{"path", path}}, "Groceries");
  };
  EXPECT_EQ(indexed("note:1"), std::nullopt);
  set_document("note:1", "10", {piece("note:1", "milk and eggs"), piece("note:1", "bread")});
  set_document("note:2", "5", {piece("note:2", "other note")});
  set_document("note:1", "11", {piece("note:1", "only cheese now")});
  EXPECT_EQ(indexed("note:1"), "11");
  EXPECT_EQ(count("app = 'Notes'"), 2);
  EXPECT_THAT(search("milk"), IsEmpty());  // the delete trigger emptied the index too
  ASSERT_EQ(search("cheese").size(), 1u);

  set_document("/secret.txt", "secret", {});
  add({row("Slack", "received", "old chat", 50)});
  EXPECT_EQ(prune({"Notes", "File"}, 200), 2);
  EXPECT_EQ(indexed("note:1"), std::nullopt);
  EXPECT_EQ(indexed("note:2"), std::nullopt);
  EXPECT_EQ(indexed("/secret.txt"), "secret");
  EXPECT_EQ(count(), 1);
}

TEST_F(MemoryStore, VectorsAreHalfFloatsAndWordsOnlyRowsCanBeRetried) {
  auto kept = add({row("Slack", "received", "with vector", 1), row("Slack", "received", "words only", 2),
                   row("Slack", "received", "pending", 3)});
  ASSERT_EQ(kept.size(), 3u);
  auto pending = unembedded(10);
  ASSERT_EQ(pending.size(), 3u);
  set_vectors({{pending[0].first, Vector{"model-a", {1.0, 0.1, -2.0}}}, {pending[1].first, std::nullopt}});
  EXPECT_THAT(unembedded(10), ElementsAre(std::pair<std::int64_t, std::string>{pending[2].first, "pending"}));
  {
    Database db(DB_PATH(), 5000);
    Statement st = db.prepare("SELECT lang, vec FROM messages ORDER BY id");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), "model-a");
    auto blob = st.blob(1);
    EXPECT_EQ(std::vector<unsigned char>(blob.begin(), blob.end()),
              (std::vector<unsigned char>{0x00, 0x3c, 0x66, 0x2e, 0x00, 0xc0}));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), "");
    EXPECT_FALSE(st.is_null(1));
    EXPECT_TRUE(st.blob(1).empty());
  }
  export_html();
  auto js = base::files::read(MEMORY_DIR() / "messages.js").value();
  EXPECT_NE(js.find(R"("words + meaning model-a")"), std::string::npos);
  EXPECT_NE(js.find(R"("words")"), std::string::npos);
  EXPECT_NE(js.find(R"("pending")"), std::string::npos);

  forget_vectors("model-a");  // the words-only row is tried again; model-a's vector stays
  EXPECT_EQ(unembedded(10).size(), 2u);
  forget_vectors("model-b");
  EXPECT_EQ(unembedded(10).size(), 3u);
}

TEST_F(MemoryStore, ViewerShowsRowsAsTextAndFollowsNewRows) {
  add({row("WhatsApp", "received", "<img src=x onerror=alert(1)>", 1'700'000'000,
           {{"chat", "Dana"}, {"read", "notification"}}, "Dana", "Dana")});
  auto page = export_html();
  EXPECT_EQ(page, MEMORY_DIR() / "messages.html");
  EXPECT_EQ(mode_of(page), 0600u);
  EXPECT_EQ(mode_of(MEMORY_DIR() / "messages.js"), 0600u);
  auto html = base::files::read(page).value();
  EXPECT_NE(html.find("<title>Orvessa: remembered messages</title>"), std::string::npos);
  EXPECT_NE(html.find("Filter all columns…"), std::string::npos);
  EXPECT_EQ(html.find("innerHTML"), std::string::npos);  // texts go in as text nodes only
  auto js = base::files::read(MEMORY_DIR() / "messages.js").value();
  ASSERT_TRUE(js.starts_with("loaded([[") && js.ends_with("]])")) << js;
  auto data = base::parse_json(std::string_view(js).substr(7, js.size() - 8));
  EXPECT_EQ(data[0][0], base::format_local(1'700'000'000, "%Y-%m-%d %H:%M:%S"));
  EXPECT_EQ(data[0][5], "<img src=x onerror=alert(1)>");
  EXPECT_EQ(data[0][6], base::Json({{"chat", "Dana"}, {"read", "notification"}}));
  EXPECT_EQ(data[0][7], "pending");

  // Once the page exists, every add that keeps something rewrites the data, newest first.
  add({row("Slack", "received", "newer", 1'800'000'000)});
  js = base::files::read(MEMORY_DIR() / "messages.js").value();
  data = base::parse_json(std::string_view(js).substr(7, js.size() - 8));
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[0][5], "newer");
  EXPECT_EQ(data[1][6], base::Json({{"chat", "Dana"}, {"read", "notification"}}));
}

TEST_F(MemoryStore, ViewerFailureComesAfterTheRowsAreKept) {
  export_html();
  std::filesystem::remove(MEMORY_DIR() / "messages.js");
  std::filesystem::create_directory(MEMORY_DIR() / "messages.js");  // the data cannot be written
  bool called = false;
  set_on_new([&](const std::vector<MessageRow>&) { called = true; });
  EXPECT_ANY_THROW(add({row("Slack", "received", "kept anyway", 1)}));
  EXPECT_EQ(count(), 1);
  EXPECT_FALSE(called);
}

TEST_F(MemoryStore, ForgetAllLeavesFactsAndStartsAfresh) {
  add({row("Slack", "received", "hello", 1)});
  remember("my wife is Maya");
  decline("my shoe size is 44");
  export_html();
  for (const char* leftover : {"messages.db-journal", "messages.db-wal", "messages.db-shm"}) {
    base::files::write_atomic(MEMORY_DIR() / leftover, "stale");
  }
  forget_all();
  for (const char* gone : {"messages.db", "messages.db-journal", "messages.db-wal",
                           "messages.db-shm", "messages.html", "messages.js"}) {
    EXPECT_FALSE(base::files::exists(MEMORY_DIR() / gone)) << gone;
  }
  EXPECT_THAT(facts(), ElementsAre("my wife is Maya"));
  EXPECT_THAT(declined(), ElementsAre("my shoe size is 44"));
  forget_all();  // nothing left to delete is no error
  EXPECT_THAT(search("hello"), IsEmpty());
  EXPECT_EQ(add({row("Slack", "received", "hello", 1)}).size(), 1u);
}

// The store's folder removed behind the program's back (the user emptying it): the next rows go
// to a store made anew, not to the removed file the last batch was written through.
TEST_F(MemoryStore, RowsAddedAfterTheStoreIsRemovedGoToANewStore) {
  add({row("Slack", "received", "before", 1)});
  std::filesystem::remove_all(MEMORY_DIR());
  EXPECT_EQ(add({row("Slack", "received", "after", 2)}).size(), 1u);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(count("text = 'after'"), 1);
  EXPECT_EQ(mode_of(DB_PATH()), 0600u);
}

TEST_F(MemoryStore, CorruptDatabaseIsReportedNotReplaced) {
  base::files::make_private_dir(MEMORY_DIR());
  std::string garbage(8192, 'x');
  garbage.replace(0, 20, "not a database file!");
  base::files::write_atomic(DB_PATH(), garbage, 0600);
  EXPECT_THROW(add({row("Slack", "received", "hello", 1)}), DatabaseError);
  EXPECT_THROW(search("hello"), DatabaseError);
  EXPECT_EQ(base::files::read(DB_PATH()), garbage);
}

// The store keeps a write-ahead log: a writer holding the file no longer keeps the readers out
// (the person search's read-only connection, the searches), and they see the last commit only.
TEST_F(MemoryStore, ReadersReadTheLastCommitWhileAWriterWrites) {
  add({row("Slack", "received", "the budget is ready", 1, nullptr, "Dana", "Dana")});
  Database writer(DB_PATH(), 5000);
  {
    Statement mode = writer.prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.text(0), "wal");
  }
  writer.exec("BEGIN EXCLUSIVE");  // rolled back by the close should the test end first
  writer.exec("INSERT INTO messages (app, channel, sender, direction, text, ts, hash)"
              " VALUES ('Slack', 'Dana', 'Dana', 'received', 'the budget moved', 2, 'uncommitted')");

  auto texts = [](const std::vector<MessageHit>& hits) {
    std::vector<std::string> out;
    for (const auto& h : hits) out.push_back(h.row.text);
    return out;
  };
  EXPECT_THAT(texts(by_person({"dana"}).hits), ElementsAre("the budget is ready"));
  EXPECT_THAT(texts(search("budget")), ElementsAre("the budget is ready"));
  for (const char* beside : {"messages.db-wal", "messages.db-shm"}) {
    EXPECT_EQ(mode_of(MEMORY_DIR() / beside), 0600u) << beside;
  }
  writer.exec("COMMIT");
  EXPECT_THAT(texts(by_person({"dana"}).hits), ElementsAre("the budget moved", "the budget is ready"));
}

TEST_F(MemoryStore, CallsFromManyThreadsWaitForEachOther) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 15; ++i) {
        add({row("Slack", "received", "thread " + std::to_string(t) + " row " + std::to_string(i), i)});
        unseen("Slack", {"line " + std::to_string(i)});
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(count(), 60);
}

}  // namespace
}  // namespace memory
