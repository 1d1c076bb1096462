// The fixed AppleScripts of the declared native operations. Each begins with a comment line
// naming it, takes the user's data only as `argv`, and prints one JSON object built by
// jsonResult from a list of keys and a parallel list of values, serialised by the system's
// JSON writer as UTF-8 text.
#include "memory/native_actions.h"

namespace memory::native_actions {
namespace {

const std::string PRELUDE = R"(use AppleScript version "2.4"
use framework "Foundation"
use scripting additions
)";

const std::string JSON_RESULT = R"(
on jsonResult(keyList, valueList)
	set resultObject to current application's NSMutableDictionary's dictionary()
	repeat with i from 1 to count of keyList
		set theValue to item i of valueList
		if theValue is missing value then set theValue to current application's NSNull's |null|()
		resultObject's setObject:theValue forKey:(item i of keyList)
	end repeat
	set {jsonData, jsonError} to current application's NSJSONSerialization's dataWithJSONObject:resultObject options:0 |error|:(reference)
	if jsonData is missing value then error (jsonError's localizedDescription() as text)
	return (current application's NSString's alloc()'s initWithData:jsonData encoding:(current application's NSUTF8StringEncoding)) as text
end jsonResult
)";

const std::string NORMALIZED_TEXT = R"(
on normalizedText(theText)
	set savedDelimiters to AppleScript's text item delimiters
	set AppleScript's text item delimiters to (return & linefeed)
	set thePieces to text items of theText
	set AppleScript's text item delimiters to linefeed
	set theText to thePieces as text
	set AppleScript's text item delimiters to return
	set thePieces to text items of theText
	set AppleScript's text item delimiters to linefeed
	set theText to thePieces as text
	set AppleScript's text item delimiters to savedDelimiters
	return theText
end normalizedText
)";

const std::string MESSAGE_BY_ID = R"(
on messageByID(messageID)
	tell application "Mail"
		repeat with aMailbox in {inbox, sent mailbox, drafts mailbox}
			set found to (every message of aMailbox whose id is messageID)
			if (count of found) is 1 then return item 1 of found
		end repeat
	end tell
	error "No such message in Inbox, Sent or Drafts. Use an observed message ID from those mailboxes."
end messageByID
)";

}  // namespace

const std::string MAIL_ACCOUNTS = "-- mail accounts\n" + PRELUDE + JSON_RESULT + R"(
on run argv
	set accountNames to {}
	set accountAddresses to {}
	tell application "Mail"
		repeat with anAccount in (every account whose enabled is true)
			repeat with anAddress in (email addresses of anAccount)
				set end of accountNames to (name of anAccount)
				set end of accountAddresses to (contents of anAddress)
			end repeat
		end repeat
	end tell
	return my jsonResult({"names", "addresses"}, {accountNames, accountAddresses})
end run
)";

// argv: recipient, subject, body, sender address, readback folder, then the staged files.
const std::string CREATE_DRAFT = "-- mail draft\n" + PRELUDE + JSON_RESULT + NORMALIZED_TEXT + R"(
on run argv
	set recipientAddress to item 1 of argv
	set draftSubject to item 2 of argv
	set draftBody to item 3 of argv
	set senderAddress to item 4 of argv
	set readbackFolder to item 5 of argv
	set attachmentPaths to {}
	if (count of argv) > 5 then set attachmentPaths to items 6 thru -1 of argv
	set wantedBody to my normalizedText(draftBody)
	tell application "Mail"
		set knownIDs to id of every message of drafts mailbox
		set newMessage to make new outgoing message with properties {visible:false, subject:draftSubject, content:draftBody, sender:senderAddress}
		tell newMessage
			make new to recipient at end of to recipients with properties {address:recipientAddress}
			repeat with attachmentPath in attachmentPaths
				tell content to make new attachment with properties {file name:(POSIX file (contents of attachmentPath))} at after the last paragraph
			end repeat
		end tell
		save newMessage
		set composeID to id of newMessage
		repeat 20 times
			repeat with candidate in (every message of drafts mailbox whose subject is draftSubject)
				if knownIDs does not contain (id of candidate) then
					set toAddresses to address of every to recipient of candidate
					considering case
						set bodyFound to (my normalizedText(content of candidate)) contains wantedBody
					end considering
					if toAddresses is {recipientAddress} and bodyFound then
						set savedPaths to {}
						set savedNames to {}
						set attachmentIndex to 0
						repeat with anAttachment in (every mail attachment of candidate)
							set attachmentIndex to attachmentIndex + 1
							set savedPath to readbackFolder & "/" & attachmentIndex
							save anAttachment in (POSIX file savedPath)
							set end of savedPaths to savedPath
							set end of savedNames to (name of anAttachment)
						end repeat
						return my jsonResult({"id", "compose_id", "subject", "body", "to", "sender", "attachments", "saved_paths", "saved"}, {id of candidate, composeID, subject of candidate, content of candidate, toAddresses, sender of candidate, savedNames, savedPaths, true})
					end if
				end if
			end repeat
			delay 0.25
		end repeat
	end tell
	return my jsonResult({"compose_id", "saved"}, {composeID, false})
