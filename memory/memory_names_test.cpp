#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "memory/memory.h"
#include "memory/memory_test_home.h"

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
    EXPECT_EQ(detail::_same_name(c.word, c.name_word), c.same) << c.word << " / " << c.name_word;
  }
}

class PersonSearch : public testing_home::MemoryHome {
 protected:
  static std::vector<std::string> texts(const PersonHits& found) {
    std::vector<std::string> out;
    for (const auto& h : found.hits) out.push_back(h.text);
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
  EXPECT_EQ(hebrew.hits[0].app, "Telegram");
  EXPECT_EQ(hebrew.hits[0].sender, "דוד לוי");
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

}  // namespace
}  // namespace memory
