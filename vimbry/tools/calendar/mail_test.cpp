#include "vimbry/tools/calendar/mail.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vimbry/tools/calendar/test_communication.h"
#include "vimbry/tools/cards_note_text.h"

namespace vimbry::calendar {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using vimbry::test::cardsNote;

class Mail : public CommunicationHome {
 protected:
  std::string emails(std::optional<std::string> search, std::optional<bool> unread = std::nullopt) {
    return Emails().call(EmailsArguments{std::move(search), unread});
  }
  std::string send(const std::string& to, const std::string& subject = "Lunch", const std::string& body = "At one?") {
    return SendEmail().call(SendEmailArguments{to, subject, body});
  }
  // The arguments each run of the script got, after "-e" and the script itself.
  std::vector<std::vector<std::string>> scriptArguments(std::string_view script) {
    std::vector<std::vector<std::string>> all;
    for (const auto& run : fakes().runs()) {
      EXPECT_EQ(run.argv.at(0), "-e");
      EXPECT_EQ(run.argv.at(1), script);
      all.emplace_back(run.argv.begin() + 2, run.argv.end());
    }
    return all;
  }
};

struct RecordCase {
  const char* name;
  std::string record;
  std::string block;
  bool carded;
};

class MailRecord : public Mail, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(MailRecord, EachRecordIsOneBlock) {
  const RecordCase& c = GetParam();
  fakes().add("/usr/bin/osascript", {{.out = c.record + "\x1e"}});
  arguments({"--chat"});
  std::string result = emails(std::nullopt);
  EXPECT_EQ(result, c.block + (c.carded ? cardsNote : ""));
  EXPECT_EQ(cards.get().size(), c.carded ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MailRecord,
    ::testing::Values(
        RecordCase{"FourFields", "Monday, 1 June 2026 at 9:00:00\tDana <d@x.example>\tLunch\tAt one?",
                   "Monday, 1 June 2026 at 9:00:00 · Dana <d@x.example> · Lunch\nAt one?", true},
        RecordCase{"TabsAndLineEndsInTheContent", "Tuesday\tRon\tBudget\t  Hi all,\n\nsee\tthe\r\nnumbers \t\n",
                   "Tuesday · Ron · Budget\nHi all, see the numbers", true},
        RecordCase{"AnEmptyContentLast", "Wednesday\tRon\tNo body\t", "Wednesday · Ron · No body\n", true},
        RecordCase{"FewerFieldsStayAsTheyCame", "Thursday\tonly two", "Thursday\tonly two", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mail, TheCardNamesTheSubjectTheSenderAndTheDate) {
  fakes().add("/usr/bin/osascript", {{.out = "Monday\tDana\tLunch\tAt one?\x1e"}});
  arguments({"--chat"});
  inHebrew = true;
  emails(std::nullopt);
  ASSERT_EQ(cards.get().size(), 1u);
  EXPECT_EQ(cards.get()[0], (Card{"Lunch", "Dana · Monday", "", "", {"השב"}}));
}

TEST_F(Mail, EightMessagesAreEightBlocksSeparatedByBlankLinesAndNoNoteInARunByName) {
  std::string out;
  for (int i = 1; i <= 8; ++i) out += "Day " + std::to_string(i) + "\tS\tSubject " + std::to_string(i) + "\tText\x1e";
  fakes().add("/usr/bin/osascript", {{.out = out}});
  arguments({"--chat", "--tool", "--stream"});
  std::string result = emails("  \"quoted\" \\ back ", false);
  EXPECT_EQ(base::text::split(result, "\n\n").size(), 8u);
  EXPECT_TRUE(result.ends_with("Day 8 · S · Subject 8\nText")) << result;
  EXPECT_THAT(cards.get(), IsEmpty());
  EXPECT_TRUE(fetched);
  EXPECT_THAT(scriptArguments(Emails::script), ElementsAre(ElementsAre("  \"quoted\" \\ back ", "0")));
}

TEST_F(Mail, NothingUnreadShowsTheNewestUnderItsHeading) {
  fakes().add("/usr/bin/osascript", {{.argvHas = "1", .out = "\n"}, {.out = "Monday\tDana\tLunch\tAt one?\x1e"}});
  arguments({"--chat", "--tool", "--stream"});
  EXPECT_EQ(emails("Dana", true), "None unread. The newest:\nMonday · Dana · Lunch\nAt one?");
  EXPECT_THAT(scriptArguments(Emails::script), ElementsAre(ElementsAre("Dana", "1"), ElementsAre("Dana", "0")));
  inHebrew = true;
  EXPECT_EQ(emails("Dana", true), "אין שלא נקראו. האחרונים:\nMonday · Dana · Lunch\nAt one?");
}

TEST_F(Mail, AnEmptyInboxAndAFailingScriptSayWhatHappened) {
  fakes().add("/usr/bin/osascript",
              {{.argvHas = "refused", .err = "execution error: Not authorized to send Apple events to Mail. (-1743)", .status = 1},
               {.argvHas = "broken", .err = "execution error: Mail got an error: Can't get inbox. (-1728)", .status = 1},
               {.out = ""}});
  EXPECT_EQ(emails(std::nullopt, true), "No emails found. (Is the account in Apple Mail?)");
  EXPECT_EQ(emails("refused"),
            "Could not read the mail: Orvessa may not control Mail: System Settings, Privacy & Security, Automation");
  fetched = false;
  inHebrew = true;
  EXPECT_EQ(emails("broken"), "לא ניתן לקרוא את הדואר: execution error: Mail got an error: Can't get inbox. (-1728)");
  EXPECT_TRUE(fetched);
  EXPECT_EQ(emails(std::nullopt), "לא נמצאו מיילים. (האם החשבון מוגדר ב-Apple Mail?)");
}

TEST_F(Mail, AnAddressIsUsedAsItIsWithoutLookingAtContacts) {
  contactsAnswer("denied");
  fakes().add("/usr/bin/osascript", {{.out = "sent"}});
  userAnswers("default");
  std::string body = "Say \"hi\" to C:\\Users\\dana\nThanks";
  EXPECT_EQ(send("dana@x.example", "Re: \"the\" plan", body), "Sent to dana@x.example.");
  EXPECT_THAT(scriptArguments(SendEmail::script), ElementsAre(ElementsAre("dana@x.example", "Re: \"the\" plan", body)));
  ASSERT_EQ(asked().size(), 1u);
  EXPECT_EQ(asked()[0]["header"], "Orvessa: send this email?");
  EXPECT_EQ(asked()[0]["message"], "To: dana@x.example\nSubject: Re: \"the\" plan\n\n" + body);
  EXPECT_EQ(asked()[0]["default_button"], "Send");
  auto privacy = base::parse_json(base::files::read(root / "sim" / "privacy.json").value_or("{}"));
  EXPECT_FALSE(privacy.contains("asked")) << "the address book was opened";
}

TEST_F(Mail, ANameIsSentToItsOneContactsFirstAddress) {
  addressBook({{"Dana", "Levi", "", {}, {"dana@work.example", "dana@home.example"}}, {"Dana", "Mor", "", {{"CELL", "054"}}}});
  fakes().add("/usr/bin/osascript", {{.out = ""}});
  userAnswers("default");
  inHebrew = true;
  EXPECT_EQ(send("Dana"), "נשלח אל dana@work.example.");
  EXPECT_EQ(asked()[0]["header"], "לשלוח את המייל?");
  EXPECT_EQ(asked()[0]["message"], "אל: dana@work.example\nנושא: Lunch\n\nAt one?");
  EXPECT_EQ(asked()[0]["default_button"], "שלח");
  EXPECT_TRUE(acted);
}

TEST_F(Mail, SeveralContactsWithAddressesAreListedAndNothingIsSent) {
  addressBook({{"Dana", "Levi", "", {}, {"dana@levi.example", "d2@levi.example"}},
               {"Dana", "Mor", "", {}, {"dana@mor.example"}}});
  fakes().add("/usr/bin/osascript", {{.out = ""}});
  EXPECT_EQ(send("Dana"), "Not sent: which one? Ask the user:\n- Dana Levi, dana@levi.example\n- Dana Mor, dana@mor.example");
  EXPECT_THAT(asked(), IsEmpty());
  EXPECT_THAT(fakes().runs(), IsEmpty());
}

TEST_F(Mail, NoAddressRefusedOrFailedIsNotSent) {
  addressBook({{"Dana", "Levi", "", {{"CELL", "054"}}}});
  fakes().add("/usr/bin/osascript", {{.err = "execution error: Mail got an error: Invalid address. (-2700)", .status = 1}});
  EXPECT_EQ(send("Dana"), "Not sent: no email address for Dana. Ask the user for it.");
  contactsAnswer("denied");
  inHebrew = true;
  EXPECT_EQ(send("Dana"), "לא נשלח: אין כתובת מייל ל-Dana. שאל את המשתמש מה הכתובת.");
  inHebrew = false;
  userAnswers("alternate");
  EXPECT_EQ(send("a@b.example"), "Not sent: the user did not let it.");
  EXPECT_THAT(fakes().runs(), IsEmpty());
  userAnswers("default");
  EXPECT_EQ(send("a@b.example"), "Not sent: execution error: Mail got an error: Invalid address. (-2700)");
  EXPECT_FALSE(fetched);
}

}  // namespace
}  // namespace vimbry::calendar
