#include "agent/saved_chats.h"

#include <gtest/gtest.h>

#include <string>

namespace agent {
namespace {

ChatTurn turn_of_size(std::size_t size) { return {"m", std::string(size - 1, 'a')}; }

TEST(FitTurns, NewestTurnsThatFitOldestFirst) {
  EXPECT_TRUE(fit_turns({}, 100).empty());

  const ChatTurns over = {turn_of_size(500)};
  EXPECT_EQ(fit_turns(over, 100), over);  // the newest is kept however long

  const ChatTurns turns = {{"1", "a"}, {"2", "bb", "notes"}, {"3", "c"}, {"4", "d"}};
  EXPECT_EQ(fit_turns(turns, 4), (ChatTurns{{"3", "c"}, {"4", "d"}}));
  EXPECT_EQ(fit_turns(turns, 11), (ChatTurns{{"3", "c"}, {"4", "d"}}));
  EXPECT_EQ(fit_turns(turns, 12), (ChatTurns{{"2", "bb", "notes"}, {"3", "c"}, {"4", "d"}}));
  // Hebrew counts by characters, not bytes; a turn too big is skipped only at the front.
  const ChatTurns hebrew = {turn_of_size(50), {"שלום", "עולם"}};
  EXPECT_EQ(fit_turns(hebrew, 8).size(), 1u);
  EXPECT_EQ(fit_turns(hebrew, 58).size(), 2u);
}

TEST(Attached, EachFileGetsAnEqualShareOfTheRoom) {
  EXPECT_EQ(_attached({}, "apple"), "");
  const std::string long_text(2000, 'l');
  const std::string block = _attached({{"a.txt", long_text}, {"b.txt", "short"}}, "apple");
  EXPECT_EQ(block, "Attached file a.txt:\n<<<\n" + std::string(1500, 'l') +
                       "\n(cut here, too long)\n>>>\n\nAttached file b.txt:\n<<<\nshort\n>>>\n\n");
  EXPECT_EQ(_attached({{"a.txt", long_text}, {"b.txt", "short"}}, "anthropic"),
            "Attached file a.txt:\n<<<\n" + long_text +
                "\n>>>\n\nAttached file b.txt:\n<<<\nshort\n>>>\n\n");
  // A share is counted in characters.
  EXPECT_EQ(_attached({{"he.txt", std::string(3000, 'x') + "א"}}, "apple"),
            "Attached file he.txt:\n<<<\n" + std::string(3000, 'x') +
                "\n(cut here, too long)\n>>>\n\n");
}

TEST(OnScreen, SaysWhatWasInFront) {
  const struct {
    std::optional<core::ScreenRecord> screen;
    bool picture;
    const char* said;
  } cases[] = {
      {std::nullopt, true, ""},
      {core::ScreenRecord{"Safari", "", ""}, false, " On my screen: Safari."},
      {core::ScreenRecord{"Mail", "Inbox", "Lunch at 1?"}, true,
       " On my screen: Mail — Inbox. Selected there: \"Lunch at 1?\". A screenshot of it is "
       "attached."},
  };
  for (const auto& c : cases) EXPECT_EQ(_on_screen(c.screen, c.picture), c.said);
}

TEST(TitleOf, CleansTheModelsReply) {
  const struct {
    const char* reply;
    const char* title;
  } cases[] = {
      {"\"Trip to Haifa.\"", "Trip to Haifa"},
      {"  # **Weekend plans**  \nmore words", "Weekend plans"},
      {"«טיול לחיפה»", "טיול לחיפה"},
      {"“Quarterly report”.", "Quarterly report"},
      {"'Don't panic'", "Don't panic"},
      {"\n\nTitle after blank lines", "Title after blank lines"},
      {"...", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(_title_of(c.reply), c.title) << c.reply;
  EXPECT_EQ(_title_of(std::string(70, 'w')), std::string(60, 'w'));
}

TEST(WithoutLastAttachment, OnlyTheLastFileLineGoes) {
  EXPECT_EQ(_without_last_attachment("Compare these\n📎 a.txt\n📎 b.txt"), "Compare these\n📎 a.txt");
  EXPECT_EQ(_without_last_attachment("Look\n📎b.txt"), "Look\n📎b.txt");
  EXPECT_EQ(_without_last_attachment("📎 a.txt"), "");
  EXPECT_EQ(_without_last_attachment("Just words"), "Just words");
}

TEST(SavedChat, KeysInOrderAndTheTitleFromTheFirstMessage) {
  SavedChat chat;
  chat.id = "1700000000000000000";
  chat.at = 1700000001.5;
  chat.turns = {{"Plan a trip\nto Haifa", "Sure"}};
  chat.files = {{"a.txt", "text"}};
  chat.off = {"skill:z", "mcp:https://a"};
  chat.summary = {2, "before"};
  EXPECT_EQ(base::dump(chat.json()),
            R"({"id": "1700000000000000000", "title": "Plan a trip", "at": 1700000001.5, )"
            R"("turns": [["Plan a trip\nto Haifa", "Sure"]], "files": [["a.txt", "text"]], )"
            R"("off": ["mcp:https://a", "skill:z"], "summary": [2, "before"]})");
  chat.title = "Haifa";
  chat.task = 7;
  base::Json json = chat.json();
  EXPECT_EQ(json["title"], "Haifa");
  EXPECT_EQ(json.back(), 7);
  SavedChat back = SavedChat::from_json(json);
  EXPECT_EQ(back.json(), json);
}

TEST(SavedChat, IllShapedEntriesReadAsEmptyParts) {
  SavedChat chat = SavedChat::from_json(
      {{"id", 17}, {"turns", {{"m", 3}, "x"}}, {"files", {{"a"}}}, {"summary", "no"}});
  EXPECT_EQ(chat.id, "17");
  EXPECT_EQ(chat.turns, (ChatTurns{{"m", ""}}));
  EXPECT_TRUE(chat.files.empty());
  EXPECT_EQ(chat.summary, (std::pair<long, std::string>{0, ""}));
  EXPECT_FALSE(chat.title);
}

}  // namespace
}  // namespace agent
