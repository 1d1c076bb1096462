// Mail's inbox read and sorted through Mail's scripts, against the simulated Mail.
#include "mac/mail_inbox.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/json.h"
#include "mac/local_data_test_fixture.h"
#include "platform/system/sim_dir.h"
#include "platform/system/system_programs.h"

namespace mac {
namespace {

using base::Json;

class MailInbox : public testing::LocalDataTest {
 protected:
  void SetUp() override {
    LocalDataTest::SetUp();
    base::files::make_private_dir(platform::sim_dir());
  }
  void mail(const Json& state) {
    base::files::write_atomic(platform::sim_dir() / "mail.json", base::dump(state, {.ensure_ascii = false}));
  }
  Json mail() { return platform::read_sim_object(platform::sim_dir() / "mail.json"); }
  static Json message(int id, const std::string& account = "Work", bool read = false) {
    return {{"id", id},           {"account", account},
            {"received", testing::NOW},    {"sender", "Dana <dana@example.com>"},
            {"subject", "Plan " + std::to_string(id)},
            {"content", "Hello\n\n  there,\tsee   the plan."},
            {"read", read},       {"flagged", false}};
  }
  static std::vector<int> ids(const Json& box) {
    std::vector<int> found;
    for (const auto& m : box) found.push_back(m["id"].get<int>());
    return found;
  }
};

TEST_F(MailInbox, TheInboxGivesFiveFieldsAMessageInMailsOrder) {
  Json messages = Json::array({message(3), message(2, "Work", true), message(1)});
  messages[0]["content"] = std::string(300, 'x');
  mail({{"inbox", messages}});

  auto all = inbox();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].id, "3");
  EXPECT_EQ(all[0].start, std::string(200, 'x')) << "the first 200 characters";
  EXPECT_EQ(all[1].sender, "Dana <dana@example.com>");
  EXPECT_EQ(all[1].subject, "Plan 2");
  EXPECT_EQ(all[1].start, "Hello there, see the plan.") << "white space collapsed";
  EXPECT_EQ(all[1].date, "Tuesday, 03 March 2026 at 12:00:00");

  std::vector<std::string> unread;
  for (const auto& item : inbox(30, true)) unread.push_back(item.id);
  EXPECT_EQ(unread, (std::vector<std::string>{"3", "1"}));
  EXPECT_EQ(inbox(2).size(), 2u);
  auto runs = platform::sim::program_runs("osascript");
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs.back(), (std::vector<std::string>{"-e", detail::_INBOX_SCRIPT, "2", "0"}));
}

TEST_F(MailInbox, AnActionCountsOnlyTheMessagesStillThere) {
  mail({{"accounts", Json::array({{{"name", "Work"}, {"mailboxes", {{"Archive", Json::array()}}}},
                                  {{"name", "Gmail"}, {"mailboxes", {{"All Mail", Json::array()}}}}})},
        {"inbox", Json::array({message(1), message(2, "Gmail"), message(3), message(4, "Nowhere")})}});

  EXPECT_EQ(manage_mail("read", {"1", "99", "3"}), 2);
  EXPECT_EQ(mail()["inbox"][0]["read"], true);
  EXPECT_EQ(mail()["inbox"][2]["read"], true);
  EXPECT_EQ(manage_mail("unread", {"3"}), 1);
  EXPECT_EQ(mail()["inbox"][2]["read"], false);
  EXPECT_EQ(manage_mail("flag", {"2"}), 1);
  EXPECT_EQ(mail()["inbox"][1]["flagged"], true);

  EXPECT_EQ(manage_mail("archive", {"1", "2", "4"}), 2) << "an account without either mailbox keeps its message";
  Json state = mail();
  EXPECT_EQ(ids(state["accounts"][0]["mailboxes"]["Archive"]), std::vector<int>{1});
  EXPECT_EQ(ids(state["accounts"][1]["mailboxes"]["All Mail"]), std::vector<int>{2});
  EXPECT_EQ(manage_mail("trash", {"3", "3"}), 1);
  state = mail();
  EXPECT_EQ(ids(state["trash"]), std::vector<int>{3});
  EXPECT_EQ(ids(state["inbox"]), std::vector<int>{4});
  EXPECT_EQ(manage_mail("read", {}), 0);
  EXPECT_THROW(manage_mail("forward", {"4"}), std::invalid_argument);
}

TEST_F(MailInbox, MailsRefusalRaisesWithItsMessage) {
  mail({{"inbox", Json::array({message(1)})}});
  base::files::write_atomic(platform::sim_dir() / "privacy.json",
                            R"({"automation": {"com.apple.mail": "denied"}})");
  for (auto attempt : {+[] { inbox(); }, +[] { manage_mail("read", {"1"}); }}) {
    try {
      attempt();
      ADD_FAILURE() << "no error";
    } catch (const MailError& e) {
      EXPECT_NE(std::string(e.what()).find("Not authorized to send Apple events to Mail. (-1743)"), std::string::npos)
          << e.what();
    }
  }
  EXPECT_EQ(mail()["inbox"][0]["read"], false);
}

}  // namespace
}  // namespace mac
