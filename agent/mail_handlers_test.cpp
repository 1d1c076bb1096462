#include "agent/mail_handlers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "agent/chat_tools_fixture.h"
#include "agent/disk_access.h"
#include "core/settings.h"

namespace agent {
namespace {

using base::Json;
using core::Op;

class MailTools : public ChatTools {
 protected:
  // The inbox the fake back end holds: mail i has the id "m{i}".
  void inbox_of(int mails) {
    fake->script<std::vector<core::MailItem>(const int&, const bool&)>(
        Op::inbox, [mails](const int& count, const bool&) {
          std::vector<core::MailItem> inbox;
          for (int i = 1; i <= std::min(mails, count); ++i) {
            const std::string n = std::to_string(i);
            inbox.push_back({"m" + n, "Mon 15 Jun", "Sender " + n, "Subject " + n, "First words " + n});
          }
          return inbox;
        });
  }
};

TEST_F(MailTools, TriageNumbersTheInboxAndReadsAtMostSixty) {
  inbox_of(100);
  const std::string listed = call("triageInbox", {{"count", 3}, {"unread", "Yes please"}});
  EXPECT_EQ(listed,
            "[1] Mon 15 Jun · Sender 1 · Subject 1\nFirst words 1\n"
            "[2] Mon 15 Jun · Sender 2 · Subject 2\nFirst words 2\n"
            "[3] Mon 15 Jun · Sender 3 · Subject 3\nFirst words 3");
  EXPECT_EQ(said, std::vector<std::string>{"Reading your inbox…"});
  call("triageInbox", {{"count", 500}});
  call("triageInbox");
  const std::vector<Json> reads = fake->calls_of("inbox");
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_EQ(reads[0], Json::array({3, true}));
  EXPECT_EQ(reads[1], Json::array({60, false}));
  EXPECT_EQ(reads[2], Json::array({30, false}));
}

TEST_F(MailTools, AnEmptyOrUnreadableInboxIsSaidSo) {
  EXPECT_EQ(call("triageInbox"), "The inbox is empty.");
  fake->script<std::vector<core::MailItem>(const int&, const bool&)>(
      Op::inbox, [](const int&, const bool&) -> std::vector<core::MailItem> {
        throw std::runtime_error("Mail got an error: Not authorized to send Apple events to Mail.");
      });
  EXPECT_EQ(call("triageInbox"), "Could not read the mail: Mail got an error: Not authorized to send Apple events to Mail.");
}

TEST_F(MailTools, ManagingNeedsThisTurnsTriageAndKnownNumbers) {
  inbox_of(5);
  const std::string not_done = "Not done: an action of archive, read, unread, flag or trash, and numbers from triageInbox.";
  answering({true, true, true});
  EXPECT_EQ(call("manageEmails", {{"action", "archive"}, {"numbers", "1, 2"}}), not_done) << "no triage in this turn";
  call("triageInbox", {{"count", 5}});
  EXPECT_EQ(call("manageEmails", {{"action", "delete"}, {"numbers", "1"}}), not_done);
  EXPECT_EQ(call("manageEmails", {{"action", "archive"}, {"numbers", "7, 9"}}), not_done);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(fake->count("manage_mail"), 0);

  said.clear();
  EXPECT_EQ(call("manageEmails", {{"action", " Archive "}, {"numbers", "2 and 9"}}), "Done to 1 of 1.");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Archive 1 emails?");
  EXPECT_EQ(asked[0].details, "[2]");
  EXPECT_EQ(asked[0].button, "Archive");
  EXPECT_EQ(fake->calls_of("manage_mail").back(), Json::parse(R"(["archive", ["m2"]])"));
  EXPECT_EQ(said, std::vector<std::string>{"Sorting your mail…"});

  EXPECT_EQ(call("manageEmails", {{"action", "flag"}, {"numbers", "3,3,05"}}), "Done to 3 of 3.");
  EXPECT_EQ(asked.back().details, "[3]\n[3]\n[5]");
  EXPECT_EQ(fake->calls_of("manage_mail").back(), Json::parse(R"(["flag", ["m3", "m3", "m5"]])"));
}

TEST_F(MailTools, ManagingIsAskedInTheUsersLanguageAndRefusedOrFailedAsText) {
  inbox_of(5);
  call("triageInbox");
  turn->hebrew = true;
  answering({false});
  EXPECT_EQ(call("manageEmails", {{"action", "trash"}, {"numbers", "1,2"}}), "The user didn't allow it.");
  EXPECT_EQ(asked[0].title, "לבצע trash ל-2 מיילים?");
  EXPECT_EQ(asked[0].button, "אישור");
  EXPECT_EQ(fake->count("manage_mail"), 0);

  turn->confirm = nullptr;
  EXPECT_EQ(call("manageEmails", {{"action", "trash"}, {"numbers", "1"}}), "The user didn't allow it.");

  answering({true});
  fake->script<int(const std::string&, const core::Texts&)>(
      Op::manage_mail, [](const std::string&, const core::Texts&) -> int { throw std::runtime_error("Mail quit"); });
  EXPECT_EQ(call("manageEmails", {{"action", "read"}, {"numbers", "1"}}), "Failed: Mail quit");
  EXPECT_EQ(said.back(), "מסדר את הדואר…");
}

TEST_F(MailTools, ANewTurnHasNoInboxNumbers) {
  inbox_of(5);
  call("triageInbox");
  turn = std::make_shared<TurnContext>();
  answering({true});
  EXPECT_THAT(call("manageEmails", {{"action", "read"}, {"numbers", "1"}}), ::testing::StartsWith("Not done: "));
}

TEST_F(MailTools, CallsAreReadForTheDaysAskedAndWithoutAccessTheUserIsOffered) {
  fake->answer(Op::recent_calls, std::optional<core::Texts>(core::Texts{"Mon 15 Jun 10:00 · missed · Dana · 0:00 · Phone",
                                                                        "Sun 14 Jun 09:00 · outgoing · Ron · 3:05 · FaceTime"}));
  EXPECT_EQ(call("recentCalls", {{"days", 365}}),
            "Mon 15 Jun 10:00 · missed · Dana · 0:00 · Phone\nSun 14 Jun 09:00 · outgoing · Ron · 3:05 · FaceTime");
  call("recentCalls");
  EXPECT_EQ(fake->calls_of("recent_calls")[0], Json::array({90, 40}));
  EXPECT_EQ(fake->calls_of("recent_calls")[1], Json::array({7, 40}));
  EXPECT_EQ(said.front(), "Reading your calls…");

  fake->answer(Op::recent_calls, std::optional<core::Texts>(core::Texts{}));
  EXPECT_EQ(call("recentCalls"), "No calls in those days.");

  fake->answer(Op::recent_calls, std::optional<core::Texts>());
  answering({true});
  EXPECT_EQ(call("recentCalls"),
            "Not read: Full Disk Access is off, which calls need. The user was offered to turn it on in System "
            "Settings; tell them to ask again once it is");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].details,
            "Reading your calls needs it. System Settings opens on Full Disk Access: turn Orvessa on there.");
  EXPECT_EQ(fake->calls_of("enable_permission"), std::vector<Json>{Json::array({"Full Disk Access", ""})});
}

