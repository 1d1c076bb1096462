// Messages' texts, the call history and Contacts' names, read from files in the shapes those
// applications keep.
#include "mac/local_data.h"

#include <gtest/gtest.h>

#include <tuple>

#include "base/files.h"
#include "core/debug_log.h"
#include "mac/local_data_test_fixture.h"
#include "mac/permissions.h"
#include "mac/protected_database.h"
#include "testing/typed_stream_archive.h"

namespace mac {
namespace {

using testing::NOW;
using ::testing::SqliteFile;
using Param = ::testing::SqlParam;

// Messages' dates: nanoseconds since 2001.
std::int64_t apple_nanoseconds(double epoch) {
  return static_cast<std::int64_t>((epoch - APPLE_EPOCH) * 1e9);
}

class LocalData : public testing::LocalDataTest {
 protected:
  // Dana's card has her number with the country code and her address; the second book (an
  // account's, below the main one) names the same number otherwise and loses.
  void SetUp() override {
    LocalDataTest::SetUp();
    SqliteFile book(ADDRESS_BOOKS() / "AddressBook-v22.abcddb", ::testing::ADDRESS_BOOK_SCHEMA);
    book.exec(R"sql(
      INSERT INTO ZABCDRECORD VALUES (1, 'Dana', 'Levi', NULL), (2, NULL, NULL, 'Acme Ltd'),
                                     (3, '  ', NULL, NULL);
      INSERT INTO ZABCDPHONENUMBER VALUES (1, 1, '+972 54-123-4567'), (2, 3, '03-555-0000');
      INSERT INTO ZABCDEMAILADDRESS VALUES (1, 1, 'Dana.Levi@Example.com'),
                                           (2, 2, 'office@acme.example');)sql");
    SqliteFile other(ADDRESS_BOOKS() / "Sources" / "A1B2" / "AddressBook-v22.abcddb",
                     ::testing::ADDRESS_BOOK_SCHEMA);
    other.exec(R"sql(
      INSERT INTO ZABCDRECORD VALUES (1, 'Someone', 'Else', NULL), (2, 'Noa', 'Bar', NULL);
      INSERT INTO ZABCDPHONENUMBER VALUES (1, 1, '054-1234567'), (2, 2, '+1 (555) 010-2030');)sql");
  }

  SqliteFile messages{MESSAGES_DB(), ::testing::MESSAGES_SCHEMA, /*wal=*/true};

