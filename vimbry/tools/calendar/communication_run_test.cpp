// The contact, mail and message tools in the shipping helper program, run as the model and
// the main program run them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "build_paths.h"
#include "testing/fake_programs.h"
#include "testing/vimbry_run.h"

namespace vimbry::calendar {
namespace {

using ::testing::ElementsAre;
using ::testing::SizeIs;

class CommunicationRun : public ::testing::Test {
 protected:
  ::testing::VimbryRun runner{VIMBRY_BINARY};
  ::testing::FakePrograms fakes{runner.sim(), runner.sim() / "fakes"};
};

TEST_F(CommunicationRun, TheToolListOffersTheSixToolsWithTheirArguments) {
  auto parameters = ::testing::listedToolParameters(VIMBRY_BINARY);
  EXPECT_EQ(parameters["findContact"]["required"], base::Json::array({"name"}));
  EXPECT_EQ(parameters["call"]["required"], base::Json::array({"who"}));
  EXPECT_EQ(parameters["getEmails"]["x-order"], base::Json({"search", "unread"}));
  EXPECT_TRUE(parameters["getEmails"]["required"].empty());
  EXPECT_EQ(parameters["sendEmail"]["required"], base::Json({"to", "subject", "body"}));
  EXPECT_FALSE(parameters["sendEmail"]["properties"]["subject"].contains("description"));
  EXPECT_EQ(parameters["getChats"]["properties"]["search"]["description"], "A name, number or group to find");
  EXPECT_EQ(parameters["sendMessage"]["required"], base::Json({"to", "text"}));
  EXPECT_EQ(parameters["sendMessage"]["properties"]["withPicture"]["type"], "boolean");
}

TEST_F(CommunicationRun, AChatMessageWithAPictureIsSentOnceTheUserSaysYes) {
  fakes.add("/usr/bin/osascript",
            {{.argvContains = "-- messages send", .out = ""},
             {.out = "chat\tiMessage;+;chat42\tFamily\x1e" "person\tp1\tDana Levi\t+972541234567\x1e"}});
  auto picture = runner.tmp() / "attached.png";
  base::files::write_atomic(picture, "\x89PNG the user's picture");
  runner.attach(picture.string());

  auto lines = runner.chatCallingTool("message the family this picture", "sendMessage",
                                      {{"to", "Family"}, {"text", "Look!"}, {"withPicture", true}}, "Sent it.", {"yes"});
  std::vector<base::Json> questions;
  for (const auto& line : lines) {
    if (line.contains("confirm")) questions.push_back(line["confirm"]);
  }
  ASSERT_THAT(questions, SizeIs(1)) << runner.last().out << runner.last().err;
  EXPECT_EQ(questions[0]["title"], "Orvessa: send this message?");
  EXPECT_EQ(questions[0]["details"], "To: Family (group)\n\nLook!\n\n[with the picture]");
  EXPECT_EQ(questions[0]["button"], "Send");

  auto runs = fakes.runs();
  ASSERT_THAT(runs, SizeIs(2));
  ASSERT_THAT(runs[1].argv, SizeIs(6));
  EXPECT_THAT(std::vector<std::string>(runs[1].argv.begin() + 2, runs[1].argv.begin() + 5),
              ElementsAre("chat", "iMessage;+;chat42", "Look!"));
  std::filesystem::path copy = runs[1].argv[5];
  EXPECT_EQ(copy.parent_path(), runner.home() / "Pictures" / "Kelbrin");
  EXPECT_EQ(copy.extension(), ".png");
  EXPECT_EQ(base::files::read(copy), "\x89PNG the user's picture");

  auto requests = runner.modelRequests();
  ASSERT_THAT(requests, SizeIs(2));
  EXPECT_NE(requests[1].dump().find("Sent to Family (group)."), std::string::npos) << requests[1].dump();
}

TEST_F(CommunicationRun, ARunByNameOfGetEmailsSetsFetchedAndMakesNoCards) {
  fakes.add("/usr/bin/osascript", {{.out = "Monday\tDana\tLunch\tAt one?\x1e" "Tuesday\tRon\tBudget\tNumbers\x1e"}});
  base::Json result = runner.runTool("getEmails", {{"unread", true}});
  EXPECT_EQ(result["result"], "Monday · Dana · Lunch\nAt one?\n\nTuesday · Ron · Budget\nNumbers");
  EXPECT_EQ(result["fetched"], true);
}

}  // namespace
}  // namespace vimbry::calendar
