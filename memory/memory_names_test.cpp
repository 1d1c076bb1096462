#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "base/text.h"
#include "memory/memory.h"
#include "memory/memory_test_home.h"
#include "memory/scan_connections.h"
#include "memory/store.h"

namespace memory {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

struct SkeletonCase {
  const char* word;
  std::set<std::string> skeletons;
};

// Hebrew and Latin spellings of one name share a skeleton.
TEST(NameSkeletons, SpellingsOfOneNameShareASkeleton) {
  const SkeletonCase cases[] = {
      {"דוד", {"d", "dbd"}},       // ו is silent or b
      {"David", {"dbd"}},
      {"רחל", {"rl", "rkl"}},      // ח is silent or k
      {"Rachel", {"rkl", "rl"}},   // "ch" is k or nothing
      {"חנה", {"hn", "kn"}},       // a first ח is h or k
      {"Hannah", {"hn"}},          // a first h sounds; the repeated n is one
      {"ורד", {"brd"}},            // a first ו is b
      {"Vered", {"brd"}},
      {"יוסף", {"ysp", "ybsp"}},  // a first י is y
      {"Yosef", {"ysp"}},
      {"אבי", {"ab"}},             // a first א is a
      {"Avi", {"ab"}},             // so is a first vowel
      {"Tzvi", {"Cb"}},            // tz, ts, צ are one sound
      {"צבי", {"Cb"}},
      {"Alex", {"alks"}},
      {"Schmidt", {"smdt"}},
      {"O'Neil", {"anl"}},         // marks are dropped
      {"ג׳ון", {"gbn", "gn"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::_skeletons(c.word), c.skeletons) << c.word;
}

TEST(NameSkeletons, ALongRunOfAmbiguousLettersStaysBounded) {
  std::string word;
  for (int i = 0; i < 40; ++i) word += "וד";
  EXPECT_LE(detail::_skeletons(word).size(), 1024u);
}

struct SameNameCase {
  const char* word;
  const char* name_word;
  bool same;
};

TEST(SameName, NamesMeetAcrossScriptsAndPrefixes) {
  const SameNameCase cases[] = {
      {"david", "דוד", true},
      {"דוד", "david", true},
      {"לדוד", "david", true},    // "to David": the prefix letter is taken off
      {"ולדוד", "david", true},   // two prefix letters
      {"לדוד", "דוד", true},
      {"רחל", "rachel", true},
      {"chaim", "חיים", true},
      {"haim", "חיים", true},
      {"dana", "דנה", true},
      {"dana", "dan", true},      // both "dn"
      {"david", "dana", false},
      {"di", "dee", false},       // both only "d": a one-letter skeleton names nothing
      {"dee", "dee", true},       // but an equal word does
      {"לדני", "dani", true},     // ל taken off leaves דני: "dn"
      {"בדן", "dan", false},      // ב taken off leaves only two letters: not tried
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_same_name(c.word, c.name_word), c.same) << c.word << " / " << c.name_word;
  }
}

class PersonSearch : public testing_home::MemoryHome {
 protected:
  static std::vector<std::string> texts(const PersonHits& found) {
    std::vector<std::string> out;
    for (const auto& h : found.hits) out.push_back(h.row.text);
    return out;
  }
};

TEST_F(PersonSearch, FindsAChatAcrossScriptsBothWays) {
  keep_row("WhatsApp", "David Cohen", "David Cohen", "received", "see you at 8", 100);
  keep_row("WhatsApp", "David Cohen", "", "sent", "great", 110);
  keep_row("Telegram", "דוד לוי", "דוד לוי", "received", "מה נשמע", 120);
  keep_row("Slack", "general", "Noa", "received", "nothing about him", 130);
  keep_row("Meeting", "David", "", "transcript", "a meeting named for him", 140);

  PersonHits latin = by_person({"לדוד"});
  EXPECT_THAT(texts(latin), ElementsAre("מה נשמע", "great", "see you at 8"));
  EXPECT_THAT(latin.names, ElementsAre("לדוד"));

  PersonHits hebrew = by_person({"David", "tomorrow"});
  EXPECT_THAT(texts(hebrew), ElementsAre("מה נשמע", "great", "see you at 8"));
  EXPECT_THAT(hebrew.names, ElementsAre("david"));
  EXPECT_EQ(hebrew.hits[0].row.app, "Telegram");
  EXPECT_EQ(hebrew.hits[0].row.sender, "דוד לוי");
  EXPECT_GT(hebrew.hits[0].id, 0);
}

TEST_F(PersonSearch, WordsThatNameNobodyFindNothing) {
  keep_row("WhatsApp", "David Cohen", "David Cohen", "received", "hi", 100);
  PersonHits none = by_person({"xylophone", "tomorrow"});
  EXPECT_THAT(none.hits, IsEmpty());
  EXPECT_THAT(none.names, IsEmpty());
  EXPECT_THAT(by_person({}).hits, IsEmpty());
}

TEST_F(PersonSearch, AMessageFoundByItsSenderBringsTheUsersNextAnswer) {
  keep_row("WhatsApp", "Family", "Dana", "received", "who picks up the kids?", 200);
  keep_row("WhatsApp", "Family", "", "sent", "an older answer", 150);
  keep_row("WhatsApp", "Family", "Mom", "received", "not me", 210);
  keep_row("WhatsApp", "Family", "", "sent", "I will", 220);
  keep_row("WhatsApp", "Family", "", "sent", "leaving now", 230);
  keep_row("Slack", "Family", "", "sent", "another app's chat", 215);

  PersonHits found = by_person({"dana"});
  EXPECT_THAT(texts(found), ElementsAre("I will", "who picks up the kids?"));
}

TEST_F(PersonSearch, KeepsTheNewestK) {
  for (int i = 0; i < 30; ++i) keep_row("Signal", "Noa", "Noa", "received", "line " + std::to_string(i), 1000 + i);
  PersonHits found = by_person({"noa"}, 3);
  EXPECT_THAT(texts(found), ElementsAre("line 29", "line 28", "line 27"));
}

// The names the search compares, as the table of names holds them: name and how many rows use it.
std::map<std::string, std::int64_t> kept_names() {
  Database db(DB_PATH(), 5000);
  Statement st = db.prepare("SELECT name, uses FROM names");
  std::map<std::string, std::int64_t> out;
  while (st.step()) out[st.text(0)] = st.int64(1);
  return out;
}

TEST_F(PersonSearch, TheNamesFollowTheRowsAddedAndRemoved) {
  add({{"WhatsApp", "Dana", "Dana", "received", "hi", 100, nullptr},
       {"WhatsApp", "Dana", "", "sent", "hello", 110, nullptr},
       {"File", "plan.txt", "", "kept", "the plan", 120, {{"path", "/plan.txt"}}},
       {"Meeting", "Weekly with Ron", "", "transcript", "notes", 130, nullptr}});
  EXPECT_EQ(kept_names(), (std::map<std::string, std::int64_t>{{"Dana", 3}, {"plan.txt", 1}}));

  set_document("/plan.txt", "2", {{"File", "plan v2.txt", "", "kept", "new plan", 140, {{"path", "/plan.txt"}}}});
  EXPECT_EQ(kept_names(), (std::map<std::string, std::int64_t>{{"Dana", 3}, {"plan v2.txt", 1}}));

  EXPECT_EQ(prune({"WhatsApp"}, 105), 1);
  EXPECT_EQ(kept_names(), (std::map<std::string, std::int64_t>{{"Dana", 1}, {"plan v2.txt", 1}}));
  EXPECT_THAT(texts(by_person({"dana"})), ElementsAre("hello"));

  EXPECT_EQ(prune({"WhatsApp"}, 200), 1);
  EXPECT_EQ(kept_names(), (std::map<std::string, std::int64_t>{{"plan v2.txt", 1}}));
  EXPECT_THAT(by_person({"dana"}).names, IsEmpty());
}

// The store's count of the names that came or went.
std::int64_t name_changes() {
  Database db(DB_PATH(), 5000);
  Statement st = db.prepare("SELECT changes FROM name_changes");
  EXPECT_TRUE(st.step());
  return st.int64(0);
}

// The search keeps what it read of the names between questions: a name added or removed, through
// the store or through a connection of its own, is found or gone at the next question.
TEST_F(PersonSearch, TheNamesItKeepsFollowEveryChange) {
  keep_row("WhatsApp", "Dana", "Dana", "received", "hi", 100);
  EXPECT_THAT(texts(by_person({"dana"})), ElementsAre("hi"));
  EXPECT_THAT(by_person({"noa"}).names, IsEmpty());

  // More rows of the people known change no name, so the names read stay good.
  const std::int64_t before = name_changes();
  keep_row("WhatsApp", "Dana", "", "sent", "hello", 110);
  EXPECT_EQ(name_changes(), before);
  EXPECT_THAT(texts(by_person({"dana"})), ElementsAre("hello", "hi"));

  keep_row("Signal", "Noa Katz", "Noa Katz", "received", "are you there", 120);
  EXPECT_NE(name_changes(), before);
  EXPECT_THAT(texts(by_person({"noa"})), ElementsAre("are you there"));
  EXPECT_THAT(by_person({"katz"}).names, ElementsAre("katz"));

  {
    Database other(DB_PATH(), 5000);
    other.exec("INSERT INTO messages (app, channel, sender, direction, text, ts, hash)"
               " VALUES ('Telegram', 'יעל', 'יעל', 'received', 'מה קורה', 130, 'other-1')");
  }
  EXPECT_THAT(texts(by_person({"yael"})), ElementsAre("מה קורה"));

  {
    Database other(DB_PATH(), 5000);
    other.exec("DELETE FROM messages WHERE channel = 'Noa Katz'");
  }
  EXPECT_THAT(by_person({"noa"}).names, IsEmpty());
  EXPECT_THAT(texts(by_person({"yael"})), ElementsAre("מה קורה"));

  EXPECT_EQ(prune({"Telegram"}, 200), 1);
  EXPECT_THAT(by_person({"yael"}).names, IsEmpty());
  EXPECT_THAT(texts(by_person({"dana"})), ElementsAre("hello", "hi"));
}

// The memory forgotten and begun again holds other people, though its count of name changes may
// be where the last store's was, in a file where the last one was.
TEST_F(PersonSearch, AStoreMadeAnewHasOnlyItsOwnNames) {
  keep_row("WhatsApp", "Dana", "Dana", "received", "hi", 100);
  EXPECT_THAT(texts(by_person({"dana"})), ElementsAre("hi"));
  forget_all();
  keep_row("WhatsApp", "Ron", "Ron", "received", "hello", 110);
  EXPECT_THAT(by_person({"dana"}).names, IsEmpty());
  EXPECT_THAT(texts(by_person({"ron"})), ElementsAre("hello"));
}

// A store made before the count of the names' changes gains it when opened, names and rows as
// they were, and the search follows the names from then on.
TEST_F(PersonSearch, AStoreWithoutTheCountOfNameChangesGainsIt) {
  keep_row("WhatsApp", "Dana", "Dana", "received", "hi", 100);
  keep_row("WhatsApp", "Family", "Ron", "received", "dinner?", 110);
  const auto names_before = kept_names();
  {
    Database db(DB_PATH(), 5000);
    db.exec("DROP TRIGGER name_changes_ai; DROP TRIGGER name_changes_ad; DROP TABLE name_changes");
  }
  detail::close_scan_connections();  // the next operation opens the store anew
  EXPECT_THAT(texts(by_person({"ron"})), ElementsAre("dinner?"));
  EXPECT_EQ(kept_names(), names_before);
  const std::int64_t first = name_changes();
  keep_row("WhatsApp", "Maya", "Maya", "received", "see you", 120);
  EXPECT_NE(name_changes(), first);
  EXPECT_THAT(texts(by_person({"maya", "dana"})), ElementsAre("see you", "hi"));
}

bool has_index_named(const char* name) {
  Database db(DB_PATH(), 5000);
  return detail::has_index(db, name);
}

// What SQLite plans for a statement, step by step.
std::vector<std::string> query_plan(const std::string& sql) {
  Database db(DB_PATH(), 5000);
  Statement st = db.prepare("EXPLAIN QUERY PLAN " + sql);
  std::vector<std::string> steps;
  while (st.step()) steps.push_back(st.text(3));
  return steps;
}

// Each lookup reads a name's rows newest first from its own index, so it stops after k rows
// whatever the size of the table; a sort of all a name's rows would read them all.
TEST_F(PersonSearch, EachNameLookupReadsItsIndexInTimeOrder) {
  keep_row("WhatsApp", "Family", "Dana", "received", "hi", 100);
  keep_row("WhatsApp", "Dana", "Dana", "received", "hello", 110);
  EXPECT_THAT(query_plan(detail::newest_rows_of_name(false)),
              ElementsAre("SEARCH messages USING INDEX messages_channel (channel=?)"));
  EXPECT_THAT(query_plan(detail::newest_rows_of_name(true)),
              ElementsAre("SEARCH messages USING INDEX messages_group_sender (sender=?)"));
}

// The index of senders holds a group's rows alone; a store whose index held every sender has it
// made anew when opened, and the search finds the same rows before and after.
TEST_F(PersonSearch, AStoreThatIndexedEverySenderKeepsOnlyTheGroupsRows) {
  keep_row("WhatsApp", "Family", "Dana", "received", "who picks up the kids?", 200);
  keep_row("WhatsApp", "Dana", "Dana", "received", "see you", 210);
  keep_row("WhatsApp", "Dana", "", "sent", "sure", 220);
  keep_row("WhatsApp", "Ron", "Ron", "received", "Dana called", 230);
  const PersonHits before = by_person({"dana"});
  {
    Database db(DB_PATH(), 5000);
    db.exec("DROP INDEX messages_group_sender; CREATE INDEX messages_sender ON messages (sender, ts)");
  }
  detail::close_scan_connections();  // the next operation opens the store anew
  EXPECT_THAT(texts(by_person({"dana"})), ElementsAre("sure", "see you", "who picks up the kids?"));
  { Connection opened; }
  EXPECT_FALSE(has_index_named("messages_sender"));
  {
    Database db(DB_PATH(), 5000);
    Statement st = db.prepare("SELECT text FROM messages INDEXED BY messages_group_sender WHERE sender = 'Dana'"
                              " AND sender IS NOT channel AND sender != ''");
    std::vector<std::string> indexed;
    while (st.step()) indexed.push_back(st.text(0));
    EXPECT_THAT(indexed, ElementsAre("who picks up the kids?"));
    Statement rows = db.prepare("SELECT count(*) FROM messages");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.int64(0), 4);
  }
  EXPECT_EQ(texts(by_person({"dana"})), texts(before));
}

// The search as it would run over every row of the table: the distinct names of the rows, the
// newest rows of the named ones by time then id, and the user's next answer after a row found
// by its sender alone.
std::vector<std::int64_t> person_rows_read_plainly(const std::vector<std::string>& words, int k) {
  Database db(DB_PATH(), 5000);
  std::set<std::string> named;
  Statement pairs = db.prepare("SELECT DISTINCT channel, sender FROM messages WHERE app != 'Meeting'");
  const base::Regex name_word(R"re(\w+)re");
  while (pairs.step()) {
    for (int col : {0, 1}) {
      const std::string name = pairs.text(col);
      const std::string lowered = base::text::lower(name);
      for (const auto& m : name_word.find_all(lowered)) {
        for (const auto& w : words) {
          if (_same_name(base::text::lower(w), m.group())) named.insert(name);
        }
      }
    }
  }
  base::Json list = base::Json::array();
  for (const auto& n : named) list.push_back(n);
  Statement rows = db.prepare(
      "SELECT id, app, channel, ts, channel IN (SELECT value FROM json_each(?1)) FROM messages"
      " WHERE app != 'Meeting' AND (channel IN (SELECT value FROM json_each(?1))"
      " OR sender IN (SELECT value FROM json_each(?1))) ORDER BY ts DESC, id DESC LIMIT ?2");
  rows.bind(1, base::dump(list)).bind(2, static_cast<std::int64_t>(k));
  std::vector<std::int64_t> ids;
  std::vector<std::int64_t> answers;
  while (rows.step()) {
    ids.push_back(rows.int64(0));
    if (rows.int64(4)) continue;
    Statement next = db.prepare(
        "SELECT id FROM messages WHERE app = ?1 AND channel = ?2 AND direction = 'sent' AND ts > ?3"
        " ORDER BY ts, id LIMIT 1");
    next.bind(1, rows.text(1)).bind(2, rows.text(2)).bind(3, rows.real(3));
    if (next.step()) answers.push_back(next.int64(0));
  }
  for (auto id : answers) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  return ids;
}

// Many rows share one moment, so which of them are the k newest rests on the ids alone.
TEST_F(PersonSearch, GivesTheRowsOfAPlainReadOfTheTableWhenTimesTie) {
  std::vector<MessageRow> rows;
  const char* chats[] = {"Dana Levi", "Group of Dana", "Ron", "דנה כהן", "Family"};
  const char* senders[] = {"Dana Levi", "Avi", "Ron", "דנה כהן", "Dana Levi"};
  for (int i = 0; i < 400; ++i) {
    int c = i % 5;
    bool sent = i % 3 == 0;
    rows.push_back({i % 7 == 0 ? "Telegram" : "WhatsApp", chats[c], sent ? "" : senders[(i / 5) % 5],
                    sent ? "sent" : "received", "line " + std::to_string(i), 1000.0 + (i / 40), nullptr});
  }
  rows.push_back({"Meeting", "Dana Levi", "", "transcript", "a meeting", 2000, nullptr});
  add(rows);
  for (int k : {1, 7, 20, 45, 500}) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"dana"}, {"Ron", "avi"}, {"לדנה"}, {"levi", "family"}}) {
      PersonHits found = by_person(words, k);
      std::vector<std::int64_t> expected = person_rows_read_plainly(words, k);
      std::vector<std::int64_t> ids;
      for (const auto& h : found.hits) ids.push_back(h.id);
      // Both newest first: the plain read's answers placed by their time among the rows.
      std::vector<std::int64_t> sorted_expected;
      std::vector<MessageHit> by_time = [&] {
        Database db(DB_PATH(), 5000);
        return detail::hits_by_id(db, expected);
      }();
      std::stable_sort(by_time.begin(), by_time.end(),
                       [](const MessageHit& a, const MessageHit& b) { return a.row.ts > b.row.ts; });
      for (const auto& h : by_time) sorted_expected.push_back(h.id);
      EXPECT_EQ(ids, sorted_expected) << words[0] << " k=" << k;
    }
  }
}

}  // namespace
}  // namespace memory