  std::int64_t handle(const std::string& id) {
    messages.run("INSERT INTO handle (id) VALUES (?)", {id});
    return sqlite3_last_insert_rowid(messages.handle());
  }
  std::int64_t chat(const std::string& identifier, const std::string& display_name = "") {
    messages.run("INSERT INTO chat (chat_identifier, display_name) VALUES (?, ?)",
                 {identifier, display_name});
    return sqlite3_last_insert_rowid(messages.handle());
  }
  void text(std::int64_t chat_id, std::int64_t handle_id, Param words, double epoch,
            bool from_me = false, Param body = nullptr, std::int64_t associated = 0,
            std::int64_t item_type = 0) {
    messages.run(
        "INSERT INTO message (text, attributedBody, date, is_from_me, handle_id, "
        "associated_message_type, item_type) VALUES (?, ?, ?, ?, ?, ?, ?)",
        {words, body, apple_nanoseconds(epoch), std::int64_t{from_me}, handle_id, associated,
         item_type});
    messages.run("INSERT INTO chat_message_join (chat_id, message_id) VALUES (?, ?)",
                 {chat_id, sqlite3_last_insert_rowid(messages.handle())});
  }
};

TEST_F(LocalData, PhoneKeysAndWhoAHandleIs) {
  const std::pair<const char*, const char*> keys[] = {
      {"+972 54-123-4567", "541234567"}, {"054-1234567", "541234567"},
      {"541234567", "541234567"},        {"12-34", "1234"},
      {"dana@example.com", ""},           {"", ""},
  };
  for (const auto& [number, key] : keys) EXPECT_EQ(detail::_digits(number), key) << number;

  ContactNames names = contact_names();
  EXPECT_EQ(names, (ContactNames{{"541234567", "Dana Levi"},
                                 {"dana.levi@example.com", "Dana Levi"},
                                 {"office@acme.example", "Acme Ltd"},
                                 {"550102030", "Noa Bar"}}));
  const std::pair<const char*, const char*> handles[] = {
      {"0541234567", "Dana Levi"},            // a leading 0 meets the country code
      {"+972541234567", "Dana Levi"},
      {"DANA.LEVI@example.com", "Dana Levi"},  // addresses in any case
      {"office@acme.example", "Acme Ltd"},     // no person's name: the organisation
      {"+15550102030", "Noa Bar"},             // from the account's book
      {"035550000", "035550000"},              // a card with no name names nobody
      {"+44 20 7946 0000", "+44 20 7946 0000"},
      {"", ""},
  };
  for (const auto& [handle, who] : handles) EXPECT_EQ(_who(handle, names), who) << handle;
}

TEST_F(LocalData, TextsNameTheirPeopleAndChannels) {
  auto dana = handle("+972541234567"), noa = handle("+15550102030"), stranger = handle("+447700900123");
  auto with_dana = chat("054-123-4567");
  auto family = chat("chat8812", "Family");
  auto with_stranger = chat("+447700900123");
  text(with_dana, dana, "Running late", NOW - 3600);
  text(with_dana, dana, "On my way", NOW - 1800, /*from_me=*/true);
  text(family, dana, "Dinner at 8?", NOW - 1200);
  text(family, noa, "Yes!", NOW - 600);
  text(with_stranger, stranger, "Your parcel is here", NOW - 300);

  struct Expected {
    const char* channel;
    const char* sender;
    const char* direction;
    const char* text;
    double ts;
  };
  const Expected expected[] = {
      {"Dana Levi", "Dana Levi", "received", "Running late", NOW - 3600},
      {"Dana Levi", "", "sent", "On my way", NOW - 1800},
      {"Family", "Dana Levi", "received", "Dinner at 8?", NOW - 1200},
      {"Family", "Noa Bar", "received", "Yes!", NOW - 600},
      {"+447700900123", "+447700900123", "received", "Your parcel is here", NOW - 300},
  };
  auto texts = recent_texts();
  ASSERT_EQ(texts.size(), std::size(expected));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].app, "Messages");
    EXPECT_EQ(texts[i].channel, expected[i].channel) << i;
    EXPECT_EQ(texts[i].sender, expected[i].sender) << i;
    EXPECT_EQ(texts[i].direction, expected[i].direction) << i;
    EXPECT_EQ(texts[i].text, expected[i].text) << i;
    EXPECT_NEAR(texts[i].ts, expected[i].ts, 1e-3) << i;
    EXPECT_EQ(texts[i].context, (base::Json{{"chat", expected[i].channel}})) << i;
  }
}