end run
)";

const std::string NOTES_FOLDERS = "-- notes folders\n" + PRELUDE + JSON_RESULT + R"(
on run argv
	set folderIDs to {}
	set folderNames to {}
	tell application "Notes"
		repeat with anAccount in every account
			repeat with aFolder in every folder of anAccount
				set end of folderIDs to (id of aFolder)
				set end of folderNames to ((name of anAccount) & " / " & (name of aFolder))
			end repeat
		end repeat
	end tell
	return my jsonResult({"ids", "names"}, {folderIDs, folderNames})
end run
)";

// argv: folder id, the note's HTML.
const std::string CREATE_NOTE = "-- notes create\n" + PRELUDE + JSON_RESULT + R"(
on run argv
	set folderID to item 1 of argv
	set noteHTML to item 2 of argv
	tell application "Notes"
		set matches to {}
		repeat with anAccount in every account
			repeat with aFolder in (every folder of anAccount whose id is folderID)
				set end of matches to (contents of aFolder)
			end repeat
		end repeat
		if (count of matches) is not 1 then error "The selected Notes folder is missing or ambiguous."
		set newNote to make new note at (item 1 of matches) with properties {body:noteHTML}
		return my jsonResult({"id", "name", "text", "folder"}, {id of newNote, name of newNote, plaintext of newNote, id of (container of newNote)})
	end tell
end run
)";

// argv: message id.
const std::string MAIL_ATTACHMENTS = "-- mail attachments\n" + PRELUDE + JSON_RESULT + MESSAGE_BY_ID + R"(
on run argv
	set theMessage to my messageByID((item 1 of argv) as integer)
	set attachmentIDs to {}
	set attachmentNames to {}
	set attachmentSizes to {}
	tell application "Mail"
		repeat with anAttachment in (every mail attachment of theMessage)
			set end of attachmentIDs to ((id of anAttachment) as text)
			set end of attachmentNames to (name of anAttachment)
			set end of attachmentSizes to (file size of anAttachment)
		end repeat
		return my jsonResult({"message_id", "subject", "ids", "names", "sizes"}, {id of theMessage, subject of theMessage, attachmentIDs, attachmentNames, attachmentSizes})
	end tell
end run
)";

// argv: message id, attachment id, the path to save it at.
const std::string SAVE_ATTACHMENT = "-- mail attachment save\n" + PRELUDE + JSON_RESULT + MESSAGE_BY_ID + R"(
on run argv
	set theMessage to my messageByID((item 1 of argv) as integer)
	set attachmentID to item 2 of argv
	set targetPath to item 3 of argv
	tell application "Mail"
		set matches to {}
		repeat with anAttachment in (every mail attachment of theMessage)
			if ((id of anAttachment) as text) is attachmentID then set end of matches to (contents of anAttachment)
		end repeat
		if (count of matches) is not 1 then error "The selected attachment is missing or ambiguous."
		set theAttachment to item 1 of matches
		save theAttachment in (POSIX file targetPath)
		return my jsonResult({"id", "name"}, {((id of theAttachment) as text), name of theAttachment})
	end tell
end run
)";

}  // namespace memory::native_actions
