#pragma once
// The scripts the `osascript` stand-in understands. The program only ever runs fixed scripts,
// each starting with a comment line that names it ("-- administrator shell"); the stand-in
// finds the script's handler by that name and leaves the rest of the text to it.
//
// A handler prints what osascript would and gives its exit status. To script one more
// application, add a file of handlers beside this one and its names to the table in main.cpp.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace osascript {

struct Script {
  std::string name;               // the first line's comment
  std::string body;               // the lines after it
  std::string text;               // the whole script, as given
  std::vector<std::string> args;  // what follows the script on the command line (`on run argv`)
};

// Reports a script error the way osascript does, on stderr, and gives its status (1).
int execution_error(const Script& script, const std::string& message, int number);

// Prints a script's JSON result, as the system's JSON writer gives it, and gives status 0.
int print_result(const base::Json& result);

// Mail's data, sim_dir()/mail.json (see mail.cpp), read and written back whole; the list kept
// under a key of it, made empty when it is missing.
base::Json read_mail();
void save_mail(const base::Json& state);
base::Json& list_in(base::Json& state, const char* key);

// A date as AppleScript writes it as text: "Tuesday, 03 March 2026 at 14:05:00".
std::string date_text(double epoch);

// AppleScript's `contains`, which ignores case unless told to consider it.
bool contains(const std::string& text, const std::string& searched);

// "-- administrator shell": `do shell script "<command>" with administrator privileges`. The
// simulated Mac's password prompt answers as sim_dir()/osascript.json says:
// {"administrator": "allow"} (the default) runs the command, "cancel" is the user cancelling.
int administrator_shell(const Script& script);

// "-- calendar answer": the meeting on the day of arguments 3 to 5 whose title starts with
// argument 1 and that starts at argument 2 ("HH:mm") gets the user's answer, the My Status
// item of argument 6; prints "ok", else the line the script prints (see calendar_answer.cpp).
int calendar_answer(const Script& script);

// "-- notes search": the first 10 notes whose name or text holds the one argument (every note
// when it is empty), each "<name>\t<date>\t<text>" and the character 30; a locked note's text
// is "(locked)", any other is cut at 1500 characters. The notes are sim_dir()/notes.json's.
int notes_search(const Script& script);

// An Automation refusal for the application, reported as osascript does (-1743), when the
// simulated Mac's privacy database records it as denied; else 0.
int refused_automation(const Script& script, std::string_view bundle_id, const std::string& application);

// "-- mail read": the first 8 messages of the inbox (two arguments: a search in the subject or
// sender, "1" for unread only), each "<date>\t<sender>\t<subject>\t<first 300 characters>" and
// the character 30. "-- mail send": the address, subject and content, sent. Mail's data is
// sim_dir()/mail.json's (see mail.cpp).
int mail_read(const Script& script);
int mail_send(const Script& script);

// "-- mail sender": the address the account sends from (sim_dir()/mail.json's "sender", the
// address inside its angle brackets when it has them). "-- mail invite": the addresses one a
// line, subject, content and the path of the invitation attached, sent (see mail_invitations.cpp).
int mail_sender(const Script& script);
int mail_invite(const Script& script);

// "-- messages read": every chat ("chat\t<id>\t<group name>") and participant
// ("person\t<id>\t<name>\t<handle>"), each ended by the character 30. "-- messages send": the
// kind ("chat" or "person"), id, text and picture path, sent. Messages' data is
// sim_dir()/messages.json's (see messages.cpp).
int messages_read(const Script& script);
int messages_send(const Script& script);

// A script without a name that shows a notification, its text the first argument (a timer's
// shell's); shown, it is appended to sim_dir()/notifications.jsonl as {"title", "text", "sound"}.
bool shows_notification(const Script& script);
int display_notification(const Script& script);

// The declared operations' scripts on Mail (see mail_drafts.cpp): "-- mail accounts", "-- mail
// draft", "-- mail attachments" and "-- mail attachment save".
int mail_accounts(const Script& script);
int mail_draft(const Script& script);
int mail_attachments(const Script& script);
int mail_attachment_save(const Script& script);

// ... and on Notes (see notes_folders.cpp): "-- notes folders" and "-- notes create".
int notes_folders(const Script& script);
int notes_create(const Script& script);

// "-- notes recent": every note changed in the last N seconds (the one argument) that no
// password protects, each "<id>\t<seconds since its change>\t<name>\t<text>" and the
// character 30.
int notes_recent(const Script& script);

// "-- mail inbox": the inbox's messages, newest first (arguments: how many, and "1" for the
// unread ones only), each "<id>\t<date received>\t<sender>\t<subject>\t<first 200 characters
// of the content>" and the character 30. "-- mail action <read|unread|flag|trash|archive>":
// the action done to the inbox message of each id given; prints how many were done (see
// mail_inbox.cpp).
int mail_inbox(const Script& script);
int mail_action(const Script& script);

// A script named in sim_dir()/osascript.json's "delay" ({"mail draft": 3}) waits that many
// seconds first, as a busy application makes it; one named in its "error" ({"mail inbox":
// {"message": "Mail got an error: ...", "number": -1712}}) fails with that error.
void wait_as_scripted(const Script& script);
std::optional<int> fail_as_scripted(const Script& script);

// The scripts that tell Google Chrome ("chrome ...") or Safari ("safari ..."): pages opened,
// read and acted on in their tabs (see browsers.cpp).
int browser_script(const Script& script);

}  // namespace osascript