TEST_F(LocalData, TextsLeaveOutSecretsReactionsEventsAndWhatIsNotAText) {
  auto dana = handle("+972541234567");
  auto with_dana = chat("+972541234567");
  const std::string mark = "\xEF\xBF\xBC";
  text(with_dana, dana, "Long ago", NOW - 3 * 86400);
  text(with_dana, dana, "the wifi password: tulip42", NOW - 900);
  text(with_dana, dana, "card 4580 1234 5678 9012", NOW - 890);
  text(with_dana, dana, "Loved “On my way”", NOW - 880, false, nullptr, /*associated=*/2000);
  text(with_dana, dana, "", NOW - 870, false, nullptr, 0, /*item_type=*/1);
  text(with_dana, dana, mark, NOW - 860);                                  // a photo alone
  text(with_dana, dana, mark + " look at this ", NOW - 850);
  text(with_dana, dana, nullptr, NOW - 840, false,
       ::testing::archived_attributed_string("שלום מהים"));                // styled body only
  text(with_dana, dana, nullptr, NOW - 830, false, std::vector<unsigned char>{1, 2, 3});
  text(with_dana, dana, std::vector<unsigned char>{'4', '2'}, NOW - 820);  // not a text
  messages.run("INSERT INTO message (text, date, handle_id) VALUES ('no date', NULL, ?)", {dana});
  messages.run("INSERT INTO message (text, date, handle_id) VALUES ('odd date', 'today', ?)",
               {dana});
  text(with_dana, dana, "See you", NOW - 10);

  std::vector<std::string> words;
  for (const auto& row : recent_texts()) words.push_back(row.text);
  EXPECT_EQ(words, (std::vector<std::string>{"look at this", "שלום מהים", "See you"}));
  EXPECT_EQ(recent_texts(/*days=*/4).front().text, "Long ago");
}

// A text's words are its plain text, else its styled body's characters: made valid UTF-8,
// without attachment marks and the white space around them, whichever the words came from.
TEST_F(LocalData, TextsWordsFromThePlainTextOrTheStyledBody) {
  auto dana = handle("+972541234567");
  auto with_dana = chat("+972541234567");
  const std::string mark = "\xEF\xBF\xBC";
  auto styled = [](std::string_view words) { return Param{::testing::archived_attributed_string(words)}; };
  struct Case {
    Param text, body;
    const char* words;
  };
  const Case cases[] = {
      {"as it is", nullptr, "as it is"},
      {" \u00a0spaced out\n", nullptr, "spaced out"},
      {"bad \xff byte", nullptr, "bad \xef\xbf\xbd byte"},
      {"\xff", nullptr, "\xef\xbf\xbd"},
      {mark + "photo " + mark, nullptr, "photo"},
      {"plain wins", styled("styled loses"), "plain wins"},
      {nullptr, styled("only styled"), "only styled"},
      {"", styled("styled for an empty text"), "styled for an empty text"},
      {nullptr, styled("  " + mark + "styled photo\t"), "styled photo"},
      {nullptr, styled("styled bad \xfe"), "styled bad \xef\xbf\xbd"},
  };
  double at = NOW - 1000;
  for (const auto& c : cases) text(with_dana, dana, c.text, at += 10, false, c.body);
  std::vector<std::string> words;
  for (const auto& row : recent_texts()) words.push_back(row.text);
  ASSERT_EQ(words.size(), std::size(cases));
  for (std::size_t i = 0; i < words.size(); ++i) EXPECT_EQ(words[i], cases[i].words) << i;
}

// A text whose handle or chat is gone reads as a join that finds nothing: no person, no chat's
// name. A text in two chats is a text of each; a handle or a chat's name that is not text
// makes its texts unreadable.
TEST_F(LocalData, TextsWithoutTheirHandleOrChatOrInTwoChats) {
  auto dana = handle("+972541234567");
  auto family = chat("chat8812", "Family");
  auto with_dana = chat("+972541234567");
  messages.exec("INSERT INTO handle (id) VALUES (x'00')");
  const auto odd_handle = sqlite3_last_insert_rowid(messages.handle());
  messages.exec("INSERT INTO chat (chat_identifier, display_name) VALUES ('chat9', x'00')");
  const auto odd_chat = sqlite3_last_insert_rowid(messages.handle());
  text(family, /*handle_id=*/0, "from no handle", NOW - 900);
  text(family, dana + 100, "from a handle gone", NOW - 890);
  messages.run("INSERT INTO message (text, date, handle_id) VALUES ('in no chat', ?, ?)",
               {apple_nanoseconds(NOW - 880), dana});
  text(with_dana, dana, "in two chats", NOW - 870);
  messages.run("INSERT INTO chat_message_join (chat_id, message_id)"
               " SELECT ?, ROWID FROM message WHERE text = 'in two chats'",
               {family});
  text(family + 100, dana, "in a chat gone", NOW - 860);
  text(family, odd_handle, "from a handle not text", NOW - 850);
  text(odd_chat, dana, "in a chat named oddly", NOW - 840);

  std::vector<std::tuple<std::string, std::string, std::string>> read;
  for (const auto& row : recent_texts()) read.emplace_back(row.channel, row.sender, row.text);
  const std::vector<std::tuple<std::string, std::string, std::string>> expected = {
      {"Family", "", "from no handle"},
      {"Family", "", "from a handle gone"},
      {"Dana Levi", "Dana Levi", "in no chat"},
      {"Dana Levi", "Dana Levi", "in two chats"},
      {"Family", "Dana Levi", "in two chats"},
      {"Dana Levi", "Dana Levi", "in a chat gone"},
  };
  EXPECT_EQ(read, expected);
}

