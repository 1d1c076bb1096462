#include "vimbry/permissions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/clock.h"
#include "base/files.h"
#include "platform/system/user_defaults.h"
#include "testing/eventually.h"
#include "testing/fixtures/web_server.h"
#include "vimbry/tools/endpoints.h"
#include "vimbry/test_binary.h"
#include "vimbry/test_home.h"

namespace vimbry {
namespace {

class Permissions : public TestHome {
 protected:
  // Location is asked through where the user is, which falls back to a rough position by IP.
  void SetUp() override {
    TestHome::SetUp();
    ipService.answer("/json", {.body = R"({"loc": "32.08,34.78", "city": "Tel Aviv"})"});
    platform::UserDefaults("vimbry").set(tools::endpointKey(tools::Endpoint::ipLocation), ipService.url("/json"));
  }
  void privacyDatabase(const std::string& json) {
    base::files::write_atomic(root / "sim" / "privacy.json", json);
  }
  base::Json askedSoFar() {
    auto db = base::try_parse_json(base::files::read(root / "sim" / "privacy.json").value_or(""));
    return db ? db->value("asked", base::Json::array()) : base::Json::array();
  }
  base::ProcessResult ask(const std::string& name) { return runBinary({.flags = {"--ask", name}}); }

  ::testing::WebServer ipService;
};

TEST_F(Permissions, StatesListTheTenKeysWithoutALineFeed) {
  privacyDatabase(R"({"status": {
      "events": "writeOnly", "reminders": "fullAccess", "contacts": "limited",
      "microphone": "authorized", "speech": "restricted", "location": "authorizedWhenInUse",
      "photos": "limited"},
      "automation": {"com.apple.Notes": "allowed", "com.apple.mail": "notRunning"}})");
  auto run = runBinary({.flags = {"--chat", "--permissions"}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  ASSERT_FALSE(run.out.empty());
  EXPECT_NE(run.out.back(), '\n');
  auto states = base::parse_json(run.out);
  std::vector<std::string> keys;
  for (const auto& [key, value] : states.items()) keys.push_back(key);
  EXPECT_EQ(keys, std::vector<std::string>(permissionNames.begin(), permissionNames.end()));
  EXPECT_EQ(states["Calendar"], "denied");  // write only is not enough
  EXPECT_EQ(states["Reminders"], "allowed");
  EXPECT_EQ(states["Contacts"], "denied");
  EXPECT_EQ(states["Microphone"], "allowed");
  EXPECT_EQ(states["Speech Recognition"], "denied");
  EXPECT_EQ(states["Location"], "denied");  // only while in use
  EXPECT_EQ(states["Photos"], "allowed");
  EXPECT_EQ(states["Notes"], "allowed");
  EXPECT_EQ(states["Mail"], "not asked");
  // The model stand-in is unavailable unless scripted: its availability names the case.
  EXPECT_NE(states["Apple Intelligence"].get<std::string>().find("unavailable"),
            std::string::npos);
  EXPECT_EQ(askedSoFar(), base::Json::array());  // reading asks nobody
}

TEST_F(Permissions, NothingRecordedReadsNotAsked) {
  auto states = base::parse_json(runBinary({.flags = {"--permissions"}}).out);
  for (auto name : permissionNames) {
    if (name != "Apple Intelligence") {
      EXPECT_EQ(states[std::string(name)], "not asked") << name;
    }
  }
}

struct AskCase {
  const char* name;
  const char* permission;
  const char* answers;  // the user's answers in the privacy database
  const char* word;
  const char* asked;    // what the user was asked, "" for nothing
};

class AskOne : public Permissions, public ::testing::WithParamInterface<AskCase> {};

TEST_P(AskOne, AnswersAllowedOrDenied) {
  const AskCase& c = GetParam();
  privacyDatabase(std::string(R"({"answers": )") + c.answers + "}");
  auto run = ask(c.permission);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, std::string(c.word) + "\n");
  base::Json expected = base::Json::array();
  if (*c.asked) expected.push_back(c.asked);
  EXPECT_EQ(askedSoFar(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, AskOne,
    ::testing::Values(
        AskCase{"CalendarGranted", "Calendar", R"({"events": "fullAccess"})", "allowed", "events"},
        AskCase{"CalendarWriteOnly", "Calendar", R"({"events": "writeOnly"})", "denied", "events"},
        AskCase{"RemindersRefused", "Reminders", "{}", "denied", "reminders"},
        AskCase{"Contacts", "Contacts", R"({"contacts": "authorized"})", "allowed", "contacts"},
        AskCase{"Microphone", "Microphone", R"({"microphone": "authorized"})", "allowed",
                "microphone"},
        AskCase{"SpeechRecognition", "Speech Recognition", R"({"speech": "authorized"})",
                "allowed", "speech"},
        AskCase{"PhotosLimited", "Photos", R"({"photos": "limited"})", "allowed", "photos"},
        AskCase{"FailedRequest", "Photos", R"({"photos": "error"})", "denied", "photos"},
        AskCase{"LowerCaseName", "calendar", R"({"events": "fullAccess"})", "denied", ""},
        AskCase{"UnknownName", "Notifications", "{}", "denied", ""},
        AskCase{"AppleIntelligenceIsNotAsked", "Apple Intelligence", "{}", "denied", ""},
        AskCase{"LocationRefused", "Location", R"({"location": "denied"})", "denied",
                "location"}),
    [](const ::testing::TestParamInfo<AskCase>& info) { return std::string(info.param.name); });

TEST_F(Permissions, LocationIsAllowedForAPreciseFix) {
  privacyDatabase(R"({"answers": {"location": "authorizedWhenInUse"}})");
  base::files::write_atomic(root / "sim" / "location.json",
                            R"({"latitude": 32.08, "longitude": 34.78})");
  EXPECT_EQ(ask("Location").out, "allowed\n");
  base::files::write_atomic(root / "sim" / "location.json",
                            R"({"latitude": 32.08, "longitude": 34.78, "liveUpdate": {"update": "denied"}})");
  EXPECT_EQ(ask("Location").out, "denied\n") << "only a rough position, by IP";
  EXPECT_EQ(ipService.requests().size(), 1u);
  EXPECT_FALSE(askFor("Location", [] { return places::Whereabouts{1, 2, "Somewhere", true}; }));
  EXPECT_FALSE(askFor("Location", [] { return std::optional<places::Whereabouts>(); }));
}

TEST_F(Permissions, NotesOpensInTheBackgroundAndAnswersAfterTwoSeconds) {
  auto opened = root / "opened.txt";
  auto fakeOpen = root / "open";
  base::files::write_atomic(fakeOpen, "#!/bin/sh\necho \"$@\" >> " + opened.string() + "\n",
                            0700);
  base::files::write_atomic(root / "sim" / "programs.json",
                            base::dump(base::Json{{"/usr/bin/open", fakeOpen.string()}}));
  privacyDatabase(R"({"automationAnswers": {"com.apple.Notes": "allowed"}})");
  auto run = ask("Notes");
  EXPECT_EQ(run.out, "allowed\n");
  EXPECT_EQ(base::files::read(opened).value_or(""), "-g -b com.apple.Notes\n");
  EXPECT_EQ(askedSoFar(), base::Json::array({"com.apple.Notes"}));

  // The two seconds, on the test clock: not asked before they have passed.
  auto clock = std::make_shared<base::TestClock>();
  base::set_clock(clock);
  std::atomic<int> answered{-1};
  std::thread asking([&] { answered = askFor("Notes", [] { return std::optional<places::Whereabouts>(); }); });
  ASSERT_TRUE(::testing::eventually([&] { return clock->waiters() == 1; }));
  EXPECT_EQ(base::files::read(opened).value_or(""), "-g -b com.apple.Notes\n-g -b com.apple.Notes\n");
  clock->advance(1.9);
  ASSERT_TRUE(::testing::eventually([&] { return clock->waiters() == 1; }));
  EXPECT_EQ(answered, -1);
  EXPECT_EQ(askedSoFar(), base::Json::array({"com.apple.Notes"}));
  clock->advance(0.1);
  asking.join();
  base::set_clock(nullptr);
  EXPECT_EQ(answered, 1);
}

}  // namespace
}  // namespace vimbry
