#include "vimbry/tools/calendar/messages.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "base/files.h"
#include "base/text.h"
#include "base/uuid.h"
#include "vimbry/conversation.h"
#include "vimbry/programs.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools/calendar/people.h"

namespace vimbry::calendar {

namespace fm = platform::fm;
using base::text::lower;

namespace {

constexpr std::size_t chatsListed = 15;
constexpr std::size_t peopleListed = 5;
constexpr std::size_t recipientsListed = 6;
constexpr std::size_t keyLength = 9;
constexpr std::size_t numberKey = 7;

struct Recipient {
  std::string kind;  // "chat" or "person"
  std::string id;
  std::string shown;
};

bool holdsLowered(std::string_view text, std::string_view lowered) {
  return lower(text).find(lowered) != std::string::npos;
}

std::string personLabel(const Messages::Person& person) {
  return person.name.empty() ? person.handle : person.name + ", " + person.handle;
}

// One person writes from several handles and turns up in several chats: a number is the same
// person however it is written, an address only as itself.
std::string identity(const Messages::Person& person) {
  std::string key = Messages::digits(person.handle);
  return key.empty() ? person.handle : key;
}

std::vector<Recipient> groupsNamed(const Messages::Everyone& everyone, const std::string& lowered) {
  std::vector<Recipient> groups;
  for (const auto& chat : everyone.chats) {
    if (!chat.name.empty() && holdsLowered(chat.name, lowered)) {
      groups.push_back({"chat", chat.id, Messages::shown(chat, everyone.people)});
    }
  }
  return groups;
}

// A person is reached in their one-to-one chat when they have one, else as a participant.
std::vector<Recipient> peopleMeant(const Messages::Everyone& everyone, const std::string& lowered,
                                   const std::optional<std::string>& key) {
  std::vector<Recipient> found;
  std::set<std::string> seen;
  for (const auto& person : everyone.people) {
    bool matches = key ? Messages::digits(person.handle) == *key
                       : holdsLowered(person.name, lowered) || lower(person.handle) == lowered;
    if (!matches || !seen.insert(identity(person)).second) continue;
    std::string label = personLabel(person);
    auto chat = std::find_if(everyone.chats.begin(), everyone.chats.end(), [&](const Messages::Chat& c) {
      return c.name.empty() && Messages::shown(c, everyone.people).ends_with(person.handle);
    });
    if (chat != everyone.chats.end()) {
      found.push_back({"chat", chat->id, label});
    } else {
      found.push_back({"person", person.id, label});
    }
  }
  return found;
}

// The attached picture copied where Messages may send it from and where it stays; empty when
// there is none or the copy fails, and the message then goes without it.
std::string pictureCopy() {
  std::optional<std::string> image = chatImage.get();
  if (!image) return "";
  std::filesystem::path folder = base::files::home() / "Pictures" / "Kelbrin";
  std::error_code failed;
  std::filesystem::create_directories(folder, failed);
  std::filesystem::path copy = folder / (base::uuid_string() + ".png");
  failed.clear();
  std::filesystem::copy_file(*image, copy, failed);
  return failed ? "" : copy.string();
}

}  // namespace

// The first line names the script for the simulated Mac's osascript.
const std::string_view Messages::script = R"script(-- messages read
on run
	set output to ""
	tell application "Messages"
		repeat with chatId in (id of chats)
			set chatName to ""
			if chatId contains ";+;" then
				try
					set readName to name of chat id chatId
					if readName is not missing value then set chatName to readName
				end try
			end if
			set output to output & "chat" & tab & chatId & tab & chatName & (ASCII character 30)
		end repeat
		set personIds to id of participants
		set personNames to full name of participants
		set personHandles to handle of participants
		repeat with i from 1 to count of personIds
			set personName to item i of personNames
			if personName is missing value then set personName to ""
			set output to output & "person" & tab & (item i of personIds) & tab & personName & tab & (item i of personHandles) & (ASCII character 30)
		end repeat
	end tell
	return output
end run)script";

const std::string_view SendMessage::script = R"script(-- messages send
on run argv
	set targetKind to item 1 of argv
	set targetId to item 2 of argv
	set messageText to item 3 of argv
	set picturePath to item 4 of argv
	set picture to missing value
	if picturePath is not "" then set picture to POSIX file picturePath
	tell application "Messages"
		if targetKind is "chat" then
			set target to chat id targetId
		else
			set target to participant id targetId
		end if
		if messageText is not "" then send messageText to target
		if picture is not missing value then send picture to target
	end tell
end run)script";

Messages::Everyone Messages::everyone() {
  Ran ran = osascript(script);
  if (!ran.ok) return {{}, {}, ran.said};
  return read(ran.said);
}

Messages::Everyone Messages::read(std::string_view output) {
  Everyone everyone;
  for (const std::string& record : base::text::split(output, "\x1e")) {
    if (record.empty()) continue;
    std::vector<std::string> fields = base::text::split(record, "\t");
    if (fields[0] == "chat" && fields.size() >= 3) {
      everyone.chats.push_back({fields[1], fields[2]});
    } else if (fields[0] == "person" && fields.size() >= 4) {
      everyone.people.push_back({fields[1], fields[2], fields[3]});
    }
  }
  return everyone;
}

