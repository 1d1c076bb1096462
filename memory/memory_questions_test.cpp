#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "memory/memory.h"
#include "memory/memory_test_home.h"
#include "testing/fixtures/time_zone.h"

namespace memory {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr double NOW = 1'750'000'000.0;
constexpr double HOUR = 3600, DAY = 86400;

class MemoryQuestions : public testing_home::MemoryHome {};

std::vector<std::string> texts(const std::vector<ChatLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.text);
  return out;
}

std::vector<std::string> channels(const std::vector<ChatThread>& threads) {
  std::vector<std::string> out;
  for (const auto& t : threads) out.push_back(t.channel);
  return out;
}

TEST(PromisePattern, MatchesPromisesAndNothingElse) {
  const std::pair<const char*, bool> cases[] = {
      {"I'll send it over", true},
      {"ill do it later", true},
      {"I'm going to look into it", true},
      {"Let me check", true},
      {"we will follow up next week", true},
      {"done by Friday", true},
      {"until EOD then", true},
      {"before end of the week", true},
      {"אשלח לך את הקובץ", true},
      {"נבדוק את זה", true},
      {"זה יהיה מוכן עד מחר", true},
      {"I illustrate books", false},
      {"standby tomorrow", false},
      {"he is willing to help", false},
      {"thanks, got it", false},
      {"שלחתי לך אתמול", false},
  };
  for (const auto& [text, promise] : cases) EXPECT_EQ(detail::_PROMISE().contains(text), promise) << text;
}

TEST(AskingPattern, MatchesQuestionsAndRequests) {
  const std::pair<const char*, bool> cases[] = {
      {"so?", true},           {"Could you look at it", true}, {"LMK when you land", true},
      {"any update on this", true}, {"תוכל לשלוח את זה", true},     {"יש עדכון", true},
      {"ok thanks", false},    {"pleased to meet you", false}, {"הכל טוב", false},
  };
  for (const auto& [text, asks] : cases) EXPECT_EQ(detail::_ASKS().contains(text), asks) << text;
}

TEST_F(MemoryQuestions, PromisesComeWithOneLineBeforeAndAtMostThreeAfter) {
  keep_row("WhatsApp", "Dana", "Dana", "received", "did you get the contract?", NOW - 5 * HOUR);
  keep_row("WhatsApp", "Dana", "Dana", "received", "the one from the bank", NOW - 4 * HOUR);
  keep_row("WhatsApp", "Dana", "", "sent", "I'll send it tomorrow", NOW - 3 * HOUR);
  for (int i = 1; i <= 4; ++i)
    keep_row("WhatsApp", "Dana", "Dana", "received", "after " + std::to_string(i), NOW - 3 * HOUR + i * 60);
  keep_row("Slack", "Dana", "", "sent", "other app", NOW - 2 * HOUR);
  keep_row("ChatGPT", "New chat", "", "sent", "let me know how I will fix this bug", NOW - HOUR);
  keep_row("WhatsApp", "Noa", "", "sent", "אבדוק ואחזור אלייך", NOW - 30 * 60);
  keep_row("WhatsApp", "Noa", "", "sent", "sounds good", NOW - 20 * 60);
  keep_row("WhatsApp", "Old", "", "sent", "I will call you", NOW - 15 * DAY);

  auto found = promises();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].text, "אבדוק ואחזור אלייך");
  EXPECT_THAT(found[0].before, IsEmpty());
  EXPECT_THAT(texts(found[0].after), ElementsAre("sounds good"));
  EXPECT_EQ(found[0].after[0].direction, "sent");

  EXPECT_EQ(found[1].app, "WhatsApp");
  EXPECT_EQ(found[1].channel, "Dana");
  EXPECT_EQ(found[1].ts, NOW - 3 * HOUR);
  ASSERT_EQ(found[1].before.size(), 1u);
  EXPECT_EQ(found[1].before[0].text, "the one from the bank");
  EXPECT_EQ(found[1].before[0].sender, "Dana");
  EXPECT_EQ(found[1].before[0].direction, "received");
  EXPECT_THAT(texts(found[1].after), ElementsAre("after 1", "after 2", "after 3"));

  EXPECT_EQ(promises(14, 1).size(), 1u);
  EXPECT_EQ(promises(30).size(), 3u);  // the old promise, once the days reach it
}

