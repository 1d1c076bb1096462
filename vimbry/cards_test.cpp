#include "vimbry/cards.h"

#include <gtest/gtest.h>

#include "vimbry/test_home.h"

namespace vimbry {
namespace {

using Cards = TestHome;

TEST_F(Cards, KeepsAtMost25DistinctCardsWithTitles) {
  for (int i = 0; i < 30; ++i) card({.title = "Event " + std::to_string(i), .subtitle = "today"});
  auto kept = cards.get();
  ASSERT_EQ(kept.size(), 25u);
  EXPECT_EQ(kept.back().title, "Event 24");
}

TEST_F(Cards, DropsEmptyTitlesAndCardsEqualInAllFiveKeys) {
  card({.title = "", .subtitle = "no title"});
  card({.title = "A", .subtitle = "s", .link = "https://a"});
  card({.title = "A", .subtitle = "s", .link = "https://a"});
  card({.title = "A", .subtitle = "s", .highlight = "now", .link = "https://a"});
  card({.title = "A", .subtitle = "s", .link = "https://a", .buttons = {"Join"}});
  EXPECT_EQ(cards.get().size(), 3u);
}

TEST_F(Cards, SingleToolRunKeepsNone) {
  arguments({"--chat", "--tool", "--stream"});
  card({.title = "A"});
  EXPECT_TRUE(cards.get().empty());
  EXPECT_EQ(shownAsCards(), "");
}

TEST_F(Cards, NoteForTheModelInTheMessagesLanguage) {
  EXPECT_EQ(shownAsCards(), "");
  card({.title = "A"});
  EXPECT_EQ(shownAsCards(),
            "\n(Shown to the user as cards under your reply: answer in a sentence or two, without "
            "listing them again.)");
  inHebrew = true;
  EXPECT_EQ(shownAsCards(),
            "\n(מוצג למשתמש ככרטיסים מתחת לתשובה שלך: ענה במשפט או שניים, בלי לפרט אותם שוב.)");
}

TEST_F(Cards, RecordHasExactlyTheFiveKeys) {
  EXPECT_EQ(toJson({.title = "T", .subtitle = "S"}).dump(),
            R"({"title":"T","subtitle":"S","highlight":"","link":"","buttons":[]})");
}

}  // namespace
}  // namespace vimbry