TEST_F(LocalData, TextsAndCallsNeedFullDiskAccess) {
  text(chat("+972541234567"), handle("+972541234567"), "Running late", NOW - 60);
  SqliteFile calls(CALLS_DB(), ::testing::CALLS_SCHEMA);
  calls.run("INSERT INTO ZCALLRECORD VALUES (1, 1, ?, 60, 'x', 'Dana', 'Phone')",
            {NOW - APPLE_EPOCH - 60});
  ASSERT_EQ(recent_texts().size(), 1u);
  ASSERT_TRUE(recent_calls().has_value());

  std::filesystem::remove(TCC_DB());
  EXPECT_TRUE(recent_texts().empty());
  EXPECT_FALSE(recent_calls().has_value()) << "nothing, not an empty list";
  EXPECT_TRUE(contact_names().empty());
}

TEST_F(LocalData, AProtectedFileThatIsMissingDamagedOrLockedReadsAsNothing) {
  core::set_debug(true);
  auto debug_log = [] { return base::files::read(core::DEBUG_PATH()).value_or(""); };
  std::filesystem::path missing = base::files::home() / "Library" / "Nothing" / "here.db";
  EXPECT_TRUE(detail::_read_protected(missing, "SELECT 1").empty());
  EXPECT_EQ(debug_log().find("here.db"), std::string::npos) << "a missing file is silent";

  // A folder name that would change what a URI opens if written as it is.
  std::filesystem::path odd = base::files::home() / "odd ?mode=rwc#%41" / "chat.db";
  std::filesystem::create_directories(odd.parent_path());
  base::files::write_atomic(odd, std::string(4096, 'x'));
  EXPECT_TRUE(detail::_read_protected(odd, "SELECT count(*) FROM sqlite_master").empty());
  EXPECT_NE(debug_log().find("Could not read " + odd.string() + ": "), std::string::npos);
  EXPECT_EQ(base::files::read(odd), std::string(4096, 'x')) << "never written";

  std::filesystem::path locked = base::files::home() / "locked.db";
  SqliteFile writer(locked, "CREATE TABLE t (x); INSERT INTO t VALUES (1);");
  EXPECT_EQ(detail::_read_protected(locked, "SELECT x FROM t WHERE x = ?", {std::int64_t{1}}),
            (SqlRows{{std::int64_t{1}}}));
  writer.exec("BEGIN EXCLUSIVE; INSERT INTO t VALUES (2);");
  EXPECT_TRUE(detail::_read_protected(locked, "SELECT x FROM t", {}, /*busy_ms=*/0).empty());
  writer.exec("COMMIT");
  EXPECT_EQ(detail::_read_protected(locked, "SELECT count(*) FROM t").size(), 1u);
}

