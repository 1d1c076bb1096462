#include "vimbry/tools/calendar/messages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "vimbry/tools/calendar/test_communication.h"

namespace vimbry::calendar {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

constexpr const char* sendName = "-- messages send";
constexpr const char* messagesNotControlled =
    "Orvessa may not control Messages: System Settings, Privacy & Security, Automation";

std::string chatRecord(const std::string& id, const std::string& name = "") {
  return "chat\t" + id + "\t" + name + "\x1e";
}
std::string personRecord(const std::string& id, const std::string& name, const std::string& handle) {
  return "person\t" + id + "\t" + name + "\t" + handle + "\x1e";
}

class MessagesHome : public CommunicationHome {
 protected:
  // Messages as the reader script prints it; the sender answers with its own answer.
  void messagesHold(const std::string& records, testing::ProgramAnswer sending = {}) {
    sending.argvContains = sendName;
    fakes().add("/usr/bin/osascript", {sending, {.out = records}});
  }
  std::vector<std::vector<std::string>> sent() {
    std::vector<std::vector<std::string>> all;
    for (const auto& run : fakes().runs()) {
      if (run.argv.size() > 1 && run.argv[1].starts_with(sendName)) all.emplace_back(run.argv.begin() + 2, run.argv.end());
    }
    return all;
  }
  std::string send(const std::string& to, const std::string& text = "On my way",
                   std::optional<bool> withPicture = std::nullopt) {
    return SendMessage().call(MessageArguments{to, text, withPicture});
  }
  std::string chats(std::optional<std::string> search) { return GetChats().call(ChatsArguments{std::move(search)}); }
};

TEST_F(MessagesHome, RecordsTooShortForTheirKindAreSkippedAndEmptyFieldsKept) {
  Messages::Everyone everyone = Messages::read(
      chatRecord("iMessage;+;chat1", "Family") + chatRecord("iMessage;-;+972541234567") + "chat\tonly-id\x1e" +
      personRecord("p1", "", "+972541234567") + "person\tp2\tno handle\x1e" + "buddy\tx\ty\tz\x1e\x1e");
  EXPECT_THAT(everyone.chats, ElementsAre(Messages::Chat{"iMessage;+;chat1", "Family"},
                                          Messages::Chat{"iMessage;-;+972541234567", ""}));
  EXPECT_THAT(everyone.people, ElementsAre(Messages::Person{"p1", "", "+972541234567"}));
  EXPECT_FALSE(everyone.error);
}

TEST_F(MessagesHome, TheReaderAsksANameOnlyOfGroupChats) {
  // The script is fixed text: the name read sits inside the group test, inside a try.
  std::string script(Messages::script);
  EXPECT_TRUE(std::regex_search(script, std::regex(R"(if chatId contains ";\+;" then\s+try\s+set readName to name of chat id chatId)")));
}

TEST_F(MessagesHome, OneNumberWrittenSeveralWaysHasOneKey) {
  EXPECT_EQ(Messages::digits("+972 54-123-4567"), "541234567");
  EXPECT_EQ(Messages::digits("054 1234567"), "541234567");
  EXPECT_EQ(Messages::digits("٠٥٤١٢٣٤٥٦٧"), "٥٤١٢٣٤٥٦٧");
  EXPECT_EQ(Messages::digits("ext. 12"), "12");
  EXPECT_EQ(Messages::digits("dana@x.example"), "");
}

TEST_F(MessagesHome, AChatIsShownByItsGroupNameOrItsAddressAndWhoseItIs) {
  std::vector<Messages::Person> people{{"p0", "Someone", "+1 555 0100"},
                                       {"p1", "Dana Levi", "+972541234567"},
                                       {"p2", "dana@x.example", "dana@x.example"}};
  EXPECT_EQ(Messages::shown({"iMessage;+;chat1", "Family"}, people), "Family (group)");
  EXPECT_EQ(Messages::shown({"iMessage;-;+972541234567", ""}, people), "Dana Levi, +972541234567");
  EXPECT_EQ(Messages::shown({"SMS;-;054-123-4567", ""}, people), "Dana Levi, 054-123-4567");
  EXPECT_EQ(Messages::shown({"iMessage;-;dana@x.example", ""}, people), "dana@x.example");
  EXPECT_EQ(Messages::shown({"iMessage;-;ron@x.example", ""}, people), "ron@x.example");
  EXPECT_EQ(Messages::shown({"bare-id", ""}, people), "bare-id");
  inHebrew = true;
  EXPECT_EQ(Messages::shown({"iMessage;+;chat1", "Family"}, people), "Family (קבוצה)");
}

TEST_F(MessagesHome, WithoutASearchAtMostFifteenChatsAndNoPeople) {
  std::string records;
  for (int i = 1; i <= 20; ++i) records += chatRecord("iMessage;-;+9725400001" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  records += personRecord("p1", "Dana", "+972540000101");
  messagesHold(records);
  std::string result = chats(std::nullopt);
  EXPECT_THAT(base::text::split(result, "\n"), SizeIs(15));
  EXPECT_TRUE(result.starts_with("- Dana, +972540000101\n- +972540000102\n")) << result;
  EXPECT_TRUE(result.ends_with("\n- +972540000115")) << result;
  EXPECT_EQ(result.find("Dana", 3), std::string::npos) << result;
}

TEST_F(MessagesHome, ASearchListsTheChatsItMatchesElseUpToFivePeople) {
  std::string records = chatRecord("iMessage;+;chat1", "Levi Family") + chatRecord("iMessage;-;+972541234567");
  for (int i = 1; i <= 6; ++i) records += personRecord("r" + std::to_string(i), "Ron " + std::to_string(i), "ron" + std::to_string(i) + "@x.example");
  records += personRecord("p1", "Dana Levi", "+972541234567");
  messagesHold(records);
  EXPECT_EQ(chats(" LEVI "), "- Levi Family (group)\n- Dana Levi, +972541234567");
  EXPECT_EQ(chats("ron"), "- Ron 1, ron1@x.example\n- Ron 2, ron2@x.example\n- Ron 3, ron3@x.example\n"
                          "- Ron 4, ron4@x.example\n- Ron 5, ron5@x.example");
  EXPECT_EQ(chats("nobody"), "No chat or person found.");
  inHebrew = true;
  EXPECT_EQ(chats("nobody"), "לא נמצאו שיחה או איש קשר.");
}

TEST_F(MessagesHome, UnreadableMessagesSayWhy) {
  fakes().add("/usr/bin/osascript",
              {{.err = "execution error: Not authorized to send Apple events to Messages. (-1743)", .status = 1}});
  EXPECT_EQ(chats(std::nullopt), std::string("Could not read Messages: ") + messagesNotControlled);
  EXPECT_EQ(send("Dana"), std::string("Not sent: ") + messagesNotControlled);
  inHebrew = true;
  EXPECT_EQ(chats(std::nullopt), std::string("לא ניתן לקרוא את Messages: ") + messagesNotControlled);
  EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(MessagesHome, AGroupBeatsAPersonOfTheSameName) {
  messagesHold(chatRecord("iMessage;+;chat1", "Levi Family") + chatRecord("iMessage;-;+972541234567") +
               personRecord("p1", "Dana Levi", "+972541234567"));
  userAnswers("default");
  EXPECT_EQ(send("levi"), "Sent to Levi Family (group).");
  EXPECT_THAT(sent(), ElementsAre(ElementsAre("chat", "iMessage;+;chat1", "On my way", "")));
  ASSERT_THAT(asked(), SizeIs(1));
  EXPECT_EQ(asked()[0]["header"], "Orvessa: send this message?");
  EXPECT_EQ(asked()[0]["message"], "To: Levi Family (group)\n\nOn my way");
  EXPECT_EQ(asked()[0]["default_button"], "Send");
}

TEST_F(MessagesHome, ANumberFindsItsPersonByKeyAndTheirOneToOneChat) {
  messagesHold(chatRecord("iMessage;-;+972541234567") + personRecord("p1", "Dana Levi", "+972541234567") +
               personRecord("p9", "054 1234567", "Other"));
  userAnswers("default");
  EXPECT_EQ(send(" 054 1234567 ", "  keep my spaces "), "Sent to Dana Levi, +972541234567.");
  EXPECT_THAT(sent(), ElementsAre(ElementsAre("chat", "iMessage;-;+972541234567", "  keep my spaces ", "")));
}

TEST_F(MessagesHome, APersonWithoutAChatIsAddressedAsAParticipantByHandle) {
  messagesHold(chatRecord("iMessage;-;+972541234567") + personRecord("p3", "", "+972 52-999-8888"));
  userAnswers("default");
  inHebrew = true;
  EXPECT_EQ(send("0529998888"), "נשלח אל +972 52-999-8888.");
  EXPECT_THAT(sent(), ElementsAre(ElementsAre("person", "p3", "On my way", "")));
  EXPECT_EQ(asked()[0]["header"], "לשלוח את ההודעה?");
  EXPECT_EQ(asked()[0]["message"], "אל: +972 52-999-8888\n\nOn my way");
  EXPECT_EQ(asked()[0]["default_button"], "שלח");
}

TEST_F(MessagesHome, OnePersonIsOfferedOnceButTwoHandlesOfANameAreAsked) {
  messagesHold(personRecord("p1", "Dana Levi", "+972541234567") + personRecord("p1b", "Dana Levi", "+972541234567") +
               personRecord("p1c", "Dana L.", "054-123-4567") + personRecord("p2", "Dana Levi", "dana@x.example") +
               personRecord("p2b", "", "DANA@x.example"));
  userAnswers("default");
  EXPECT_EQ(send("+972541234567"), "Sent to Dana Levi, +972541234567.");
  EXPECT_EQ(send("Dana"),
            "Not sent: which one? Ask the user:\n- Dana Levi, +972541234567\n- Dana Levi, dana@x.example");
  EXPECT_EQ(send("dana@X.example"), "Not sent: which one? Ask the user:\n- Dana Levi, dana@x.example\n- DANA@x.example");
  EXPECT_THAT(sent(), SizeIs(1));
}

TEST_F(MessagesHome, ManyMatchesListSixAndNobodyAsksForTheNumber) {
  std::string records;
  for (int i = 1; i <= 7; ++i) records += personRecord("r" + std::to_string(i), "Ron " + std::to_string(i), "ron" + std::to_string(i) + "@x.example");
  messagesHold(records);
  std::string listed = send("ron");
  EXPECT_TRUE(listed.starts_with("Not sent: which one? Ask the user:\n- Ron 1, ron1@x.example\n")) << listed;
  EXPECT_THAT(base::text::split(listed, "\n"), SizeIs(7));
  EXPECT_EQ(send("  Zed "), "Not sent: no one called Zed in Messages. Ask the user for the number.");
  inHebrew = true;
  EXPECT_EQ(send("Zed"), "לא נשלח: אין ב-Messages מישהו בשם Zed. שאל את המשתמש מה המספר.");
  EXPECT_EQ(send("ron").substr(0, std::string("לא נשלח: למי מהם? שאל את המשתמש:\n").size()),
            "לא נשלח: למי מהם? שאל את המשתמש:\n");
  EXPECT_THAT(asked(), IsEmpty());
}

TEST_F(MessagesHome, ThePictureIsCopiedBeforeAskingAndKeptWhateverTheAnswer) {
  messagesHold(chatRecord("iMessage;+;chat1", "Family"));
  auto attached = root / "tmp" / "attached.png";
  base::files::write_atomic(attached, "\x89PNG picture bytes");
  chatImage.set(attached.string());

  userAnswers("alternate");
  EXPECT_EQ(send("family", "", true), "Not sent: the user did not let it.");
  EXPECT_EQ(asked()[0]["message"], "To: Family (group)\n\n\n\n[with the picture]");
  userAnswers("default");
  EXPECT_EQ(send("family", "", true), "Sent to Family (group).");

  auto folder = root / "Pictures" / "Kelbrin";
  std::vector<std::filesystem::path> copies;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) copies.push_back(entry.path());
  ASSERT_THAT(copies, SizeIs(2));
  auto runs = sent();
  ASSERT_THAT(runs, SizeIs(1));
  EXPECT_EQ(runs[0][2], "");
  std::filesystem::path picture = runs[0][3];
  EXPECT_EQ(picture.parent_path(), folder);
  EXPECT_TRUE(std::regex_match(picture.filename().string(), std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.png")));
  EXPECT_EQ(base::files::read(picture), "\x89PNG picture bytes");
}

TEST_F(MessagesHome, NoPictureAttachedOrACopyThatFailsIsNeverMentioned) {
  messagesHold(chatRecord("iMessage;+;chat1", "Family"));
  userAnswers("default");
  EXPECT_EQ(send("family", "Hi", true), "Sent to Family (group).");
  chatImage.set((root / "tmp" / "gone.png").string());
  EXPECT_EQ(send("family", "Hi", true), "Sent to Family (group).");
  for (const auto& question : asked()) EXPECT_EQ(question["message"], "To: Family (group)\n\nHi");
  EXPECT_THAT(sent(), ElementsAre(ElementsAre("chat", "iMessage;+;chat1", "Hi", ""),
                                  ElementsAre("chat", "iMessage;+;chat1", "Hi", "")));
}

TEST_F(MessagesHome, AFailedSendSaysWhatMessagesSaid) {
  messagesHold(chatRecord("iMessage;+;chat1", "Family"),
               {.err = "execution error: Messages got an error: Can't get chat id \"x\". (-1728)", .status = 1});
  userAnswers("default");
  EXPECT_EQ(send("family"), "Not sent: execution error: Messages got an error: Can't get chat id \"x\". (-1728)");
}

}  // namespace
}  // namespace vimbry::calendar
