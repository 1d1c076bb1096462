// The osascript stand-in's Mail and Messages, as the helper's mail and message tools drive them.
#include <gtest/gtest.h>

#include "base/files.h"
#include "base/json.h"
#include "base/process.h"
#include "base/regex.h"
#include "base/text.h"
#include "platform/system/system_programs.h"
#include "platform/system/test_sim_dir.h"

namespace platform {
namespace {

class CommunicationPrograms : public SimDirTest {
 protected:
  base::ProcessResult osascript(const std::string& name, std::vector<std::string> args) {
    base::ProcessOptions options;
    options.argv = {program_path("/usr/bin/osascript"), "-e", "-- " + name + "\non run argv\nend run"};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return base::run_process(options, {}, 60);
  }
  void write(const std::string& name, const base::Json& json) { base::files::write_atomic(dir / name, base::dump(json)); }
  std::vector<base::Json> logged(const std::string& name) {
    std::vector<base::Json> lines;
    for (const auto& line : base::text::split(base::files::read(dir / name).value_or(""), "\n"))
      if (!line.empty()) lines.push_back(base::parse_json(line));
    return lines;
  }
};

TEST_F(CommunicationPrograms, MailReadsTheInboxAndSends) {
  base::Json inbox = base::Json::array();
  for (int i = 1; i <= 10; ++i)
    inbox.push_back({{"received", 1750000000}, {"sender", "Dana <d@x.example>"}, {"subject", "Note " + std::to_string(i)},
                     {"content", std::string(i == 1 ? 400 : 3, 'x')}, {"read", i != 4}});
  inbox.push_back({{"received", 1750000000}, {"sender", "Ron"}, {"subject", "Budget"}, {"content", "a\tb"}, {"read", true}});
  write("mail.json", {{"inbox", inbox}});

  auto newest = osascript("mail read", {"", "0"});
  ASSERT_EQ(newest.exit_code, 0) << newest.err;
  auto records = base::text::split(newest.out, "\x1e");
  ASSERT_EQ(records.size(), 9u) << newest.out;  // eight and the empty piece after the last
  EXPECT_TRUE(base::Regex(R"re(\w+day, \d\d \w+ 2025 at \d\d:\d\d:\d\d\tDana <d@x.example>\tNote 1\tx{300})re")
                  .fullmatch(records[0]))
      << records[0];
  EXPECT_EQ(base::text::split(osascript("mail read", {"", "1"}).out, "\x1e").size(), 2u);
  auto budget = osascript("mail read", {"BUDGET", "0"}).out;
  EXPECT_TRUE(budget.ends_with("\tRon\tBudget\ta\tb\x1e\n")) << budget;

  ASSERT_EQ(osascript("mail send", {"d@x.example", "Re: \"plan\"", "Hi\\there"}).exit_code, 0);
  EXPECT_NE(osascript("mail send", {"nobody", "s", "b"}).exit_code, 0);
  auto sent = logged("mail_sent.jsonl");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (base::Json{{"to", "d@x.example"}, {"subject", "Re: \"plan\""}, {"content", "Hi\\there"}}));
}

TEST_F(CommunicationPrograms, MessagesListsChatsAndParticipantsAndSendsToKnownOnes) {
  write("messages.json", {{"chats", {{{"id", "iMessage;+;chat1"}, {"name", "Family"}}, {{"id", "iMessage;-;+9725"}, {"name", "Dana"}}}},
                          {"participants", {{{"id", "p1"}, {"name", "Dana Levi"}, {"handle", "+9725"}}}}});
  auto read = osascript("messages read", {});
  ASSERT_EQ(read.exit_code, 0) << read.err;
  EXPECT_EQ(read.out, "chat\tiMessage;+;chat1\tFamily\x1e" "chat\tiMessage;-;+9725\t\x1e" "person\tp1\tDana Levi\t+9725\x1e\n");

  auto picture = dir / "p.png";
  base::files::write_atomic(picture, "png");
  ASSERT_EQ(osascript("messages send", {"chat", "iMessage;+;chat1", "", picture.string()}).exit_code, 0);
  auto unknown = osascript("messages send", {"person", "p9", "Hi", ""});
  EXPECT_NE(unknown.exit_code, 0);
  EXPECT_NE(unknown.err.find("(-1728)"), std::string::npos) << unknown.err;
  EXPECT_NE(osascript("messages send", {"chat", "iMessage;+;chat1", "Hi", (dir / "gone.png").string()}).exit_code, 0);
  auto sent = logged("messages_sent.jsonl");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (base::Json{{"kind", "chat"}, {"id", "iMessage;+;chat1"}, {"text", ""}, {"picture", picture.string()}}));
}

TEST_F(CommunicationPrograms, ARefusedAutomationIsReportedAsOsascriptDoes) {
  write("privacy.json", {{"automation", {{"com.apple.mail", "denied"}, {"com.apple.MobileSMS", "denied"}}}});
  for (const char* name : {"mail read", "messages read"}) {
    auto refused = osascript(name, {"", "0"});
    EXPECT_EQ(refused.exit_code, 1) << name;
    EXPECT_NE(refused.err.find("execution error: Not authorized to send Apple events to "), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("(-1743)"), std::string::npos) << refused.err;
  }
}

TEST_F(CommunicationPrograms, ANotificationIsShownWithItsTextFromTheArguments) {
  base::ProcessOptions options;
  options.argv = {program_path("/usr/bin/osascript"), "-e", "on run argv", "-e",
                  "display notification (item 1 of argv) with title \"Orvessa\" sound name \"Glass\"", "-e", "end run",
                  "Tea \"now\" & $(date)"};
  auto shown = base::run_process(options, {}, 60);
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_EQ(logged("notifications.jsonl"),
            (std::vector<base::Json>{{{"title", "Orvessa"}, {"text", "Tea \"now\" & $(date)"}, {"sound", "Glass"}}}));
  options.argv.pop_back();
  EXPECT_NE(base::run_process(options, {}, 60).exit_code, 0);
}

}  // namespace
}  // namespace platform
