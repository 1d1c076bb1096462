// deleteEvent and sendInvite as the main program runs them: English results whose openings it
// reads, the invitation file, the mail script's arguments and the event added after the mail.
#include "vimbry/tools/calendar/invitations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/files.h"
#include "platform/stores/ics_files.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools/calendar/test_calendar_changes.h"

namespace vimbry::calendar {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

constexpr const char* noSuchEvent = "Not done: no such event, deleted already?";

// Monday 2 March 2026, 10:00 in New York.
class InvitationTest : public CalendarChangeTest {
 protected:
  void SetUp() override {
    CalendarChangeTest::SetUp();
    now(at(2026, 3, 2, 10));
    events({});
  }

  // Mail sends from `sender`; the invitation mail goes out, or fails as `sending` says.
  void mailSendsFrom(const std::string& sender, testing::ProgramAnswer sending = {}) {
    sending.argvContains = "-- mail invite";
    fakes().add("/usr/bin/osascript", {{.argvContains = "-- mail sender", .out = sender + "\n"}, sending});
  }
  // The arguments of each script run after the script itself.
  std::vector<std::vector<std::string>> scriptArguments() {
    std::vector<std::vector<std::string>> all;
    for (const auto& run : fakes().runs()) all.emplace_back(run.argv.begin() + 2, run.argv.end());
    return all;
  }

  SendInvite::Arguments invitation(std::string to = "dana@example.com", long long minutes = 30,
                                   std::string location = "Room 2") const {
    return {std::move(to),
            "Planning",
            "See you there.",
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orvessa//EN\r\nBEGIN:VEVENT\r\nUID:inv-1\r\n"
            "DTSTART:20260303T140000Z\r\nSUMMARY:Planning\r\nORGANIZER:mailto:{ORGANIZER}\r\n"
            "X-REPLY-TO:{ORGANIZER}\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
            "Planning",
            at(2026, 3, 3, 9),
            minutes,
            std::move(location)};
  }
  static ToolRun send(const SendInvite::Arguments& arguments, std::optional<std::string> answer = "yes") {
    return running([&] { return told([&] { return SendInvite::call(arguments); }); }, std::move(answer));
  }
  static std::string removed(const std::string& id) { return DeleteEvent::call({id}); }
  static std::string idIn(const std::string& result) {
    auto at = result.rfind("\nEvent id: ");
    return at == std::string::npos ? "" : result.substr(at + 11);
  }
};

TEST_F(InvitationTest, TheInviteesOfEveryLineAreMailedShownAndNoted) {
  mailSendsFrom("Me Myself <me@example.com>");
  ToolRun run = send(invitation("dana@example.com\navi@example.com\n"));
  const std::string id = idIn(run.result);
  EXPECT_EQ(run.result, "Sent to dana@example.com, avi@example.com and added to the calendar, Tuesday, Mar 3, 09:00, 30 "
                        "min.\nEvent id: " + id);
  EXPECT_THAT(run.questions(), ElementsAre(base::Json{
                                   {"title", "Orvessa: send this invitation?"},
                                   {"details", "Planning\nTuesday, Mar 3, 09:00, 30 min\nRoom 2\nTo: dana@example.com, "
                                               "avi@example.com\n\nSee you there."},
                                   {"button", "Send"}}));
  auto scripts = scriptArguments();
  ASSERT_THAT(scripts, SizeIs(2));
  EXPECT_THAT(scripts[0], IsEmpty());
  EXPECT_THAT(scripts[1], ElementsAre("dana@example.com\navi@example.com\n", "Planning", "See you there.",
                                      SendInvite::file().string()));
  EXPECT_EQ(fakes().runs()[1].argv[1], SendInvite::script);

  auto saved = platform::eventkit::EventStore().eventWithIdentifier(id);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->notes, "Invited: dana@example.com, avi@example.com");
  EXPECT_EQ(saved->location, "Room 2");
  EXPECT_EQ(saved->startDate, at(2026, 3, 3, 9));
  EXPECT_EQ(saved->endDate, at(2026, 3, 3, 9, 30));
  EXPECT_THAT(saved->attendees, IsEmpty());
}

TEST_F(InvitationTest, TheFileHoldsTheSendersAddressInEveryPlaceholderAndGoesWithTheMail) {
  // The simulated Mac's own Mail: its account's sender as Mail writes it.
  for (const std::string& sender : {"Me Myself <me@example.com>", "me@example.com"}) {
    SCOPED_TRACE(sender);
    write("mail.json", base::dump(base::Json{{"sender", sender}}));
    EXPECT_THAT(send(invitation("dana@example.com\n\navi@example.com")).result,
                StartsWith("Sent to dana@example.com, avi@example.com and added"));
    const std::string text = base::files::read(SendInvite::file()).value_or("");
    EXPECT_EQ(text.find("{ORGANIZER}"), std::string::npos);
    platform::ics::Component calendar(icalparser_parse_string(text.c_str()));
    ASSERT_TRUE(calendar);
    icalcomponent* event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
    ASSERT_NE(event, nullptr);
    EXPECT_STREQ(icalproperty_get_organizer(icalcomponent_get_first_property(event, ICAL_ORGANIZER_PROPERTY)),
                 "mailto:me@example.com");
    EXPECT_NE(text.find("X-REPLY-TO:me@example.com\r\n"), std::string::npos);

    auto mailed = base::text::split(base::text::strip(read("mail_sent.jsonl")), "\n");
    base::Json last = base::parse_json(mailed.back());
    EXPECT_EQ(last["recipients"], base::Json({"dana@example.com", "avi@example.com"}));
    EXPECT_EQ(last["attachment"], (base::Json{{"name", "invite.ics"}, {"text", text}}));
  }
}

