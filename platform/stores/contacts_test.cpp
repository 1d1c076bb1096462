#include "platform/stores/contacts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "base/files.h"
#include "base/log.h"
#include "platform/stores/vcard.h"
#include "platform/system/test_sim_dir.h"

namespace platform::contacts {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A Mac export (3.0): folded lines, escapes, item groups with their own labels, TYPE given
// three ways; a 4.0 card with quoted lists and a tel: URI; Hebrew names; a card with no N;
// a broken card between sound ones.
constexpr const char* EXPORT =
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "N:Levi;Dana;Ruth;;\r\n"
    "FN:Dana Levi\r\n"
    "ORG:Levi\\, Cohen & Partners;Sales\r\n"
    "NOTE:first line\\nsecond\\; still the note\r\n"
    "TEL;type=WORK;type=VOICE:+972 3-555-0101\r\n"
    "TEL;type=CELL;type=VOICE;type=pref:054-123-\r\n"
    " 4567\r\n"
    "item1.TEL:03-555-0199\r\n"
    "item1.X-ABLabel:Office\\, 2nd floor\r\n"
    "item2.EMAIL;type=INTERNET:dana@cohen.example\r\n"
    "item2.X-ABLabel:_$!<Other>!$_\r\n"
    "EMAIL;type=INTERNET;type=HOME,pref:dana@home.example\r\n"
    "TEL;type=iPhone:050-000-0000\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\n"
    "VERSION:4.0\r\n"
    "N:Cohen;Avi;;;\r\n"
    "NICKNAME:Avik\r\n"
    "TEL;VALUE=uri;TYPE=\"cell,voice\":tel:+1-555-0100\r\n"
    "EMAIL;TYPE=\"work\";PREF=1:avi@work.example\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "N:Broken;Card\r\n"
    "this line has no value\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\n"
    "VERSION:3.0\n"
    "N:\xD7\x9B\xD7\x94\xD7\x9F;\xD7\x99\xD7\x95\xD6\xB9\xD7\xA1\xD6\xB5\xD7\xA3;;;\n"
    "TEL:02-555-0123\n"
    "END:VCARD\n"
    "BEGIN:VCARD\r\n"
    "VERSION:4.0\r\n"
    "FN:Ren\xC3\xA9" "e Dupont\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "FN:Acme Widgets\r\n"
    "ORG:Acme Widgets\r\n"
    "X-ABShowAs:COMPANY\r\n"
    "END:VCARD\r\n";

const std::vector<Key> ALL = {Key::givenName,    Key::familyName,       Key::middleName,    Key::nickname,
                              Key::organizationName, Key::phoneNumbers, Key::emailAddresses};

class ContactsTest : public SimDirTest {
 protected:
  void SetUp() override {
    SimDirTest::SetUp();
    std::filesystem::create_directories(dir / "contacts");
    base::files::write_atomic(dir / "contacts/b-export.vcf", EXPORT);
    base::files::write_atomic(dir / "privacy.json", R"({"status": {"contacts": "authorized"}})");
  }
  std::vector<std::string> named(std::string_view name) {
    std::vector<std::string> ids;
    for (const auto& c : ContactStore().unifiedContacts(predicateForContacts(name), ALL)) {
      ids.push_back(c.givenName.empty() ? c.organizationName : c.givenName);
    }
    return ids;
  }
};

TEST_F(ContactsTest, AMacExportReadsWithItsLabelsEscapesAndFoldedLines) {
  auto found = ContactStore().unifiedContacts(predicateForContacts("dana"), ALL);
  ASSERT_EQ(found.size(), 1u);
  const Contact& dana = found[0];
  EXPECT_EQ(dana.givenName, "Dana");
  EXPECT_EQ(dana.middleName, "Ruth");
  EXPECT_EQ(dana.familyName, "Levi");
  EXPECT_EQ(dana.organizationName, "Levi, Cohen & Partners");
  ASSERT_EQ(dana.phoneNumbers.size(), 4u);
  EXPECT_EQ(dana.phoneNumbers[0].label, std::string(CNLabelWork));
  EXPECT_EQ(dana.phoneNumbers[1].label, std::string(CNLabelPhoneNumberMobile));
  EXPECT_NE(dana.phoneNumbers[1].label->find("Mobile"), std::string::npos);
  EXPECT_EQ(dana.phoneNumbers[1].value, "054-123-4567");
  EXPECT_EQ(dana.phoneNumbers[2].label, "Office, 2nd floor");
  EXPECT_EQ(dana.phoneNumbers[3].label, "iPhone");
  ASSERT_EQ(dana.emailAddresses.size(), 2u);
  EXPECT_EQ(dana.emailAddresses[0].label, "_$!<Other>!$_");
  EXPECT_EQ(dana.emailAddresses[1].label, std::string(CNLabelHome));
  EXPECT_EQ(dana.emailAddresses[1].value, "dana@home.example");
}

TEST_F(ContactsTest, VersionFourQuotedListsAndTelephoneUris) {
  auto found = ContactStore().unifiedContacts(predicateForContacts("avi"), ALL);
  ASSERT_EQ(found.size(), 1u);
  ASSERT_EQ(found[0].phoneNumbers.size(), 1u);
  EXPECT_EQ(found[0].phoneNumbers[0].label, std::string(CNLabelPhoneNumberMobile));
  EXPECT_EQ(found[0].phoneNumbers[0].value, "+1-555-0100");
  ASSERT_EQ(found[0].emailAddresses.size(), 1u);
  EXPECT_EQ(found[0].emailAddresses[0].label, std::string(CNLabelWork));
  EXPECT_EQ(found[0].nickname, "Avik");
}

TEST_F(ContactsTest, NameMatching) {
  struct Case {
    const char* name;
    std::vector<std::string> found;
  } cases[] = {
      {"Dan", {"Dana"}},                  // the start of a given name
      {"ana", {}},                        // never the middle of a word
      {"DANA levi", {"Dana"}},            // case, two words
      {"dana cohen", {"Dana"}},           // the second word from the organization
      {"dana smith", {}},                 // every word must match
      {"ruth", {"Dana"}},                 // the middle name
      {"avik", {"Avi"}},                  // the nickname
      {"partners", {"Dana"}},             // a later word of the organization
      {"cohen", {"Dana", "Avi"}},         // store order
      {"renee", {"Renée Dupont"}},        // diacritics ignored; no N: the formatted name
      {"RENÉE DUP", {"Renée Dupont"}},    // and in the name asked for
      {"יוסף", {"יוֹסֵף"}},               // Hebrew points ignored
      {"כה", {"יוֹסֵף"}},                 // the start of a Hebrew family name
      {"acme", {"Acme Widgets"}},         // an organization card
      {"broken", {}},                     // the broken card is left out
      {"", {}},                           // no word: nobody
      {"  -- ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(named(c.name), c.found) << c.name;
}

TEST_F(ContactsTest, FilesInNameOrderCardsInFileOrderAndOnlyTheKeysAsked) {
  base::files::write_atomic(dir / "contacts/a-first.vcf",
                            "BEGIN:VCARD\nVERSION:3.0\nN:Cohen;Zeev;;;\nTEL:1\nEND:VCARD\n");
  base::files::write_atomic(dir / "contacts/notes.txt", "BEGIN:VCARD\nVERSION:3.0\nN:Cohen;Text;;;\nEND:VCARD\n");
  EXPECT_THAT(named("cohen"), ElementsAre("Zeev", "Dana", "Avi"));
  auto found = ContactStore().unifiedContacts(predicateForContacts("zeev"), {Key::givenName});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].familyName, "");
  EXPECT_THAT(found[0].phoneNumbers, IsEmpty());
}

TEST_F(ContactsTest, AnUnreadableFileIsSkippedAndLogged) {
  std::vector<std::string> lines;
  base::log::set_sink([&](std::string_view line) { lines.emplace_back(line); });
  base::files::write_atomic(dir / "contacts/a-bad.vcf", std::string("BEGIN:VCARD\n\xff\xfe\nEND:VCARD\n"));
  EXPECT_THAT(named("dana"), ElementsAre("Dana"));
  base::log::set_sink({});
  ASSERT_EQ(lines.size(), 2u);  // the file, and the broken card of the other file
  EXPECT_NE(lines[0].find("a-bad.vcf"), std::string::npos);
  EXPECT_NE(lines[1].find("card 3"), std::string::npos);
  EXPECT_EQ(base::files::read(dir / "contacts/a-bad.vcf"), std::string("BEGIN:VCARD\n\xff\xfe\nEND:VCARD\n"));
}

TEST_F(ContactsTest, AccessGoesThroughThePrivacyDatabase) {
  base::files::write_atomic(dir / "privacy.json", R"({"answers": {"contacts": "denied"}})");
  ContactStore store;
  EXPECT_THROW(store.unifiedContacts(predicateForContacts("dana"), ALL), Error);
  EXPECT_FALSE(store.requestAccess());
  EXPECT_THROW(store.unifiedContacts(predicateForContacts("dana"), ALL), Error);
  base::files::write_atomic(dir / "privacy.json", R"({"answers": {"contacts": "limited"}})");
  EXPECT_TRUE(store.requestAccess());
  EXPECT_THAT(named("dana"), ElementsAre("Dana"));
}

TEST(VCard, BrokenCardsAreSkippedAndTheNextOneRead) {
  struct Case {
    const char* text;
    std::size_t cards;
    const char* reason;
  } cases[] = {
      {"BEGIN:VCARD\nVERSION:3.0\nN:A;B\nBEGIN:VCARD\nVERSION:3.0\nN:C;D\nEND:VCARD\n", 1, "no END before"},
      {"BEGIN:VCARD\nN:A;B\nEND:VCARD\nBEGIN:VCARD\nVERSION:4.0\nEND:VCARD\n", 1, "no VERSION"},
      {"BEGIN:VCARD\nVERSION:2.1\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\nEND:VCARD\n", 1, "2.1"},
      {"BEGIN:VCARD\nVERSION:3.0\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\nN:A\n", 1, "no END"},
      {"begin:vcard\r\nversion:3.0\r\nend:vcard\r\n", 1, nullptr},
      {"\xEF\xBB\xBF" "BEGIN:VCARD\nVERSION:3.0\nEND:VCARD\n", 1, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<std::string> skipped;
    EXPECT_EQ(vcard::read(c.text, &skipped).size(), c.cards) << c.text;
    if (c.reason) {
      ASSERT_EQ(skipped.size(), 1u) << c.text;
      EXPECT_NE(skipped[0].find(c.reason), std::string::npos) << skipped[0];
    } else {
      EXPECT_THAT(skipped, IsEmpty());
    }
  }
}

TEST(VCard, ParametersGroupsAndEscapes) {
  auto cards = vcard::read(
      "BEGIN:VCARD\nVERSION:4.0\n"
      "Item3.adr;LABEL=\"Main St. 1; floor: 2\";TYPE=\"home,pref\":;;Main St. 1\\; floor 2;Tel Aviv;;;\n"
      "END:VCARD\n");
  ASSERT_EQ(cards.size(), 1u);
  const auto& adr = cards[0].properties[1];
  EXPECT_EQ(adr.group, "item3");
  EXPECT_EQ(adr.name, "ADR");
  EXPECT_THAT(adr.types, ElementsAre("home", "pref"));
  EXPECT_THAT(vcard::components(adr.value), ElementsAre("", "", "Main St. 1; floor 2", "Tel Aviv", "", "", ""));
  EXPECT_THAT(vcard::list("a\\,b,c"), ElementsAre("a,b", "c"));
  EXPECT_EQ(vcard::unescaped("one\\ntwo\\\\"), "one\ntwo\\");
}

}  // namespace
}  // namespace platform::contacts
