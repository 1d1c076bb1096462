#include "vimbry/tools/calendar/mail.h"


#include "base/text.h"
#include "vimbry/cards.h"
#include "vimbry/conversation.h"
#include "vimbry/programs.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools/calendar/people.h"

namespace vimbry::calendar {

namespace fm = platform::fm;

namespace {

constexpr std::size_t addresseesListed = 5;

// One message's block: its line of date, sender and subject over a one-line preview, with its
// card; a record that is not four fields or more is kept as it came.
std::string block(const std::string& record) {
  std::vector<std::string> fields = base::text::split(record, "\t");
  if (fields.size() < 4) return record;
  const std::string& date = fields[0];
  const std::string& sender = fields[1];
  const std::string& subject = fields[2];
  // The content may hold tabs of its own: whatever follows the subject is the preview.
  std::string preview = base::text::join(
      base::text::split_ws(base::text::join({fields.begin() + 3, fields.end()}, " ")), " ");
  card({subject, sender + " · " + date, "", "", {say("Reply", "השב")}});
  return date + " · " + sender + " · " + subject + "\n" + preview;
}

}  // namespace

// The first line names the script for the simulated Mac's osascript. An empty inbox gives no
// candidates: "messages 1 thru 0" would be an error.
const std::string_view Emails::script = R"script(-- mail read
on min(a, b)
	if a < b then return a
	return b
end min

on run argv
	set q to item 1 of argv
	set unreadOnly to (item 2 of argv is "1")
	set output to ""
	tell application "Mail"
		if q is "" and not unreadOnly then
			if (count of messages of inbox) is 0 then
				set found to {}
			else
				set found to messages 1 thru (my min(8, count of messages of inbox)) of inbox
			end if
		else if q is "" then
			set found to messages of inbox whose read status is false
		else if unreadOnly then
			set found to messages of inbox whose read status is false and (subject contains q or sender contains q)
		else
			set found to messages of inbox whose subject contains q or sender contains q
		end if
		set counted to 0
		repeat with m in found
			set counted to counted + 1
			if counted > 8 then exit repeat
			set preview to content of m
			if (count of preview) > 300 then set preview to text 1 thru 300 of preview
			set output to output & ((date received of m) as string) & tab & (sender of m) & tab & (subject of m) & tab & preview & (ASCII character 30)
		end repeat
	end tell
	return output
end run)script";

const std::string_view SendEmail::script = R"script(-- mail send
on run argv
	tell application "Mail"
		set outgoing to make new outgoing message with properties {subject:(item 2 of argv), content:(item 3 of argv), visible:false}
		tell outgoing
			make new to recipient at end of to recipients with properties {address:(item 1 of argv)}
		end tell
		send outgoing
	end tell
end run)script";

fm::GenerationSchema EmailsArguments::schema() {
  return fm::GenerationSchema(fm::Schema::object(
      "Arguments",
      {fm::Schema::property("search", "A sender's name or address, or a word in the subject, to find emails",
                            fm::Schema::string(), true),
       fm::Schema::property("unread", "True only if the user asked for unread emails", fm::Schema::boolean(), true)}));
}

EmailsArguments EmailsArguments::from(const fm::GeneratedContent& content) {
  return {content.optionalText("search"), content.optionalFlag("unread")};
}

fm::GenerationSchema SendEmailArguments::schema() {
  return fm::GenerationSchema(fm::Schema::object(
      "Arguments", {fm::Schema::property("to", "The recipient's email address", fm::Schema::string()),
                    fm::Schema::property("subject", "", fm::Schema::string()),
                    fm::Schema::property("body", "The email's text, written for the user to send", fm::Schema::string())}));
}

SendEmailArguments SendEmailArguments::from(const fm::GeneratedContent& content) {
  return {content.text("to"), content.text("subject"), content.text("body")};
}

std::string Emails::call(const EmailsArguments& arguments) {
  doing("Reading your mail…", "קורא את הדואר…");
  fetched = true;
  const std::string search = arguments.search.value_or("");
  const bool unread = arguments.unread.value_or(false);
  const std::string failed = say("Could not read the mail: ", "לא ניתן לקרוא את הדואר: ");
  Ran ran = osascript(script, {search, unread ? "1" : "0"});
  if (!ran.ok) return failed + ran.said;
  std::string heading;
  if (ran.said.empty() && unread) {
    ran = osascript(script, {search, "0"});
    if (!ran.ok) return failed + ran.said;
    heading = say("None unread. The newest:\n", "אין שלא נקראו. האחרונים:\n");
  }
  std::vector<std::string> blocks;
  for (const std::string& record : base::text::split(ran.said, "\x1e")) {
    if (!record.empty()) blocks.push_back(block(record));
  }
  if (blocks.empty()) {
    return say("No emails found. (Is the account in Apple Mail?)", "לא נמצאו מיילים. (האם החשבון מוגדר ב-Apple Mail?)");
  }
  return heading + base::text::join(blocks, "\n\n") + shownAsCards();
}

std::string SendEmail::call(const SendEmailArguments& arguments) {
  doing("Preparing the email…", "מכין את המייל…");
  std::string address = arguments.to;
  if (arguments.to.find('@') == std::string::npos) {
    // An address book that may not be read answers as if nobody had an address.
    std::vector<People::Contact> addressed;
    for (auto& contact : People::find(arguments.to).people) {
      if (!contact.emailAddresses.empty()) addressed.push_back(std::move(contact));
    }
    if (addressed.empty()) {
      return say("Not sent: no email address for " + arguments.to + ". Ask the user for it.",
                 "לא נשלח: אין כתובת מייל ל-" + arguments.to + ". שאל את המשתמש מה הכתובת.");
    }
    if (addressed.size() > 1) {
      std::vector<std::string> labels;
      for (const auto& contact : addressed) labels.push_back(People::named(contact) + ", " + People::emails(contact).front());
      return whichOne(say("Not sent: which one? Ask the user:\n", "לא נשלח: למי מהם? שאל את המשתמש:\n"), labels, addresseesListed);
    }
    address = People::emails(addressed.front()).front();
  }
  std::string details = say("To: ", "אל: ") + address + say("\nSubject: ", "\nנושא: ") + arguments.subject + "\n\n" +
                        arguments.body;
  if (!confirmed(say("Orvessa: send this email?", "לשלוח את המייל?"), details, say("Send", "שלח"))) {
    return say("Not sent: the user did not let it.", "לא נשלח: המשתמש לא אישר.");
  }
  Ran sent = osascript(script, {address, arguments.subject, arguments.body});
  if (!sent.ok) return say("Not sent: ", "לא נשלח: ") + sent.said;
  return say("Sent to " + address + ".", "נשלח אל " + address + ".");
}

}  // namespace vimbry::calendar
