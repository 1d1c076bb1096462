#include "agent/memory_handlers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent/chat_tools_fixture.h"
#include "agent/memory_lines.h"
#include "agent/saved_chats.h"
#include "base/files.h"
#include "base/text.h"
#include "memory/memory.h"

namespace agent {
namespace {

using base::Json;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

TEST(FillRoom, TakesWhatFitsAndSkipsWhatDoesNot) {
  const struct {
    const char* why;
    std::vector<std::string> texts;
    std::size_t room;
    std::vector<std::string> taken;
  } cases[] = {
      {"all fit", {"ab", "cd"}, 4, {"ab", "cd"}},
      {"a long one is skipped, a later short one still fits", {"abc", "abcdef", "d"}, 4, {"abc", "d"}},
      {"nothing fits", {"abcdef"}, 5, {}},
      {"lengths are characters, not bytes", {"שלום", "עולם"}, 8, {"שלום", "עולם"}},
  };
  for (const auto& c : cases) EXPECT_EQ(fill_room(c.texts, c.room), c.taken) << c.why;
}

TEST(PersonName, AnAddressBecomesTheNameBeforeItsAtSign) {
  EXPECT_EQ(detail::_person_name("dana.levi@x.com"), "dana levi");
  EXPECT_EQ(detail::_person_name("ron__cohen-.-x@mail.co.il"), "ron cohen x");
  EXPECT_EQ(detail::_person_name("  Dana Levi "), "Dana Levi");
}

TEST_F(ChatTools, DaysAndHoursDefaultWhenMissingOrZero) {
  keep_row("WhatsApp", "Gal", "", "sent", "I'll send the file tonight", NOW - 10 * DAY);
  keep_row("WhatsApp", "Old", "", "sent", "I'll call you", NOW - 20 * DAY);
  keep_row("WhatsApp", "Ron", "Ron", "received", "are you coming?", NOW - 5 * DAY);
  keep_row("WhatsApp", "Tal", "Tal", "received", "call me back", NOW - 9 * DAY);
  keep_row("Mail", "Recent", "", "received", "new mail", NOW - 20 * HOUR, Json{{"read", "notification"}});
  keep_row("Mail", "Older", "", "received", "old mail", NOW - 30 * HOUR, Json{{"read", "notification"}});

  for (const Json& none : {Json::object(), Json{{"days", 0}}, Json{{"days", "0"}}, Json{{"days", nullptr}}}) {
    const std::string promises = call("findPromises", none);
    EXPECT_THAT(promises, HasSubstr("tonight")) << none;
    EXPECT_THAT(promises, Not(HasSubstr("call you"))) << none << ": 14 days back, not 20";
    const std::string chats = call("findOpenChats", none);
    EXPECT_THAT(chats, HasSubstr("are you coming?")) << none;
    EXPECT_THAT(chats, Not(HasSubstr("call me back"))) << none << ": 7 days back, not 9";
  }
  EXPECT_THAT(call("findPromises", {{"days", 30}}), HasSubstr("call you"));
  EXPECT_THAT(call("findOpenChats", {{"days", "10"}}), HasSubstr("call me back"));
  for (const Json& none : {Json::object(), Json{{"hours", 0}}}) {
    const std::string seen = call("readNotifications", none);
    EXPECT_EQ(seen, "[14/06 19:06] Mail · Recent: new mail\n") << none;
  }
  EXPECT_THAT(call("readNotifications", {{"hours", 48}}), HasSubstr("old mail"));
  EXPECT_TRUE(facts().fetched);
}

TEST_F(ChatTools, PromisesFillTheOnDeviceRoomSkippingOneThatDoesNotFit) {
  const std::string small = "I'll send it " + std::string(300 - 13, 's');
  const std::string big = "I'll send it " + std::string(2000 - 13, 'b');
  keep_row("Slack", "team", "", "sent", small, NOW - 2 * HOUR);
  keep_row("Slack", "ops", "", "sent", big, NOW - HOUR);  // newer: listed first

  const std::string found = call("findPromises");
  EXPECT_THAT(found, Not(HasSubstr("bbbb")));
  EXPECT_THAT(found, HasSubstr(small));
  EXPECT_EQ(found, "[15/06 13:06] Me in Slack · team: " + small + "\n");
  EXPECT_EQ(facts().found, std::vector<std::string>{found}) << "the found lines, once";
  call("findPromises");
  EXPECT_EQ(facts().found.size(), 1u) << "a line found again is not added twice";

  turn->vendor = "anthropic";
  EXPECT_THAT(call("findPromises"), HasSubstr("bbbb")) << "a cloud vendor's room takes both";
  EXPECT_THAT(said, ::testing::Each(std::string("Looking for your promises…")));
}

TEST_F(ChatTools, PromiseAndThreadLinesNameWhoSaidWhat) {
  memory::Promise promise{"WhatsApp", "Dana", "I'll send it", NOW - 3 * HOUR,
                          {{"received", "Dana", "did you get the contract?"}},
                          {{"sent", "", "here"}, {"received", "", std::string(250, 'x')}}};
  EXPECT_EQ(_promise_lines({promise}, 1800),
            std::vector<std::string>{"[15/06 12:06] Me in WhatsApp · Dana: I'll send it\n"
                                     "   (answering Dana: did you get the contract?)\n"
                                     "   (later in that chat, Me: here)\n"
                                     "   (later in that chat, they: " +
                                     std::string(200, 'x') + ")\n"});
  memory::OpenThreads threads;
  threads.reply.push_back({"WhatsApp", "Ron", NOW - 3 * HOUR, {{"received", "Ron", "are you coming?"}}});
  threads.waiting.push_back({"Slack", "Asked", NOW - 10 * DAY - 3 * HOUR, {{"sent", "", "can you review"}}});
  EXPECT_EQ(_thread_lines(threads, 1800),
            "[Waiting for my answer, 15/06 12:06] WhatsApp · Ron\n   Ron: are you coming?\n"
            "[I asked, no answer yet, 05/06 12:06] Slack · Asked\n   Me: can you review\n");
}

TEST_F(ChatTools, LiveActivitiesComeFirstOutsideTheRoomFilteredByApp) {
  EXPECT_EQ(call("readNotifications"), NONE_SEEN) << "no rows and no activities";

  fake->answer(core::Op::live_activities, core::Texts{"Wolt: Arriving in 12 min", "Uber: Driver 3 min away"});
  keep_row("Wolt", "Order", "", "received", std::string(1760, 'w'), NOW - HOUR, Json{{"read", "notification"}});
  keep_row("Uber", "", "", "received", "trip receipt", NOW - 2 * HOUR, Json{{"read", "notification"}});

  const std::string wolt = call("readNotifications", {{"app", "wolt"}});
  EXPECT_THAT(wolt, StartsWith("[now, Live Activity] Wolt: Arriving in 12 min: a time there is when it is expected "
                               "(an order's arrival)\n[15/06 14:06] Wolt · Order: www"));
  EXPECT_THAT(wolt, Not(HasSubstr("Uber")));

  const std::string every = call("readNotifications");
  EXPECT_THAT(every, HasSubstr("[now, Live Activity] Uber: Driver 3 min away"));
  EXPECT_THAT(every, HasSubstr("wwww")) << "the activities take nothing of the room";
  EXPECT_THAT(every, Not(HasSubstr("trip receipt"))) << "the room is full after the long banner";
  EXPECT_EQ(said.back(), "Reading your notifications…");
}

TEST_F(ChatTools, FactsAreKeptForgottenAndListed) {
  EXPECT_EQ(call("rememberAboutUser", {{"fact", "Daughter: Noa"}}), "Saved.");
  EXPECT_EQ(call("rememberAboutUser", {{"fact", "Lives in Haifa"}}), "Saved.");
  EXPECT_EQ(call("rememberAboutUser", {{"fact", ""}}), "Saved.");
  EXPECT_EQ(call("forgetAboutUser", {{"fact", "tel aviv"}}), "No saved fact has those words.");
  EXPECT_EQ(call("forgetAboutUser", {{"fact", "everything"}}), "Forgot: Daughter: Noa; Lives in Haifa");
  EXPECT_TRUE(memory::facts().empty());
}

TEST_F(ChatTools, CatchUpSaysWhatCameSinceTheUserWrote) {
  keep_row("WhatsApp", "Dana", "", "sent", "see you", NOW - 5 * HOUR);
  keep_row("WhatsApp", "Dana", "Dana", "received", "running late", NOW - 4 * HOUR);
  keep_row("WhatsApp", "Dana", "", "received", "10 minutes", NOW - 3 * HOUR);
  keep_row("Slack", "team", "Gal", "received", "hi", NOW - 3 * HOUR);
  keep_row("Slack", "team", "", "sent", "hello", NOW - 2 * HOUR);

  EXPECT_EQ(call("catchUp"), "WhatsApp · Dana: 2 new");
  EXPECT_EQ(call("catchUp", {{"chat", " dana "}}),
            "WhatsApp · Dana, since the user last wrote there:\n[Sun 11:06] Dana: running late\n[Sun 12:06] ?: 10 minutes");
  EXPECT_EQ(call("catchUp", {{"chat", "Nobody"}}),
            "No chat named Nobody kept (Remember messages on, and the chat opened once).");
  EXPECT_EQ(call("catchUp", {{"chat", "team"}}), "Nothing new there since the user last wrote.");
  EXPECT_FALSE(facts().fetched) << "catching up reads no outside words";
  EXPECT_EQ(said.front(), "Reading the chat…");
}

TEST_F(ChatTools, ReadLaterItemsAreSavedAndListed) {
  EXPECT_EQ(call("savedForLater"), "Nothing saved for later.");
  EXPECT_EQ(call("saveForLater", {{"title", "  "}, {"link", "https://example.com/a"}}), "Not saved: give it a title.");
  EXPECT_EQ(call("savedForLater"), "Nothing saved for later.") << "nothing was saved";

  EXPECT_EQ(call("saveForLater", {{"title", "Sourdough"}, {"link", "https://example.com/bread"}, {"summary", "Starter"}}),
            "Saved for later: Sourdough");
  clock_->advance(DAY);
  EXPECT_EQ(call("saveForLater", {{"title", "Kettlebells"}, {"summary", "Swings"}}), "Saved for later: Kettlebells");
  EXPECT_EQ(call("savedForLater"),
            "[2025-06-16] Kettlebells Swings\n\n[2025-06-15] Sourdough https://example.com/bread Starter")
      << "the memory keeps a row's white space as single blanks";
  EXPECT_EQ(call("savedForLater", {{"query", "bread"}}), "[2025-06-15] Sourdough https://example.com/bread Starter");
}

TEST_F(ChatTools, EarlierChatsLeaveOutTheCallingChatAndKeepNewerFirstOnATie) {
  EXPECT_EQ(call("searchPastChats", {{"query", "lasagna"}}), "No earlier chat has those words.");
  const auto chat = [](const std::string& id, const std::string& title, core::ChatTurns turns) {
    SavedChat c;
    c.id = id;
    c.title = title;
    c.turns = std::move(turns);
    return c.json();
  };
  Json chats = Json::array();
  chats.push_back(chat(turn->chat_id, "This one", {{"lasagna recipe please", "Here it is"}}));
  chats.push_back(chat("1749900000000000000", "Newer", {{"lasagna?", "Yes"}, {"and soup", "No"}}));
  chats.push_back(chat("1749800000000000000", "Older", {{"lasagna", "Sure"}, {"lasagna recipe", "Layers"}}));
  {
    std::lock_guard lock(_CHATS_LOCK());
    _write_chats(chats);
  }
  EXPECT_EQ(call("searchPastChats", {{"query", "Lasagna recipe"}}),
            "[13/06/2025 · Older]\nUser: lasagna recipe\nYou: Layers\n\n"
            "[14/06/2025 · Newer]\nUser: lasagna?\nYou: Yes\n\n"
            "[13/06/2025 · Older]\nUser: lasagna\nYou: Sure\n\n");
  EXPECT_EQ(said.back(), "Searching your earlier chats…");
}

TEST_F(ChatTools, SearchingMessagesAddsItsLinesOnce) {
  keep_row("WhatsApp", "Dana", "Dana", "received", "the boarding pass for Lisbon is attached", NOW - HOUR);
  turn->hebrew = true;
  const std::string found = call("searchMyMessages", {{"query", "Lisbon boarding pass"}});
  EXPECT_THAT(found, HasSubstr("boarding pass for Lisbon"));
  call("searchMyMessages", {{"query", "Lisbon boarding pass"}});
  EXPECT_EQ(facts().found.size(), 1u);
  EXPECT_TRUE(facts().fetched);
  EXPECT_EQ(said.front(), "מחפש בהודעות שלך…");
  EXPECT_EQ(call("searchMyMessages", {{"query", "zanzibar"}}), "Nothing found.");
}

class AboutPerson : public ChatTools {
 protected:
  void SetUp() override {
    ChatTools::SetUp();
    const auto sim = home_.path() / ".kelbrin_sim";
    std::filesystem::create_directories(sim / "contacts");
    base::files::write_atomic(sim / "privacy.json", R"({"status": {"contacts": "authorized", "events": "fullAccess"}})");
    base::files::write_atomic(sim / "contacts" / "book.vcf",
                              "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Levi;Dana;;;\r\nTEL;type=CELL:+972501234567\r\n"
                              "EMAIL;type=INTERNET:dana.levi@x.com\r\nEND:VCARD\r\n");
  }
};

TEST_F(AboutPerson, AnAddressIsLookedUpByItsNameAcrossEveryPart) {
  keep_row("WhatsApp", "Dana Levi", "Dana Levi", "received", "did you get the contract?", NOW - 4 * HOUR);
  keep_row("WhatsApp", "Dana Levi", "", "sent", "I'll send it tomorrow", NOW - 3 * HOUR);
  keep_row("Meeting", "Budget review", "Me", "spoken", "Dana said the budget is short", NOW - 2 * DAY);
  const auto sim = home_.path() / ".kelbrin_sim";
  std::filesystem::create_directories(sim / "calendars");
  const auto event = [](const std::string& title, const std::string& start, const std::string& attendee) {
    return "BEGIN:VEVENT\r\nUID:" + title + "\r\nSUMMARY:" + title + "\r\nDTSTART:" + start + "\r\nDTEND:" + start +
           "\r\n" + attendee + "END:VEVENT\r\n";
  };
  base::files::write_atomic(
      sim / "calendars" / "work.ics",
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nX-WR-CALNAME:Work\r\n" +
          event("Lunch", "20250617T150640Z", "ATTENDEE;CN=Dana Levi:mailto:dana.levi@x.com\r\n") +
          event("Dentist", "20250618T090000Z", "") + event("Dana's farewell", "20250310T090000Z", "") +
          "END:VCALENDAR\r\n");

  const std::string known = call("aboutPerson", {{"person", "dana.levi@x.com"}});
  EXPECT_THAT(known, StartsWith("Contact:\nDana Levi: +972501234567, dana.levi@x.com"));
  EXPECT_THAT(known, HasSubstr("\n\nLatest messages:\n"));
  EXPECT_THAT(known, HasSubstr("did you get the contract?"));
  EXPECT_THAT(known, HasSubstr("My promises to them:\n[15/06 12:06] Me in WhatsApp · Dana Levi: I'll send it tomorrow"));
  EXPECT_THAT(known, HasSubstr("Recorded meetings that name them:\n[2025-06-13 15:06] Meeting · Budget review"));
  EXPECT_THAT(known, HasSubstr("Calendar events with them:\n[Tue 17/06 15:06] Lunch (with Dana Levi)\n"));
  EXPECT_THAT(known, Not(HasSubstr("Dentist")));
  EXPECT_THAT(known, Not(HasSubstr("farewell"))) << "more than 60 days back";
  EXPECT_EQ(said.front(), "Looking up dana.levi@x.com…");
  EXPECT_TRUE(facts().fetched);
}

TEST_F(AboutPerson, AStrangerIsNothingKnownAndANameIsAsked) {
  keep_row("WhatsApp", "Dana Levi", "Dana Levi", "received", "hi", NOW - HOUR);
  EXPECT_EQ(call("aboutPerson", {{"person", "Zeev Stranger"}}), "Nothing known about Zeev Stranger.");
  EXPECT_EQ(call("aboutPerson", {{"name", "  "}}), "Whose? Give a name.");
  EXPECT_EQ(said.back(), "Looking up …");
}

TEST_F(AboutPerson, AHebrewNameFindsLatinSpelledRows) {
  keep_row("WhatsApp", "Dana", "Dana", "received", "landing at nine", NOW - HOUR);
  turn->hebrew = true;
  const std::string known = call("aboutPerson", {{"name", "דנה"}});
  EXPECT_THAT(known, HasSubstr("landing at nine"));
  EXPECT_EQ(said.front(), "מחפש את דנה…");
}

}  // namespace
}  // namespace agent