std::string Messages::digits(std::string_view text) {
  std::u32string all = base::text::to_u32(numerals(text));
  return base::text::from_u32(all.substr(all.size() > keyLength ? all.size() - keyLength : 0));
}

std::string Messages::shown(const Chat& chat, const std::vector<Person>& people) {
  if (!chat.name.empty()) return chat.name + say(" (group)", " (קבוצה)");
  std::size_t semicolon = chat.id.rfind(';');
  std::string address = semicolon == std::string::npos ? chat.id : chat.id.substr(semicolon + 1);
  std::string key = digits(address);
  auto owner = std::find_if(people.begin(), people.end(), [&](const Person& person) {
    return person.handle == address || (!key.empty() && digits(person.handle) == key);
  });
  if (owner == people.end() || owner->name.empty() || owner->name == address) return address;
  return owner->name + ", " + address;
}

fm::GenerationSchema ChatsArguments::schema() {
  return fm::GenerationSchema(fm::Schema::object(
      "Arguments", {fm::Schema::property("search", "A name, number or group to find", fm::Schema::string(), true)}));
}

ChatsArguments ChatsArguments::from(const fm::GeneratedContent& content) { return {content.optionalText("search")}; }

fm::GenerationSchema MessageArguments::schema() {
  return fm::GenerationSchema(fm::Schema::object(
      "Arguments",
      {fm::Schema::property("to", "Who: a person's name, a group's name, or a phone number or email",
                            fm::Schema::string()),
       fm::Schema::property("text", "The message, written for the user to send", fm::Schema::string()),
       fm::Schema::property("withPicture", "True to send the picture the user attached in the chat",
                            fm::Schema::boolean(), true)}));
}

MessageArguments MessageArguments::from(const fm::GeneratedContent& content) {
  return {content.text("to"), content.text("text"), content.optionalFlag("withPicture")};
}

std::string GetChats::call(const ChatsArguments& arguments) {
  doing("Reading your Messages chats…", "קורא את השיחות ב-Messages…");
  Messages::Everyone everyone = Messages::everyone();
  if (everyone.error) return say("Could not read Messages: ", "לא ניתן לקרוא את Messages: ") + *everyone.error;
  std::string query = lower(base::text::strip(arguments.search.value_or("")));
  std::vector<std::string> lines;
  for (const auto& chat : everyone.chats) {
    std::string label = Messages::shown(chat, everyone.people);
    if (lines.size() < chatsListed && (query.empty() || holdsLowered(label, query))) lines.push_back("- " + label);
  }
  if (!query.empty() && lines.empty()) {
    for (const auto& person : everyone.people) {
      if (lines.size() < peopleListed && holdsLowered(person.name, query)) {
        lines.push_back("- " + person.name + ", " + person.handle);
      }
    }
  }
  if (lines.empty()) return say("No chat or person found.", "לא נמצאו שיחה או איש קשר.");
  return base::text::join(lines, "\n");
}

std::string SendMessage::call(const MessageArguments& arguments) {
  doing("Preparing the message…", "מכין את ההודעה…");
  Messages::Everyone everyone = Messages::everyone();
  const std::string notSent = say("Not sent: ", "לא נשלח: ");
  if (everyone.error) return notSent + *everyone.error;
  std::string target = base::text::strip(arguments.to);
  std::string lowered = lower(target);
  std::optional<std::string> key;
  if (std::string d = Messages::digits(target); base::text::length(d) >= numberKey) key = d;

  std::vector<Recipient> recipients = groupsNamed(everyone, lowered);
  if (recipients.empty()) recipients = peopleMeant(everyone, lowered, key);
  if (recipients.empty()) {
    return say("Not sent: no one called " + target + " in Messages. Ask the user for the number.",
               "לא נשלח: אין ב-Messages מישהו בשם " + target + ". שאל את המשתמש מה המספר.");
  }
  if (recipients.size() > 1) {
    std::vector<std::string> labels;
    for (const auto& recipient : recipients) labels.push_back(recipient.shown);
    return whichOne(say("Not sent: which one? Ask the user:\n", "לא נשלח: למי מהם? שאל את המשתמש:\n"), labels,
                    recipientsListed);
  }
  const Recipient& to = recipients.front();
  std::string picture = arguments.withPicture.value_or(false) ? pictureCopy() : "";
  std::string details = say("To", "אל") + ": " + to.shown + "\n\n" + arguments.text;
  if (!picture.empty()) details += "\n\n" + say("[with the picture]", "[עם התמונה]");
  if (!confirmed(say("Orvessa: send this message?", "לשלוח את ההודעה?"), details, say("Send", "שלח"))) {
    return say("Not sent: the user did not let it.", "לא נשלח: המשתמש לא אישר.");
  }
  Ran sent = osascript(script, {to.kind, to.id, arguments.text, picture});
  if (!sent.ok) return notSent + sent.said;
  return say("Sent to " + to.shown + ".", "נשלח אל " + to.shown + ".");
}

}  // namespace vimbry::calendar
