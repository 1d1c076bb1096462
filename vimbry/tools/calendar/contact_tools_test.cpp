#include "vimbry/tools/calendar/contact_tools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vimbry/tools/calendar/people.h"
#include "vimbry/tools/calendar/test_communication.h"
#include "vimbry/tools/cards_note_text.h"

namespace vimbry::calendar {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* contactsNote =
    "\n(Contacts matching the name only: they do not say who is the user's family or what anyone is to them. Never "
    "guess it.)";
using vimbry::test::cardsNote;
constexpr const char* refusedText = "Orvessa may not read Contacts: System Settings, Privacy & Security, Contacts";

using Contacts = CommunicationHome;

TEST_F(Contacts, AHebrewNameNobodyHasIsSpelledByTheModelOnceAndTheFirstPieceThatFindsAnyoneWins) {
  addressBook({{"Yossi", "Levi", "", {{"CELL", "054-111-1111"}}}, {"Yosi", "Cohen", "", {{"CELL", "054-222-2222"}}}});
  model({{{"text", " Yosef , Yosi., Yossi\n"}}});
  People::Found found = People::find("יוסי");
  EXPECT_FALSE(found.error);
  ASSERT_EQ(found.people.size(), 1u);
  EXPECT_EQ(People::named(found.people[0]), "Yosi Cohen");

  auto requests = modelAsked();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["model"], "default");
  EXPECT_TRUE(requests[0]["tools"].empty());
  EXPECT_EQ(requests[0]["prompt"], "יוסי");
  EXPECT_NE(requests[0].dump().find(std::string(People::spellingInstructions)), std::string::npos);
}

TEST_F(Contacts, AModelAnswerEndingInAFullStopStillFindsItsLastPiece) {
  addressBook({{"Dana", "Levi", "", {{"CELL", "054-111-1111"}}}});
  model({{{"text", "Danna, Dana."}}});
  EXPECT_THAT(People::find("דנה").people, ::testing::SizeIs(1));
}

TEST_F(Contacts, OnlyAHebrewNameThatMatchesNobodyAsksTheModel) {
  addressBook({{"Dana", "Levi"}, {"דנה", "כהן"}});
  EXPECT_THAT(People::find("Nobody").people, IsEmpty());
  EXPECT_THAT(People::find("דנה").people, ::testing::SizeIs(1));
  EXPECT_THAT(modelAsked(), IsEmpty());

  model({{{"error", "guardrailViolation"}}});
  EXPECT_THAT(People::find("אף אחד").people, IsEmpty());
  EXPECT_FALSE(People::find("אף אחד").error);
}

TEST_F(Contacts, MobileNumbersComeFirstAndEachGroupKeepsItsOrder) {
  People::Contact contact;
  contact.phoneNumbers = {{"_$!<Home>!$_", "03-1"}, {"_$!<Mobile>!$_", "054-1"}, {std::nullopt, "02-1"},
                          {"my mobile", "052-1"}, {"Mobile 2", "050-1"}};
  EXPECT_THAT(People::phones(contact), ElementsAre("054-1", "050-1", "03-1", "02-1", "052-1"));
}

TEST_F(Contacts, AContactIsShownByItsNamesElseItsOrganization) {
  People::Contact contact;
  contact.organizationName = "Acme";
  EXPECT_EQ(People::named(contact), "Acme");
  contact.familyName = "Levi";
  EXPECT_EQ(People::named(contact), "Levi");
  contact.givenName = "Dana";
  EXPECT_EQ(People::named(contact), "Dana Levi");
}