TEST_F(MemoryQuestions, OpenThreadsSortChatsThatWait) {
  keep_row("WhatsApp", "Just now", "Ron", "received", "are you coming?", NOW - 30 * 60);
  keep_row("WhatsApp", "Unanswered", "Gal", "received", "call me", NOW - 2 * HOUR);
  keep_row("Slack", "Asked", "", "sent", "can you review my PR", NOW - 2 * DAY);
  keep_row("Slack", "Told", "", "sent", "ok thanks", NOW - 2 * DAY);
  keep_row("Messages", "Asked yesterday", "", "sent", "dinner?", NOW - 20 * HOUR);
  keep_row("Mail", "Inbox", "Bank", "received", "your statement", NOW - 2 * HOUR);
  keep_row("WhatsApp", "Long ago", "Tal", "received", "hello?", NOW - 10 * DAY);
  for (int i = 0; i < 7; ++i)
    keep_row("Telegram", "Busy", i % 2 ? "" : "Lior", i % 2 ? "sent" : "received", "line " + std::to_string(i),
         NOW - 3 * HOUR + i);

  OpenThreads open = open_threads();
  EXPECT_THAT(channels(open.reply), ElementsAre("Unanswered", "Busy"));
  EXPECT_THAT(channels(open.waiting), ElementsAre("Asked"));
  EXPECT_EQ(open.waiting[0].ts, NOW - 2 * DAY);
  EXPECT_THAT(texts(open.reply[1].lines), ElementsAre("line 3", "line 4", "line 5", "line 6"));
  EXPECT_EQ(open.reply[1].lines[0].direction, "sent");
  EXPECT_EQ(open.reply[1].lines[1].sender, "Lior");
  EXPECT_EQ(open.reply[1].ts, NOW - 3 * HOUR + 6);
}

TEST_F(MemoryQuestions, CatchUpCountsOnlyWhatCameAfterTheUsersLastWord) {
  keep_row("WhatsApp", "Dana", "Dana", "received", "one", NOW - 5 * HOUR);
  keep_row("WhatsApp", "Dana", "Dana", "received", "two", NOW - 4 * HOUR);
  keep_row("WhatsApp", "Dana", "", "sent", "answered", NOW - 3 * HOUR);
  keep_row("WhatsApp", "Dana", "Dana", "received", "three", NOW - 2 * HOUR);
  for (int i = 0; i < 3; ++i)
    keep_row("Slack", "team", "Ron", "received", "news " + std::to_string(i), NOW - HOUR + i);
  keep_row("Slack", "team", "Ron", "received", "too old", NOW - 8 * DAY);
  keep_row("Slack", "", "Ron", "received", "no channel", NOW - HOUR);

  EXPECT_THAT(catch_up(), ElementsAre(ChannelCount{"Slack", "team", 3}, ChannelCount{"WhatsApp", "Dana", 1}));

  auto dana = catch_up("DAN");
  ASSERT_TRUE(dana.has_value());
  EXPECT_EQ(dana->app, "WhatsApp");
  ASSERT_EQ(dana->lines.size(), 1u);
  EXPECT_EQ(dana->lines[0].text, "three");
  EXPECT_EQ(dana->lines[0].sender, "Dana");
  EXPECT_EQ(dana->lines[0].ts, NOW - 2 * HOUR);

  auto team = catch_up("tea", 7, 2);
  ASSERT_TRUE(team.has_value());
  EXPECT_EQ(team->lines.size(), 2u);
  EXPECT_EQ(team->lines[1].text, "news 2");  // the newest two, oldest first
  EXPECT_EQ(team->lines[0].text, "news 1");

  EXPECT_FALSE(catch_up("nobody").has_value());
  EXPECT_FALSE(catch_up("%").has_value());  // holds a percent sign, which no chat's name does
  EXPECT_FALSE(catch_up("").has_value());
}

TEST_F(MemoryQuestions, ChatLinesAreTheLastOnesOldestFirst) {
  for (int i = 0; i < 20; ++i)
    keep_row("WhatsApp", "Dana", i % 3 ? "Dana" : "", i % 3 ? "received" : "sent", "m" + std::to_string(i), 100 + i);
  keep_row("WhatsApp", "Dana", "", "seen", "a watched line", 200);
  keep_row("WhatsApp", "Noa", "Noa", "received", "another chat", 300);
  auto lines = chat_lines("WhatsApp", "Dana");
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines.front().text, "m8");
  EXPECT_EQ(lines.back().text, "m19");
  EXPECT_EQ(lines[1].direction, "sent");  // m9
  EXPECT_EQ(lines[1].sender, "");
  EXPECT_EQ(lines[0].sender, "Dana");
  EXPECT_THAT(chat_lines("WhatsApp", "Nobody"), IsEmpty());
}

