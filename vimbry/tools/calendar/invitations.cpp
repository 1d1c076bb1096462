#include "vimbry/tools/calendar/invitations.h"

#include <algorithm>
#include <vector>

#include "base/files.h"
#include "base/text.h"
#include "platform/stores/calendar.h"
#include "platform/stores/event_kit.h"
#include "vimbry/conversation.h"
#include "vimbry/programs.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools/calendar/calendar_writes.h"
#include "vimbry/tools/calendar/create_event.h"

namespace vimbry::calendar {

namespace {

namespace fm = platform::fm;
namespace eventkit = platform::eventkit;

constexpr std::string_view noSuchEvent = "Not done: no such event, deleted already?";

// The lines of `to` that are not empty, as one text.
std::string addressesOf(std::string_view to) {
  std::vector<std::string> addresses;
  for (auto& line : base::text::split(to, "\n")) {
    if (!line.empty()) addresses.push_back(std::move(line));
  }
  return base::text::join(addresses, ", ");
}

class DeleteEventTool final : public ToolOf<DeleteEvent::Arguments> {
 public:
  std::string name() const override { return "deleteEvent"; }
  std::string description() const override { return "Delete an event Orvessa added, by its id"; }
  using ToolOf<DeleteEvent::Arguments>::call;
  std::string call(const DeleteEvent::Arguments& arguments) override { return DeleteEvent::call(arguments); }
};

class SendInviteTool final : public ToolOf<SendInvite::Arguments> {
 public:
  std::string name() const override { return "sendInvite"; }
  std::string description() const override { return "Mail an invitation and add the meeting to the calendar"; }
  using ToolOf<SendInvite::Arguments>::call;
  std::string call(const SendInvite::Arguments& arguments) override { return SendInvite::call(arguments); }
};

}  // namespace

fm::GenerationSchema DeleteEvent::Arguments::schema() {
  return fm::GenerationSchema(fm::Schema::object("Arguments", {fm::Schema::property("id", "", fm::Schema::string())}));
}

DeleteEvent::Arguments DeleteEvent::Arguments::from(const fm::GeneratedContent& content) { return {content.text("id")}; }

std::string DeleteEvent::call(const Arguments& arguments) {
  eventkit::EventStore store;
  if (!calendarAllowed(store)) return std::string(noSuchEvent);
  const auto event = store.eventWithIdentifier(arguments.id);
  if (!event) return std::string(noSuchEvent);
  try {
    store.removeEvent(*event);
  } catch (const std::exception& e) {
    return std::string("Not done: ") + e.what();
  }
  return "Deleted \"" + event->title + "\" from the calendar.";
}

fm::GenerationSchema SendInvite::Arguments::schema() {
  return fm::GenerationSchema(fm::Schema::object(
      "Arguments", {fm::Schema::property("to", "Their addresses, one per line", fm::Schema::string()),
                    fm::Schema::property("subject", "", fm::Schema::string()),
                    fm::Schema::property("body", "", fm::Schema::string()),
                    fm::Schema::property("ics", "", fm::Schema::string()),
                    fm::Schema::property("title", "", fm::Schema::string()),
                    fm::Schema::property("start", "", fm::Schema::number()),
                    fm::Schema::property("minutes", "", fm::Schema::integer()),
                    fm::Schema::property("location", "", fm::Schema::string())}));
}

SendInvite::Arguments SendInvite::Arguments::from(const fm::GeneratedContent& content) {
  return {content.text("to"),    content.text("subject"),  content.text("body"),    content.text("ics"),
          content.text("title"), content.number("start"), content.integer("minutes"), content.text("location")};
}

std::filesystem::path SendInvite::file() { return base::files::home() / "Kelbrin Files" / "Invitations" / "invite.ics"; }

std::string SendInvite::call(const Arguments& arguments) {
  const std::string addresses = addressesOf(arguments.to);
  if (!storableMoment(arguments.start)) return "Not sent: the calendar cannot hold that date.";
  const auto end = meetingEnd(arguments.start, std::max(arguments.minutes, fewestMinutes));
  if (!end) return "Not sent: " + std::to_string(arguments.minutes) + " minutes is longer than a calendar can hold.";
  const platform::Calendar calendar = platform::Calendar::current();
  const std::string shownTime =
      meetingMoment(calendar, calendar.locale()).string(arguments.start) + ", " + std::to_string(arguments.minutes) + " min";

  std::string details = arguments.title + "\n" + shownTime;
  if (!arguments.location.empty()) details += "\n" + arguments.location;
  details += "\n" + say("To", "אל") + ": " + addresses + "\n\n" + arguments.body;
  if (!confirmed(say("Orvessa: send this invitation?", "לשלוח את ההזמנה?"), details, say("Send", "שלח"))) {
    return "Not sent: the user did not let it.";
  }

  const Ran sender = osascript(me);
  if (!sender.ok) return "Not sent: " + sender.said;
  const std::filesystem::path invitation = file();
  // A folder or file that cannot be made is raised: the caller reports it as a failure.
  base::files::make_dirs(invitation.parent_path());
  base::files::write_atomic(invitation, base::text::replace_all(arguments.ics, "{ORGANIZER}", base::text::strip(sender.said)));

  const Ran mailed = osascript(script, {arguments.to, arguments.subject, arguments.body, invitation.string()});
  if (!mailed.ok) return "Not sent: " + mailed.said;

  eventkit::EventStore store;
  if (!calendarAllowed(store)) return "Sent, but not added to the calendar.";
  eventkit::Event event = store.newEvent();
  event.title = arguments.title;
  event.startDate = arguments.start;
  event.endDate = *end;
  if (!arguments.location.empty()) event.location = arguments.location;
  event.notes = "Invited: " + addresses;
  try {
    store.saveEvent(event);
  } catch (const std::exception& e) {
    return std::string("Sent, but not added: ") + e.what();
  }
  return "Sent to " + addresses + " and added to the calendar, " + shownTime + "." + eventIdLine(event.eventIdentifier);
}

// The first line of each names the script for the simulated Mac's osascript.
const std::string_view SendInvite::me = R"script(-- mail sender
tell application "Mail"
	set draft to make new outgoing message with properties {visible:false}
	set sentFrom to sender of draft
	delete draft
end tell
if sentFrom contains "<" then set sentFrom to text ((offset of "<" in sentFrom) + 1) thru -2 of sentFrom
return sentFrom)script";

const std::string_view SendInvite::script = R"script(-- mail invite
on run argv
	tell application "Mail"
		set outgoing to make new outgoing message with properties {subject:(item 2 of argv), content:(item 3 of argv), visible:false}
		tell outgoing
			repeat with invitee in paragraphs of (item 1 of argv)
				if (contents of invitee) is not "" then make new to recipient at end of to recipients with properties {address:(contents of invitee)}
			end repeat
			tell content to make new attachment with properties {file name:(POSIX file (item 4 of argv))} at after last paragraph
		end tell
		delay 1
		send outgoing
	end tell
end run)script";

std::shared_ptr<Tool> makeDeleteEvent() { return std::make_shared<DeleteEventTool>(); }
std::shared_ptr<Tool> makeSendInvite() { return std::make_shared<SendInviteTool>(); }

}  // namespace vimbry::calendar