TEST_F(Contacts, FindContactListsNumbersMobileFirstThenAddressesWithCardsAndBothNotes) {
  addressBook({{"Dana", "Levi", "", {{"HOME", "03-555-0101"}, {"CELL", "054-123-4567"}}, {"dana@x.example", "d@y.example"}},
               {"", "", "Levi Bakery", {}, {}},
               {"", "", "", {}, {}}});
  arguments({"--chat"});
  EXPECT_EQ(FindContact().call(ContactName{"Levi"}),
            std::string("Dana Levi: 054-123-4567, 03-555-0101, dana@x.example, d@y.example\nLevi Bakery: ") + cardsNote +
                contactsNote);
  auto kept = cards.get();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], (Card{"Dana Levi", "dana@x.example", "054-123-4567", "", {"Call", "Email"}}));
  EXPECT_EQ(kept[1], (Card{"Levi Bakery", "", "", "", {"Call", "Email"}}));
}

TEST_F(Contacts, AContactFoundByANameItIsNotShownByGetsALineButNoCard) {
  std::filesystem::create_directories(root / "sim" / "contacts");
  base::files::write_atomic(root / "sim" / "contacts" / "nick.vcf",
                            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nNICKNAME:Dudu\r\nTEL;type=CELL:050-1\r\nEND:VCARD\r\n");
  arguments({"--chat"});
  EXPECT_EQ(FindContact().call(ContactName{"Dudu"}), std::string(": 050-1") + contactsNote);
  EXPECT_THAT(cards.get(), IsEmpty());
}

TEST_F(Contacts, MoreThanFiveContactsGiveFiveLinesAndFiveCards) {
  std::vector<TestCard> book;
  for (int i = 1; i <= 7; ++i) book.push_back({"Ron" + std::to_string(i), "Mor", "", {{"CELL", "050-000-000" + std::to_string(i)}}});
  addressBook(book);
  inHebrew = true;
  std::string result = FindContact().call(ContactName{"Mor"});
  EXPECT_EQ(base::text::split(result, "\n").size(), 5u + 1 + 1) << result;  // five lines, two notes
  EXPECT_EQ(cards.get().size(), 5u);
  EXPECT_EQ(cards.get()[0].buttons, (std::vector<std::string>{"התקשר", "שלח מייל"}));
  EXPECT_TRUE(result.ends_with("אל תנחש.)")) << result;
}

TEST_F(Contacts, ARunByNameMakesNoCardsAndNoCardsNote) {
  addressBook({{"Dana", "Levi", "", {{"CELL", "054-123-4567"}}}});
  arguments({"--chat", "--tool", "--stream"});
  EXPECT_EQ(FindContact().call(ContactName{"Dana"}), std::string("Dana Levi: 054-123-4567") + contactsNote);
  EXPECT_THAT(cards.get(), IsEmpty());
}

TEST_F(Contacts, NobodyOrNoPermissionGivesTheirOwnTextsWithoutNotes) {
  addressBook({{"Dana", "Levi"}});
  EXPECT_EQ(FindContact().call(ContactName{"Zed"}), "No contact called Zed.");
  inHebrew = true;
  EXPECT_EQ(FindContact().call(ContactName{"Zed"}), "אין איש קשר בשם Zed.");
  for (const char* answer : {"denied", "error"}) {
    std::filesystem::remove(root / "sim" / "privacy.json");
    contactsAnswer(answer);
    EXPECT_EQ(FindContact().call(ContactName{"Dana"}), refusedText) << answer;
    EXPECT_EQ(Call().call(CallWho{"Dana"}), refusedText) << answer;
  }
  EXPECT_THAT(cards.get(), IsEmpty());
}

struct DialCase {
  const char* name;
  const char* who;
  const char* dialled;  // null: taken as a name
};

class CallNumber : public CommunicationHome, public ::testing::WithParamInterface<DialCase> {};

TEST_P(CallNumber, SevenNumeralsOrMoreAreDialledAsNumeralsAndPlus) {
  const DialCase& c = GetParam();
  fakes().add("/usr/bin/open", {{}});
  userAnswers("default");
  std::string result = Call().call(CallWho{c.who});
  if (!c.dialled) {
    EXPECT_EQ(result, std::string("Not called: no number for ") + c.who + ". Ask the user for it.");
    EXPECT_THAT(fakes().runs(), IsEmpty());
    return;
  }
  EXPECT_EQ(result, std::string("Calling ") + c.dialled + " through the iPhone.");
  ASSERT_EQ(asked().size(), 1u);
  EXPECT_EQ(asked()[0]["header"], "Orvessa: call?");
  EXPECT_EQ(asked()[0]["message"], c.dialled);
  EXPECT_EQ(asked()[0]["default_button"], "Call");
  ASSERT_EQ(fakes().runs().size(), 1u);
  EXPECT_THAT(fakes().runs()[0].argv, ElementsAre(std::string("tel:") + c.dialled));
  EXPECT_TRUE(acted);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallNumber,
    ::testing::Values(DialCase{"Dashes", "054-123-4567", "0541234567"},
                      DialCase{"CountryCode", "+972 54 123 4567", "+972541234567"},
                      DialCase{"ArabicIndicNumerals", "٠٥٤١٢٣٤٥٦٧", "٠٥٤١٢٣٤٥٦٧"},
                      DialCase{"SevenDigits", "123-4567", "1234567"},
                      DialCase{"SixDigitsAreAName", "+12 34 56", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Contacts, CallingTheOneContactWithANumberAsksWithItsLabelAndDialsItsMobile) {
  addressBook({{"Dana", "Levi", "", {{"HOME", "03-555-0101"}, {"CELL", "+972 54-123-4567"}}},
               {"Dana", "Mor", "", {}, {"dana@mor.example"}}});
  fakes().add("/usr/bin/open", {{}});
  userAnswers("default");
  EXPECT_EQ(Call().call(CallWho{"Dana"}), "Calling Dana Levi, +972 54-123-4567 through the iPhone.");
  EXPECT_EQ(asked()[0]["message"], "Dana Levi, +972 54-123-4567");
  EXPECT_THAT(fakes().runs()[0].argv, ElementsAre("tel:+972541234567"));
}

TEST_F(Contacts, TwoContactsWithNumbersAreListedAndNothingIsAsked) {
  addressBook({{"Dana", "Levi", "", {{"HOME", "03-555-0101"}, {"CELL", "054-123-4567"}}},
               {"Dana", "Mor", "", {{"WORK", "02-555-0102"}}}});
  fakes().add("/usr/bin/open", {{}});
  EXPECT_EQ(Call().call(CallWho{"Dana"}),
            "Not called: which one? Ask the user:\n- Dana Levi, 054-123-4567\n- Dana Mor, 02-555-0102");
  inHebrew = true;
  EXPECT_EQ(Call().call(CallWho{"Dana"}),
            "לא התקשרתי: למי מהם? שאל את המשתמש:\n- Dana Levi, 054-123-4567\n- Dana Mor, 02-555-0102");
  EXPECT_THAT(asked(), IsEmpty());
  EXPECT_THAT(fakes().runs(), IsEmpty());
}

TEST_F(Contacts, ARefusedOrFailedCallSaysSo) {
  fakes().add("/usr/bin/open", {{.err = "LSOpenURLsWithRole() failed with error -10814.\n", .status = 1}});
  userAnswers("alternate");
  EXPECT_EQ(Call().call(CallWho{"0541234567"}), "Not called: the user did not let it.");
  EXPECT_THAT(fakes().runs(), IsEmpty());
  userAnswers("default");
  EXPECT_EQ(Call().call(CallWho{"0541234567"}), "The call failed: LSOpenURLsWithRole() failed with error -10814.");
  inHebrew = true;
  EXPECT_EQ(Call().call(CallWho{"0541234567"}), "השיחה נכשלה: LSOpenURLsWithRole() failed with error -10814.");
  EXPECT_EQ(asked().back()["header"], "להתקשר?");
  EXPECT_EQ(asked().back()["default_button"], "התקשר");
}

}  // namespace
}  // namespace vimbry::calendar