TEST_F(MemoryQuestions, SentSamplesKeepTheAskedLanguageAndLengthChannelFirst) {
  const std::string at_least(25, 'a');  // 25 characters: the shortest kept
  const std::string hebrew_24 = "שלום לך חבר יקר מה שלומך";  // 24 characters: one too few
  keep_row("WhatsApp", "Dana", "", "sent", "newest, long enough to keep", 500);
  keep_row("WhatsApp", "Noa", "", "sent", "to Noa, long enough to keep", 400);
  keep_row("WhatsApp", "Dana", "", "sent", "too short", 450);
  keep_row("WhatsApp", "Dana", "", "sent", at_least, 300);
  keep_row("WhatsApp", "Dana", "", "sent", std::string(401, 'b'), 350);
  keep_row("WhatsApp", "Dana", "", "sent", std::string(400, 'c'), 250);
  keep_row("Claude", "chat", "", "sent", "a prompt to an assistant", 460);
  keep_row("WhatsApp", "Dana", "Dana", "received", "a received message, long enough", 470);
  keep_row("WhatsApp", "Dana", "", "sent", hebrew_24 + "!", 200);
  keep_row("WhatsApp", "Dana", "", "sent", "mixed שלום in a sentence of words", 150);
  keep_row("WhatsApp", "Dana", "", "sent", hebrew_24, 100);

  EXPECT_THAT(sent_samples(false), ElementsAre("newest, long enough to keep", "to Noa, long enough to keep",
                                               at_least, std::string(400, 'c')));
  EXPECT_THAT(sent_samples(false, "Noa", 2), ElementsAre("to Noa, long enough to keep", "newest, long enough to keep"));
  EXPECT_THAT(sent_samples(true), ElementsAre(hebrew_24 + "!", "mixed שלום in a sentence of words"));
}

// Local midnight as the zone has it that day, clock changes included.
class SeenToday : public MemoryQuestions {
 protected:
  ::testing::ScopedTimeZone zone_;
};

TEST_F(SeenToday, CountsOnlyPiecesWatchedSinceLocalMidnight) {
  struct Case {
    const char* name;
    const char* tz;
    double before_midnight, after_midnight, now;
  };
  const char* europe = "EET-2EEST,M3.5.0/3,M10.5.0/4";
  const Case cases[] = {
      {"a summer night", europe, 1749934200, 1749935400, 1749940200},     // 23:50 / 00:10, now 01:30
      {"clocks go forward", europe, 1743283800, 1743287400, 1743325200},  // 23:30 / 00:30 +2, now 12:00 +3
      {"clocks go back", europe, 1761424200, 1761427800, 1761472800},     // 23:30 / 00:30 +3, now 12:00 +2
      // the clock skips from 24:00 to 01:00: the day starts at 01:00
      {"midnight skipped", "<-04>4<-03>,M9.1.6/24,M4.1.6/24", 1757217570, 1757217630, 1757257200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    forget_all();
    zone_.set(c.tz);
    clock_->set_time(c.now);
    keep_row("Safari", "News", "", "seen", "yesterday's piece", c.before_midnight);
    keep_row("Safari", "News", "", "seen", "today's piece", c.after_midnight);
    keep_row("Safari", "News", "", "seen", "another today", c.now - 1);
    keep_row("Code", "main.cpp", "", "seen", "code", c.now - 2);
    keep_row("Safari", "News", "", "received", "not watched", c.now - 3);
    EXPECT_THAT(seen_today(), ElementsAre(ChannelCount{"Safari", "News", 2}, ChannelCount{"Code", "main.cpp", 1}));
    EXPECT_THAT(seen_today(1), ElementsAre(ChannelCount{"Safari", "News", 2}));
  }
}

TEST_F(MemoryQuestions, NotificationsOfAnAppNamedInLowerCase) {
  const base::Json banner = {{"read", "notification"}, {"title", "Dana"}};
  keep_row("WhatsApp", "Dana", "Dana", "received", "are you up?", NOW - HOUR, banner);
  keep_row("WhatsApp Business", "Shop", "Shop", "received", "your order", NOW - 2 * HOUR, banner);
  keep_row("WhatsApp", "Noa", "Noa", "received", "old banner", NOW - 25 * HOUR, banner);
  keep_row("WhatsApp", "Noa", "Noa", "received", "read in the chat", NOW - HOUR, {{"chat", "Noa"}});
  keep_row("WhatsApp", "Noa", "Noa", "received", "no context", NOW - HOUR);
  keep_row("Slack", "team", "Ron", "received", "deploy done", NOW - HOUR, banner);

  auto found = notifications("whatsapp");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].app, "WhatsApp");
  EXPECT_EQ(found[0].title, "Dana");
  EXPECT_EQ(found[0].text, "are you up?");
  EXPECT_EQ(found[0].ts, NOW - HOUR);
  EXPECT_EQ(found[1].app, "WhatsApp Business");
  EXPECT_EQ(notifications().size(), 3u);
  EXPECT_EQ(notifications("", 48).size(), 4u);
  EXPECT_THAT(notifications("_"), IsEmpty());  // an underscore is a character, not a wildcard
}