class DiskAccess : public ChatTools {};

TEST_F(DiskAccess, TheOfferComesAtMostOnceADayAndNeverWhileAccessIsOn) {
  answering({false, true, true});
  EXPECT_FALSE(ask_disk_access(turn->confirm, "Reading your calls"));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Turn on Full Disk Access?");
  EXPECT_EQ(asked[0].button, "Open System Settings");
  EXPECT_EQ(core::load_config()["disk_asked"], NOW);
  EXPECT_EQ(fake->count("enable_permission"), 0) << "declined";

  clock_->advance(DAY);
  EXPECT_FALSE(ask_disk_access(turn->confirm, "Reading your calls"));
  EXPECT_EQ(asked.size(), 1u) << "a day is not more than a day";
  clock_->advance(1);
  EXPECT_FALSE(ask_disk_access(turn->confirm, "קריאת השיחות", true));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].title, "להפעיל גישה מלאה לדיסק?");
  EXPECT_EQ(asked[1].details, "קריאת השיחות דורש אותה. הגדרות המערכת ייפתחו על גישה מלאה לדיסק: הפעל שם את Orvessa.");
  EXPECT_EQ(asked[1].button, "פתח את הגדרות המערכת");
  EXPECT_EQ(fake->count("enable_permission"), 1);

  clock_->advance(2 * DAY);
  fake->answer(Op::full_disk_access, true);
  EXPECT_TRUE(ask_disk_access(turn->confirm, "Reading your calls"));
  fake->lack(Op::full_disk_access);
  EXPECT_TRUE(ask_disk_access(turn->confirm, "Reading your calls"));
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(DiskAccess, WithNobodyToAskNothingIsNoted) {
  EXPECT_FALSE(ask_disk_access(nullptr, "Reading your calls"));
  EXPECT_EQ(core::load_config()["disk_asked"], 0.0);
}

}  // namespace
}  // namespace agent