TEST_F(LocalData, AReaderNeverStopsMessagesWriting) {
  messages.exec("PRAGMA journal_mode=DELETE");
  auto dana = handle("+972541234567");
  auto with_dana = chat("+972541234567");
  text(with_dana, dana, "first", NOW - 60);
  // Messages is in the middle of writing: what it has not committed is not seen, and once the
  // reader is done it commits without waiting on anyone.
  sqlite3_busy_timeout(messages.handle(), 0);
  messages.exec("BEGIN IMMEDIATE");
  text(with_dana, dana, "second", NOW - 30);
  auto texts = recent_texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "first");
  messages.exec("COMMIT");
  messages.exec("BEGIN EXCLUSIVE; COMMIT;");
  EXPECT_EQ(recent_texts().size(), 2u);
}

TEST_F(LocalData, CallsOneLineEachNewestFirst) {
  SqliteFile calls(CALLS_DB(), ::testing::CALLS_SCHEMA);
  auto at = [](double epoch) { return Param{epoch - APPLE_EPOCH}; };
  std::string bad_bytes = "+44 \xff";
  calls.run("INSERT INTO ZCALLRECORD VALUES (1, 0, ?, 127.6, CAST(? AS BLOB), NULL, "
            "'com.apple.Telephony')", {at(NOW - 3600), std::string("0541234567")});
  calls.run("INSERT INTO ZCALLRECORD VALUES (0, 1, ?, 3725, 'x', 'Dr. Cohen', "
            "'com.apple.FaceTime')", {at(NOW - 1800)});
  calls.run("INSERT INTO ZCALLRECORD VALUES (0, 0, ?, 0, '', NULL, NULL)", {at(NOW - 900)});
  calls.run("INSERT INTO ZCALLRECORD VALUES (0, 0, ?, 0, CAST(? AS BLOB), '', 'x')",
            {at(NOW - 600), bad_bytes});
  calls.run("INSERT INTO ZCALLRECORD VALUES (1, 1, ?, 5, 'x', 'Old', 'x')",
            {at(NOW - 8 * 86400)});
  calls.run("INSERT INTO ZCALLRECORD VALUES (1, 1, 'soon', 5, 'x', 'Odd', 'x')", {});

  auto lines = recent_calls();
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(*lines, (std::vector<std::string>{
                        "Tue 03 Mar 11:50 · missed · +44 \xEF\xBF\xBD · 0:00 · Phone",
                        "Tue 03 Mar 11:45 · missed · unknown · 0:00 · Phone",
                        "Tue 03 Mar 11:30 · incoming · Dr. Cohen · 62:05 · FaceTime",
                        "Tue 03 Mar 11:00 · outgoing · Dana Levi · 2:07 · Phone",
                    }));
  EXPECT_EQ(recent_calls(7, 1)->size(), 1u);
  EXPECT_EQ(recent_calls(9)->back(), "Mon 23 Feb 12:00 · outgoing · Old · 0:05 · Phone");
}

// A damaged history may hold any number: a time or a length no call can have is no call, and
// the rest of the list still reads.
TEST_F(LocalData, CallsOfNoPossibleTimeOrLengthAreLeftOut) {
  SqliteFile calls(CALLS_DB(), ::testing::CALLS_SCHEMA);
  calls.run("INSERT INTO ZCALLRECORD VALUES (1, 1, ?, 1e300, 'x', 'Endless', 'x')",
            {Param{NOW - 600 - APPLE_EPOCH}});
  calls.run("INSERT INTO ZCALLRECORD VALUES (1, 1, 1e300, 5, 'x', 'Far future', 'x')", {});
  calls.run("INSERT INTO ZCALLRECORD VALUES (1, 1, ?, 5, 'x', 'Dana', 'x')",
            {Param{NOW - 300 - APPLE_EPOCH}});
  EXPECT_EQ(recent_calls(), std::optional<std::vector<std::string>>(
                                {"Tue 03 Mar 11:55 · outgoing · Dana · 0:05 · Phone"}));
}

}  // namespace
}  // namespace mac