TEST_F(MemoryQuestions, SavedItemsHoldTheQueryAsWritten) {
  keep_row("Read later", "Sale", "", "saved", "Sale\nhttps://shop.example/a\n50% off", 300);
  keep_row("Read later", "Deal", "", "saved", "Deal\nhttps://shop.example/b\n500 off", 200);
  keep_row("Read later", "Files", "", "saved", "Files\nhttps://docs.example/my_file\nnotes", 100);
  keep_row("Read later", "Other", "", "saved", "Other\nhttps://docs.example/myXfile\nC:\\temp", 50);
  keep_row("WhatsApp", "Dana", "Dana", "received", "50% off received", 400);

  auto titles = [](const std::vector<SavedItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.title);
    return out;
  };
  EXPECT_THAT(titles(saved("50%")), ElementsAre("Sale"));
  EXPECT_THAT(titles(saved("my_file")), ElementsAre("Files"));
  EXPECT_THAT(titles(saved("C:\\t")), ElementsAre("Other"));
  EXPECT_THAT(titles(saved("OFF")), ElementsAre("Sale", "Deal"));
  EXPECT_THAT(titles(saved()), ElementsAre("Sale", "Deal", "Files", "Other"));
  EXPECT_THAT(titles(saved("", 1)), ElementsAre("Sale"));
  EXPECT_EQ(saved("Sale")[0].text, "Sale https://shop.example/a 50% off");  // as kept: blanks
  EXPECT_EQ(saved("Sale")[0].ts, 300);
}

TEST_F(MemoryQuestions, RowsOfATimeSpanAndReceivedSinceAMoment) {
  keep_row("WhatsApp", "Dana", "Dana", "received", "at 100", 100);
  keep_row("WhatsApp", "Dana", "", "sent", "at 200", 200);
  keep_row("Safari", "News", "", "seen", "at 300", 300);
  keep_row("WhatsApp", "Dana", "Dana", "received", "at 400", 400);

  auto span = between(100, 400);
  ASSERT_EQ(span.size(), 3u);  // the end is left out
  EXPECT_EQ(span[0], (MessageRow{"WhatsApp", "Dana", "Dana", "received", "at 100", 100, nullptr}));
  EXPECT_EQ(span[2].direction, "seen");
  EXPECT_EQ(between(0, 1000, 2).size(), 2u);

  auto since = received_since(100);
  ASSERT_EQ(since.size(), 1u);
  EXPECT_EQ(since[0], (MessageRow{"WhatsApp", "Dana", "Dana", "received", "at 400", 400, nullptr}));
  EXPECT_EQ(received_since(0).size(), 2u);
  EXPECT_EQ(received_since(0, 1)[0].text, "at 100");
}

TEST_F(MemoryQuestions, AnEmptyMemoryAnswersEveryQuestionWithNothing) {
  EXPECT_THAT(by_person({"dana"}).hits, IsEmpty());
  EXPECT_THAT(promises(), IsEmpty());
  EXPECT_THAT(open_threads().reply, IsEmpty());
  EXPECT_THAT(chat_lines("WhatsApp", "Dana"), IsEmpty());
  EXPECT_THAT(catch_up(), IsEmpty());
  EXPECT_FALSE(catch_up("Dana").has_value());
  EXPECT_THAT(between(0, 1e10), IsEmpty());
  EXPECT_THAT(received_since(0), IsEmpty());
  EXPECT_THAT(saved("x"), IsEmpty());
  EXPECT_THAT(sent_samples(true), IsEmpty());
  EXPECT_THAT(seen_today(), IsEmpty());
  EXPECT_THAT(notifications(), IsEmpty());
}

}  // namespace
}  // namespace memory
