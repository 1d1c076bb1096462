// The fixtures the tools' tests stand on, tried on the helper program itself: the endpoints
// reach a loopback server through the user defaults, the program table starts fake programs,
// and the end-to-end runner gives each case a world of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "build_paths.h"
#include "platform/system/user_defaults.h"
#include "testing/fake_programs.h"
#include "testing/vimbry_run.h"
#include "testing/fixtures/web_server.h"
#include "vimbry/programs.h"
#include "vimbry/test_home.h"
#include "vimbry/tools/endpoints.h"
#include "vimbry/web.h"

namespace vimbry::tools {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ToolFixturesTest : public TestHome {
 protected:
  void TearDown() override {
    getTimeLimit = 10;
    TestHome::TearDown();
  }
};

TEST_F(ToolFixturesTest, AnEndpointSetInTheUserDefaultsReachesTheLoopbackServer) {
  ::testing::WebServer server;
  server.answer("/search", {.body = R"([{"display_name": "Kfar Blum"}])"});
  EXPECT_EQ(endpoint(Endpoint::nominatim), "https://nominatim.openstreetmap.org");

  platform::UserDefaults("vimbry").set(endpointKey(Endpoint::nominatim), server.url("/"));
  std::string body = get(endpoint(Endpoint::nominatim) + "/search", {{"q", "Kfar Blum"}, {"format", "json"}});
  EXPECT_THAT(body, HasSubstr("Kfar Blum"));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].param("q"), "Kfar Blum");
  EXPECT_EQ(server.requests()[0].header("User-Agent"), "Orvessa");

  platform::UserDefaults("vimbry").set(endpointKey(Endpoint::wikipedia), server.url("/{lang}"));
  EXPECT_EQ(wikipediaEndpoint("he"), server.url("/he"));
  platform::UserDefaults("vimbry").set(endpointKey(Endpoint::nominatim), nullptr);
  EXPECT_EQ(endpoint(Endpoint::nominatim), "https://nominatim.openstreetmap.org");
}

TEST_F(ToolFixturesTest, EveryEndpointHasAKeyOfItsOwn) {
  std::set<std::string_view> keys;
  for (int e = 0; e <= static_cast<int>(Endpoint::financeQuotePage); ++e) keys.insert(endpointKey(static_cast<Endpoint>(e)));
  EXPECT_EQ(keys.size(), 12u);
}

TEST_F(ToolFixturesTest, TheServerScriptsStatusesRedirectsAndDelays) {
  ::testing::WebServer server;
  server.answers("/quote", {{.status = 503}, {.body = "fine"}});
  server.answer("/moved", {.redirect = "/quote"});
  server.answer("/slow", {.body = "late", .delay = 30});
  EXPECT_THROW(get(server.url("/quote")), BadServerResponse);
  EXPECT_EQ(get(server.url("/moved")), "fine");
  getTimeLimit = 0.2;
  EXPECT_THROW(get(server.url("/slow")), base::HttpError);
  EXPECT_THROW(get(server.url("/unscripted")), BadServerResponse);
  std::vector<std::string> paths;
  for (const auto& r : server.requests()) paths.push_back(r.path);
  EXPECT_THAT(paths, ElementsAre("/quote", "/moved", "/quote", "/slow", "/unscripted"));
}

TEST_F(ToolFixturesTest, AProgramTheTableNamesIsTheFakeAndTheRestRunForReal) {
  ::testing::FakePrograms fakes(root / "sim", root / "fakes");
  fakes.add("/usr/bin/osascript", {{.argvContains = "Mail", .out = "3 messages\n"},
                                   {.err = "execution error: Not authorized (-1743)", .status = 1}});
  Ran mail = osascript("tell application \"Mail\" to count", {"inbox"});
  EXPECT_TRUE(mail.ok);
  EXPECT_EQ(mail.said, "3 messages");
  Ran notes = osascript("tell application \"Notes\" to count");
  EXPECT_EQ(notes.said, "Orvessa may not control Notes: System Settings, Privacy & Security, Automation");
  auto runs = fakes.runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].program, "/usr/bin/osascript");
  EXPECT_THAT(runs[0].argv, ElementsAre("-e", "tell application \"Mail\" to count", "inbox"));

  Ran found = run("/usr/bin/find", {root.string(), "-maxdepth", "0"});
  EXPECT_TRUE(found.ok);
  EXPECT_EQ(found.said, root.string());
}

TEST_F(ToolFixturesTest, TheRunnerGivesEachCaseItsOwnWorld) {
  ::testing::VimbryRun run(VIMBRY_TEST_TOOLS_BINARY, {.timeZone = "America/New_York", .locale = "he_IL"});
  // The test program's calendar lists ~/events.txt: the case's own home.
  base::files::write_atomic(run.home() / "events.txt", "Next: Standup\n");
  auto lines = run.chatCallingTool("what's on my calendar", "getEvents", {{"when", "today"}}, "One meeting.");
  EXPECT_THAT(lines, ::testing::Contains(base::Json("One meeting."))) << run.last().err;
  auto requests = run.modelRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_THAT(base::dump(requests[1]["transcript"]), HasSubstr("Next: Standup"));

  base::Json result = run.runTool("echo", {{"text", "שלום"}}, true, "hello");
  EXPECT_EQ(result["result"], "הד: שלום (hello)");
  EXPECT_EQ(base::files::read(run.sim() / "locale.json"), R"({"locale": "he_IL"})");
  EXPECT_NE(run.home(), root);
}

}  // namespace
}  // namespace vimbry::tools