TEST_F(InvitationTest, AShortMeetingLastsFiveMinutesWhileTheTextSaysWhatWasAsked) {
  mailSendsFrom("me@example.com");
  ToolRun run = send(invitation("dana@example.com", 3, ""));
  EXPECT_THAT(run.result, StartsWith("Sent to dana@example.com and added to the calendar, Tuesday, Mar 3, 09:00, 3 min."));
  EXPECT_EQ(run.questions()[0]["details"], "Planning\nTuesday, Mar 3, 09:00, 3 min\nTo: dana@example.com\n\nSee you there.");
  auto saved = platform::eventkit::EventStore().eventWithIdentifier(idIn(run.result));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->endDate - saved->startDate, 5 * 60);
  EXPECT_FALSE(saved->location);

  ToolRun tooLong = send(invitation("dana@example.com", 300'000'000'000'000'000LL));
  EXPECT_EQ(tooLong.result, "Not sent: 300000000000000000 minutes is longer than a calendar can hold.");
  EXPECT_THAT(tooLong.questions(), IsEmpty());
}

// Nothing is mailed or saved for a meeting a calendar cannot store: its end past the year 3000,
// or its start outside the years a calendar holds.
TEST_F(InvitationTest, AMeetingOutsideTheCalendarsYearsIsNotSent) {
  mailSendsFrom("me@example.com");
  ToolRun tooLong = send(invitation("dana@example.com", 100'000'000'000LL));
  EXPECT_EQ(tooLong.result, "Not sent: 100000000000 minutes is longer than a calendar can hold.");
  EXPECT_THAT(tooLong.questions(), IsEmpty());

  for (double start : {1e300, -1e300, 32535216000.0, -62135596801.0}) {
    SendInvite::Arguments arguments = invitation();
    arguments.start = start;
    ToolRun run = send(arguments);
    EXPECT_EQ(run.result, "Not sent: the calendar cannot hold that date.") << start;
    EXPECT_THAT(run.questions(), IsEmpty());
  }
  EXPECT_THAT(fakes().runs(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(SendInvite::file()));
}

TEST_F(InvitationTest, ARefusalWritesAndRunsNothing) {
  mailSendsFrom("me@example.com");
  inHebrew = true;
  ToolRun run = send(invitation("dana@example.com\navi@example.com"), "no");
  EXPECT_EQ(run.result, "Not sent: the user did not let it.");
  EXPECT_EQ(run.questions()[0], (base::Json{{"title", "לשלוח את ההזמנה?"},
                                            {"details", "Planning\nTuesday, Mar 3, 09:00, 30 min\nRoom 2\nאל: "
                                                        "dana@example.com, avi@example.com\n\nSee you there."},
                                            {"button", "שלח"}}));
  EXPECT_THAT(fakes().runs(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(SendInvite::file().parent_path()));
  EXPECT_THAT(stored(), IsEmpty());
}

TEST_F(InvitationTest, WhatMailOrTheCalendarRefusesIsSaidAfterWhatWasSent) {
  mailSendsFrom("me@example.com", {.err = "0:30: execution error: Not authorized to send Apple events to Mail. (-1743)",
                                   .status = 1});
  EXPECT_EQ(send(invitation()).result,
            "Not sent: Orvessa may not control Mail: System Settings, Privacy & Security, Automation");
  EXPECT_THAT(stored(), IsEmpty());

  fakes().add("/usr/bin/osascript", {{.err = "Mail got an error: no account.", .status = 1}});
  EXPECT_EQ(send(invitation()).result, "Not sent: Mail got an error: no account.");

  mailSendsFrom("me@example.com");
  allow("denied");
  EXPECT_EQ(send(invitation()).result, "Sent, but not added to the calendar.");
  allow("fullAccess");
  write("eventkit.json", R"({"me": ["me@example.com"]})");
  EXPECT_EQ(send(invitation()).result, "Sent, but not added: No calendar has been set.");
  EXPECT_THAT(stored(), IsEmpty());
}

TEST_F(InvitationTest, AFolderThatCannotBeMadeFailsTheRunAfterNothingWasMailed) {
  mailSendsFrom("me@example.com");
  // A file stands where the folder goes.
  base::files::write_atomic(root / "Kelbrin Files", "not a folder");
  ToolRun run = send(invitation());
  EXPECT_THAT(run.result, StartsWith("Failed: cannot make folder " + (root / "Kelbrin Files").string()));
  EXPECT_THAT(scriptArguments(), SizeIs(1)) << "the sender was read, nothing was mailed";
  EXPECT_THAT(stored(), IsEmpty());
}

TEST_F(InvitationTest, AnEventIsDeletedByItsIdOnceAndOneOccurrenceOfASeries) {
  events({{"Standup", at(2026, 3, 2, 9), at(2026, 3, 2, 9, 15), {"RRULE:FREQ=DAILY;COUNT=3"}},
          {"Lunch", at(2026, 3, 2, 12), at(2026, 3, 2, 13)}});
  EXPECT_EQ(removed("event-2"), "Deleted \"Lunch\" from the calendar.");
  EXPECT_EQ(removed("event-2"), noSuchEvent);
  EXPECT_EQ(removed("no-such-id"), noSuchEvent);
  EXPECT_EQ(removed(""), noSuchEvent);

  EXPECT_EQ(removed("event-1"), "Deleted \"Standup\" from the calendar.");
  std::vector<double> left;
  for (const auto& event : stored()) left.push_back(event.startDate);
  EXPECT_THAT(left, ElementsAre(at(2026, 3, 3, 9), at(2026, 3, 4, 9)));

  allow("denied");
  EXPECT_EQ(removed("event-1"), noSuchEvent);
}

}  // namespace
}  // namespace vimbry::calendar
