#include "agent/mcp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "base/clock.h"
#include "base/files.h"
#include "base/process.h"
#include "testing/eventually.h"
#include "testing/fixtures/temp_home.h"
#include "testing/mcp_peer.h"

namespace agent::mcp {
namespace {

namespace fs = std::filesystem;
using base::Json;
using testing::McpHttpPeer;
using ::testing::eventually;

// Every test runs in its own home, with the login shell bash, and forgets the clients it used.
class Mcp : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    if (!base::find_program("node")) GTEST_SKIP() << "node is not installed: the MCP peers cannot run";
    if (auto why = testing::mcp_peers_missing()) FAIL() << *why;
    if (const char* shell = std::getenv("SHELL")) old_shell_ = shell;
    setenv("SHELL", "/bin/bash", 1);
  }
  void TearDown() override {
    for (const auto& url : used_) _drop(url);
    set_sign_in({});
    base::set_clock(nullptr);
    if (old_shell_) {
      setenv("SHELL", old_shell_->c_str(), 1);
    } else {
      unsetenv("SHELL");
    }
  }

  // The address or command of a peer, remembered for TearDown.
  std::string use(std::string url) {
    used_.push_back(url);
    return url;
  }
  std::string fixture_stdio() { return use(testing::fixture_command(record)); }
  std::unique_ptr<McpHttpPeer> fixture_http(bool lose_sessions = false, std::string token = {}) {
    McpHttpPeer::Options options;
    options.record = record;
    options.lose_sessions = lose_sessions;
    options.token = std::move(token);
    auto peer = std::make_unique<McpHttpPeer>(McpHttpPeer::Kind::Fixture, options);
    use(peer->url());
    return peer;
  }
  // The JSON-RPC messages the fixture received, in order.
  std::vector<Json> messages() const {
    std::vector<Json> out;
    for (const Json& entry : testing::recorded(record)) {
      if (entry.contains("message")) out.push_back(entry["message"]);
    }
    return out;
  }

  fs::path record = home / "record.jsonl";

 private:
  std::vector<std::string> used_;
  std::optional<std::string> old_shell_;
};

class Transports : public Mcp, public ::testing::WithParamInterface<std::string> {
 protected:
  // The fixture over the transport of the case.
  std::string fixture() {
    if (GetParam() == "stdio") return fixture_stdio();
    peer_ = fixture_http();
    return peer_->url();
  }
  std::unique_ptr<McpHttpPeer> peer_;
};

INSTANTIATE_TEST_SUITE_P(Mcp, Transports, ::testing::Values("stdio", "http"),
                         [](const auto& info) { return info.param; });

// ---- The conversation as the server sees it

TEST_P(Transports, SendsMessagesInOrderWithRunningIds) {
  const std::string url = fixture();
  const auto tools = _listed(url);
  EXPECT_EQ(call(url, "echo", {{"text", "שלום"}}).text, "echo: שלום");
  EXPECT_EQ(call(url, "echo", {{"text", "again"}}).text, "echo: again");

  const std::vector<Json> expected{
      {{"jsonrpc", "2.0"},
       {"id", 1},
       {"method", "initialize"},
       {"params",
        {{"protocolVersion", "2025-06-18"},
         {"capabilities", Json::object()},
         {"clientInfo", {{"name", "Orvessa"}, {"version", "1"}}}}}},
      {{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}},
      {{"jsonrpc", "2.0"}, {"id", 2}, {"method", "tools/list"}, {"params", Json::object()}},
      {{"jsonrpc", "2.0"}, {"id", 3}, {"method", "tools/list"}, {"params", {{"cursor", "6"}}}},
      {{"jsonrpc", "2.0"}, {"id", 4}, {"method", "tools/list"}, {"params", {{"cursor", "12"}}}},
      {{"jsonrpc", "2.0"},
       {"id", 5},
       {"method", "tools/call"},
       {"params", {{"name", "echo"}, {"arguments", {{"text", "שלום"}}}}}},
      {{"jsonrpc", "2.0"},
       {"id", 6},
       {"method", "tools/call"},
       {"params", {{"name", "echo"}, {"arguments", {{"text", "again"}}}}}},
  };
  EXPECT_EQ(messages(), expected);
  EXPECT_EQ(tools.size(), 18u);  // three pages, every one kept
  EXPECT_EQ(tools.front()["name"], "echo");
}

TEST_F(Mcp, HttpRequestsCarryTheProtocolHeadersAndTheSession) {
  auto peer = fixture_http();
  _listed(peer->url());
  auto entries = testing::recorded(record);
  std::vector<Json> headers;
  for (const Json& e : entries) {
    if (e.contains("headers")) headers.push_back(e["headers"]);
  }
  ASSERT_GE(headers.size(), 3u);
  for (const Json& h : headers) {
    EXPECT_EQ(h["user-agent"], "Orvessa");
    EXPECT_EQ(h["content-type"], "application/json");
    EXPECT_EQ(h["accept"], "application/json, text/event-stream");
    EXPECT_EQ(h["mcp-protocol-version"], "2025-06-18");
    EXPECT_FALSE(h.contains("authorization"));  // no sign-in is kept
  }
  EXPECT_FALSE(headers[0].contains("mcp-session-id"));  // initialize opens the session
  ASSERT_TRUE(headers[1].contains("mcp-session-id"));
  EXPECT_EQ(headers[1]["mcp-session-id"], headers.back()["mcp-session-id"]);
}

// ---- Results of the reference server

struct EverythingCase {
  std::string name;
  std::string tool;
  Json arguments;
  std::string text;  // exact, or the start when `prefix`
  bool prefix = false;
  bool picture = false;
};

class Everything : public Mcp, public ::testing::WithParamInterface<std::string> {};
INSTANTIATE_TEST_SUITE_P(Mcp, Everything, ::testing::Values("stdio", "http"),
                         [](const auto& info) { return info.param; });

TEST_P(Everything, ResultsBecomeTextAndOnePicture) {
  std::unique_ptr<McpHttpPeer> peer;
  std::string url;
  if (GetParam() == "stdio") {
    url = use(testing::everything_command());
  } else {
    peer = std::make_unique<McpHttpPeer>(McpHttpPeer::Kind::Everything);
    url = use(peer->url());
  }
  const std::vector<EverythingCase> cases{
      {"echo", "echo", {{"message", "שלום"}}, "Echo: שלום"},
      {"sum", "get-sum", {{"a", 2}, {"b", 3}}, "The sum of 2 and 3 is 5."},
      {"png", "get-tiny-image", Json::object(),
       "Here's the image you requested:\nThe image above is the MCP logo.", false, true},
      {"text resource", "get-resource-reference", {{"resourceType", "Text"}, {"resourceId", 2}},
       "Returning resource reference for Resource 2:\nResource 2: This is a plaintext resource created at ",
       true},
      {"blob resource", "get-resource-reference", {{"resourceType", "Blob"}, {"resourceId", 1}},
       "Returning resource reference for Resource 1:\n(a file: demo://resource/dynamic/blob/1)\n", true},
      {"links", "get-resource-links", {{"count", 2}},
       "Here are 2 resource links to resources available in this server:\n"
       "Blob Resource 1: demo://resource/dynamic/blob/1\n"
       "Text Resource 2: demo://resource/dynamic/text/2"},
      {"structured", "get-structured-content", {{"location", "Chicago"}},
       R"({"temperature":36,"conditions":"Light rain / drizzle","humidity":82})"},
      {"is error", "get-sum", {{"a", "x"}}, "Failed: MCP error -32602: Input validation error", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ToolResult result = call(url, c.tool, c.arguments);
    if (c.prefix) {
      EXPECT_EQ(result.text.substr(0, c.text.size()), c.text) << result.text;
    } else {
      EXPECT_EQ(result.text, c.text);
    }
    ASSERT_EQ(result.png.has_value(), c.picture);
    if (c.picture) {
      EXPECT_EQ(result.png->substr(0, 4), "\x89PNG");
    }
  }
}

// ---- Results only the fixture gives

TEST_F(Mcp, FixtureResultsKeepOnePngAndLeaveTheRestOut) {
  const std::string url = fixture_stdio();
  struct Case {
    std::string tool, text;
    bool picture;
  };
  const std::vector<Case> cases{
      {"pictures", "three pictures\n(image left out)\n(image left out)", true},
      {"picture-only", "(nothing)", true},
      {"structured", R"({"word": "שלום", "count": 2})", false},
      {"fails", "Failed: no such city", false},
      {"rpc-error", "Failed: MCP error -32000: The fixture refuses", false},
      {"ask-roots", "roots refused: MCP error -32601: Not supported", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    ToolResult result = call(url, c.tool, Json::object());
    EXPECT_EQ(result.text, c.text);
    EXPECT_EQ(result.png.has_value(), c.picture);
    if (c.picture) {
      EXPECT_EQ(result.png->substr(0, 4), "\x89PNG");
    }
  }
  // The server's own request was refused as not supported, and nothing else was answered.
  const Json refusal{{"jsonrpc", "2.0"},
                     {"id", 0},
                     {"error", {{"code", -32601}, {"message", "Not supported"}}}};
  auto received = messages();
  EXPECT_EQ(std::count(received.begin(), received.end(), refusal), 1);
}

TEST_F(Mcp, StreamedAnswersAfterNotificationsAndStreamsEndingEarly) {
  auto peer = fixture_http();
  EXPECT_EQ(call(peer->url(), "notify-first", Json::object()).text, "notified");
  EXPECT_EQ(call(peer->url(), "close-early", Json::object()).text,
            "Failed: The server's stream ended without an answer");
  EXPECT_EQ(call(peer->url(), "echo", {{"text", "still here"}}).text, "echo: still here");
}

TEST_F(Mcp, AFailedCallIsSentOnceAndToldAtOnce) {
  // A clock that never waits shows any pause before a second try as time gone by.
  auto clock = std::make_shared<base::SkippingClock>();
  base::set_clock(clock);
  auto peer = fixture_http();
  _listed(peer->url());
  const double before = clock->monotonic();
  EXPECT_EQ(call(peer->url(), "bad-gateway", Json::object()).text, "Failed: 502 Bad Gateway: upstream down");
  EXPECT_EQ(clock->monotonic(), before);
  auto received = messages();
  EXPECT_EQ(std::count_if(received.begin(), received.end(),
                          [](const Json& m) { return m["method"] == "tools/call"; }),
            1);
}

TEST_F(Mcp, AnAnswerWithoutEndIsRefusedPastItsRoom) {
  auto peer = fixture_http();
  const std::string url = peer->url();
  _listed(url);
  EXPECT_EQ(call(url, "endless-body", Json::object()).text,
            fmt::format("Failed: POST {} refused: its answer is larger than {} bytes", url, ANSWER_ROOM));
  EXPECT_EQ(call(url, "endless-line", Json::object()).text,
            fmt::format("Failed: The server's stream sent a line of more than {} bytes", ANSWER_ROOM));
  EXPECT_EQ(call(url, "echo", {{"text", "still here"}}).text, "echo: still here");
}

TEST_F(Mcp, RestartedServerGetsANewSessionUnseen) {
  auto peer = fixture_http();
  _listed(peer->url());
  peer->restart();  // the new server knows no session
  std::filesystem::remove(record);
  EXPECT_EQ(call(peer->url(), "echo", {{"text", "hi"}}).text, "echo: hi");
  auto received = messages();
  ASSERT_EQ(received.size(), 4u);
  EXPECT_EQ(received[0]["method"], "tools/call");  // refused with 404
  EXPECT_EQ(received[0]["id"], 5);
  EXPECT_EQ(received[1]["method"], "initialize");
  EXPECT_EQ(received[1]["id"], 6);  // the next free id
  EXPECT_EQ(received[2]["method"], "notifications/initialized");
  EXPECT_EQ(received[3]["method"], "tools/call");
  EXPECT_EQ(received[3]["id"], 5);  // sent again as it was
}

TEST_F(Mcp, ASessionLostAgainIsAnError) {
  auto peer = fixture_http(true);
  auto [ok, words] = status(peer->url());
  EXPECT_FALSE(ok);
  EXPECT_EQ(words.rfind("404 Not Found: ", 0), 0u) << words;
  EXPECT_NE(words.find("Session not found"), std::string::npos);
}

TEST_F(Mcp, AToolListThatNeverEndsIsRefused) {
  struct Case {
    std::string paging, error;
    long pages;  // tools/list requests the server saw
  };
  const std::vector<Case> cases{
      {"circle", std::string(LIST_REPEATS), 3},
      {"endless", fmt::format("The server's tool list runs past {} pages", LIST_PAGES), LIST_PAGES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paging);
    std::filesystem::remove(record);
    McpHttpPeer::Options options;
    options.record = record;
    options.env["FIXTURE_PAGING"] = c.paging;
    McpHttpPeer peer(McpHttpPeer::Kind::Fixture, options);
    const std::string url = use(peer.url());
    EXPECT_EQ(status(url), std::make_pair(false, c.error));
    auto received = messages();
    EXPECT_EQ(std::count_if(received.begin(), received.end(),
                            [](const Json& m) { return m["method"] == "tools/list"; }),
              c.pages);
    Offer offer = tools({{"Endless", url}});
    EXPECT_TRUE(offer.specs.empty());
    ASSERT_EQ(offer.failed.size(), 1u);
    EXPECT_EQ(offer.failed[0], std::make_pair(std::string("Endless"), c.error));
    _drop(url);
  }
}

// ---- Local servers

TEST_F(Mcp, LocalServerRunsThroughTheLoginShellsProfile) {
  fs::create_directories(home / "bin");
  const fs::path script = home / "bin" / "fixture-peer";
  base::files::write_atomic(script, "#!/bin/sh\nexec env " + testing::fixture_command(record) + "\n", 0700);
  base::files::write_atomic(home / ".profile",
                            "echo 'Welcome back to your shell'\nexport PATH=\"$HOME/bin:$PATH\"\n");
  const std::string url = use("fixture-peer");
  EXPECT_EQ(call(url, "echo", {{"text", "through the profile"}}).text, "echo: through the profile");
}

TEST_F(Mcp, SilentServerTimesOutAndExitedServerRestarts) {
  const std::string url = fixture_stdio();
  _listed(url);
  auto clock = std::make_shared<base::TestClock>();
  base::set_clock(clock);

  std::string silent;
  std::thread waiting([&] { silent = call(url, "hang", Json::object()).text; });
  ASSERT_TRUE(eventually([&] { return clock->waiters() == 1; }));
  clock->advance(TIMEOUT);
  waiting.join();
  EXPECT_EQ(silent, "Failed: No answer in 60 seconds");

  EXPECT_EQ(call(url, "exit", Json::object()).text, "Failed: The server exited");
  EXPECT_EQ(call(url, "echo", {{"text", "back"}}).text, "echo: back");
  auto received = messages();
  EXPECT_EQ(std::count_if(received.begin(), received.end(),
                          [](const Json& m) { return m["method"] == "initialize"; }),
            2);
}

TEST_F(Mcp, DroppingALocalServerEndsItsProcess) {
  // The home folder as an argument the server ignores: what finds this test's process.
  const std::string url = use(testing::fixture_command(record) + " " + home.path().string());
  _listed(url);
  base::ProcessOptions pgrep;
  pgrep.argv = {"pgrep", "-f", home.path().string()};
  ASSERT_TRUE(base::run_process(pgrep).ok()) << "the server should be running";
  _drop(url);
  EXPECT_TRUE(eventually([&] { return !base::run_process(pgrep).ok(); }));
}

// ---- Offered tools

TEST(McpSlug, NamesBecomePrefixes) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Jira and Confluence", "Jira_and_Confluence"},
      {"!!!", "mcp"},
      {"", "mcp"},
      {"שרת", "mcp"},
      {"  My-Server_1 ", "My-Server_1"},
      {"Notion (work)", "Notion_work"},
      {"a--b__c", "a--b__c"},
      {"__x__", "x"},
      {"GitHub: issues & PRs", "GitHub_issues_PRs"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(slug(name), expected) << name;
}

TEST(McpLocal, CommandsAreWhatIsNotAnAddress) {
  EXPECT_FALSE(local("https://mcp.example.com/mcp"));
  EXPECT_FALSE(local("http://127.0.0.1:3000/mcp"));
  EXPECT_TRUE(local("npx -y some-server"));
  EXPECT_TRUE(local("HTTPS://upper.example.com"));
}

TEST(McpCredentials, GoOnlyOverHttpsOrToThisMachine) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"https://mcp.example.com/mcp", true},
      {"http://127.0.0.1:3000/mcp", true},
      {"http://127.1.2.3/mcp", true},
      {"http://localhost:8080/mcp", true},
      {"http://[::1]:8080/mcp", true},
      {"http://mcp.example.com/mcp", false},
      {"http://127.example.com/mcp", false},
      {"http://10.0.0.5/mcp", false},
      {"ftp://127.0.0.1/mcp", false},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(detail::carries_credentials(url), expected) << url;
}

TEST_F(Mcp, OffersToolsUnderTheServersSlug) {
  const std::string url = fixture_stdio();
  const std::string missing = use("/no/such/server");
  Offer offer = tools({{"Fixture", url}, {"Gone", missing}});

  ASSERT_EQ(offer.failed.size(), 1u);
  EXPECT_EQ(offer.failed[0].first, "Gone");
  EXPECT_EQ(offer.failed[0].second, "The server exited");

  std::map<std::string, Json> specs;
  for (const Json& tool_spec : offer.specs) {
    EXPECT_LE(tool_spec["name"].get<std::string>().size(), 64u);
    specs[tool_spec["name"].get<std::string>()] = tool_spec;
  }
  ASSERT_EQ(specs.size(), offer.specs.size());  // no name offered twice
  ASSERT_EQ(offer.specs.size(), 18u);

  const Json& echo = specs.at("Fixture__echo");
  EXPECT_EQ(echo["description"], "(Fixture) Says the text back");
  EXPECT_EQ(echo["parameters"],
            (Json{{"type", "object"}, {"properties", {{"text", {{"type", "string"}}}}}}));
  EXPECT_TRUE(offer.run.at("Fixture__echo").read_only);
  EXPECT_FALSE(offer.run.at("Fixture__hang").read_only);
  EXPECT_EQ(offer.run.at("Fixture__echo").url, url);

  EXPECT_EQ(specs.at("Fixture__bare")["description"], "(Fixture) bare");
  EXPECT_EQ(specs.at("Fixture__bare")["parameters"], (Json{{"type", "object"}, {"properties", Json::object()}}));
  EXPECT_EQ(specs.at("Fixture__half-schema")["parameters"],
            (Json{{"required", {"x"}}, {"type", "object"}, {"properties", Json::object()}}));
  EXPECT_EQ(specs.at("Fixture__styled")["description"],
            "(Fixture) Finds flights.\n\n## Limits\nTen at most.");
  EXPECT_EQ(specs.at("Fixture__display-only")["description"], "(Fixture) display-only");

  // Two long names equal in their first 64 characters: each keeps a run entry of its own.
  const std::string cut = std::string("Fixture__a_tool_name_long_enough_to_pass_the_sixty_four_character_limit_").substr(0, 64);
  const std::string second = cut.substr(0, 62) + "_2";
  ASSERT_TRUE(offer.run.count(cut));
  ASSERT_TRUE(offer.run.count(second));
  EXPECT_EQ(offer.run.at(cut).name, "a_tool_name_long_enough_to_pass_the_sixty_four_character_limit_one");
  EXPECT_EQ(offer.run.at(second).name, "a_tool_name_long_enough_to_pass_the_sixty_four_character_limit_two");
  EXPECT_EQ(call(url, offer.run.at(second).name, Json::object()).text,
            "called a_tool_name_long_enough_to_pass_the_sixty_four_character_limit_two");
}

// A name source over a set of taken names, counting its looks.
struct TakenNames {
  std::set<std::string> names;
  long looks = 0;
  OfferedNames source() {
    return OfferedNames([this](const std::string& name) {
      ++looks;
      return names.count(name) > 0;
    });
  }
  std::string take(OfferedNames& offered, const std::string& full) {
    std::string name = offered(full);
    names.insert(name);
    return name;
  }
};

TEST(McpOfferedNames, TakenNamesGetTheFirstFreeSuffix) {
  const std::string long_name = "S__" + std::string(70, 'a');
  const std::string cut = long_name.substr(0, 64);
  struct Case {
    std::string label;
    std::vector<std::string> fulls, offered;
  };
  const std::vector<Case> cases{
      {"distinct", {"S__a", "S__b"}, {"S__a", "S__b"}},
      {"one name thrice", {"S__x", "S__x", "S__x"}, {"S__x", "S__x_2", "S__x_3"}},
      {"a suffix taken by a tool's own name", {"S__x_2", "S__x", "S__x", "S__x_3", "S__x"},
       {"S__x_2", "S__x", "S__x_3", "S__x_3_2", "S__x_4"}},
      {"cut names", {long_name, long_name + "b", long_name}, {cut, cut.substr(0, 62) + "_2", cut.substr(0, 62) + "_3"}},
      {"Hebrew cut by characters", {"S__" + std::string(40, 'b') + "שלום עולם שלום עולם שלום עולם", "S__" + std::string(40, 'b') + "שלום עולם שלום עולם שלום עולם"},
       {"S__" + std::string(40, 'b') + "שלום עולם שלום עולם ש", "S__" + std::string(40, 'b') + "שלום עולם שלום עולם_2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TakenNames taken;
    auto offered = taken.source();
    std::vector<std::string> got;
    for (const auto& full : c.fulls) got.push_back(taken.take(offered, full));
    EXPECT_EQ(got, c.offered);
  }
}

TEST(McpOfferedNames, ManyToolsOfOneNameCostALookOrTwoEach) {
  constexpr int tools = 10000;
  TakenNames taken;
  auto offered = taken.source();
  for (int i = 1; i <= tools; ++i) {
    const std::string name = taken.take(offered, "S__same");
    ASSERT_EQ(name, i == 1 ? std::string("S__same") : fmt::format("S__same_{}", i));
  }
  EXPECT_EQ(taken.names.size(), std::size_t(tools));
  EXPECT_LE(taken.looks, 2L * tools);
}

// ---- Sign-in hooks

TEST_F(Mcp, KeptTokensAreSentAndRefreshedOnRefusal) {
  auto peer = fixture_http(false, "fresh");
  std::atomic<int> refreshes = 0;
  std::string token = "stale";
  SignIn hooks;
  hooks.tokens = [&](const std::string&) { return Json{{"access_token", token}}; };
  hooks.refresh = [&](const std::string&) {
    ++refreshes;
    token = "fresh";
    return true;
  };
  set_sign_in(hooks);
  EXPECT_EQ(call(peer->url(), "echo", {{"text", "signed"}}).text, "echo: signed");
  EXPECT_EQ(refreshes, 1);
  std::vector<Json> sent;
  for (const Json& entry : testing::recorded(record)) {
    if (entry.contains("headers")) sent.push_back(entry["headers"]);
  }
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent.front()["authorization"], "Bearer stale");  // refused: no such token
  EXPECT_EQ(sent.back()["authorization"], "Bearer fresh");
}

TEST_F(Mcp, RefusedSignInReadsAsNeedingOne) {
  auto peer = fixture_http(false, "secret");
  const std::string url = peer->url();
  EXPECT_EQ(status(url), std::make_pair(false, std::string(SIGN_IN_STATUS)));
  Offer offer = tools({{"Private", url}});
  ASSERT_EQ(offer.failed.size(), 1u);
  EXPECT_EQ(offer.failed[0].second, NEEDS_SIGN_IN);
  EXPECT_EQ(call(url, "echo", Json::object()).text, SIGNED_OUT);

  std::string challenge;
  std::string token;
  SignIn hooks;
  hooks.tokens = [&](const std::string&) { return Json{{"access_token", token}}; };
  hooks.sign_in = [&](const std::string&, const std::string& given) {
    challenge = given;
    token = "secret";
  };
  set_sign_in(hooks);
  EXPECT_EQ(check(url), std::make_pair(true, std::string("18 tools")));
  EXPECT_EQ(challenge, R"(Bearer resource_metadata="http://127.0.0.1/meta")");
}

// One of this machine's own addresses that is not a loopback one, as another computer would
// reach it; nullopt when it has none.
std::optional<std::string> outward_address() {
  ifaddrs* all = nullptr;
  if (::getifaddrs(&all) != 0) return std::nullopt;
  std::optional<std::string> found;
  for (ifaddrs* a = all; a && !found; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK)) continue;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text)) found = text;
  }
  ::freeifaddrs(all);
  return found;
}

TEST_F(Mcp, AKeyHeldBackFromPlainHttpElsewhereIsSaid) {
  const auto address = outward_address();
  if (!address) GTEST_SKIP() << "this machine has no address but loopback";
  McpHttpPeer::Options options;
  options.record = record;
  options.token = "secret";
  options.host = *address;
  McpHttpPeer peer(McpHttpPeer::Kind::Fixture, options);
  const std::string url = use(peer.url());
  ASSERT_FALSE(detail::carries_credentials(url));
  std::atomic<int> sign_ins = 0;
  SignIn hooks;
  hooks.credentials = [](const std::string&) { return Json{{"header", "Authorization: Bearer secret"}}; };
  hooks.sign_in = [&](const std::string&, const std::string&) { ++sign_ins; };
  set_sign_in(hooks);

  const auto withheld = std::make_pair(false, std::string(KEY_WITHHELD));
  EXPECT_EQ(status(url), withheld);
  EXPECT_EQ(check(url), withheld);
  EXPECT_EQ(sign_ins, 0);  // a sign-in would not get the key there either
  Offer offer = tools({{"Plain", url}});
  ASSERT_EQ(offer.failed.size(), 1u);
  EXPECT_EQ(offer.failed[0].second, KEY_WITHHELD);
  EXPECT_EQ(call(url, "echo", Json::object()).text, "Failed: " + std::string(KEY_WITHHELD));
  auto entries = testing::recorded(record);
  ASSERT_FALSE(entries.empty());
  for (const Json& entry : entries) {
    if (entry.contains("headers")) EXPECT_FALSE(entry["headers"].contains("authorization"));
  }
}

TEST_F(Mcp, AFixedHeaderReplacesTokensAndItsRefusalIsNamed) {
  auto peer = fixture_http(false, "secret");
  std::string header = "  Authorization :  Bearer secret ";
  SignIn hooks;
  hooks.credentials = [&](const std::string&) { return Json{{"header", header}}; };
  hooks.tokens = [](const std::string&) { return Json{{"access_token", "never sent"}}; };
  set_sign_in(hooks);
  EXPECT_EQ(status(peer->url()), std::make_pair(true, std::string("18 tools")));
  header = "Authorization: Bearer wrong";
  _drop(peer->url());
  EXPECT_EQ(status(peer->url()), std::make_pair(false, std::string(HEADER_REFUSED)));
}

// ---- Status, Connect and the tool-name cache

TEST_F(Mcp, StatusAfterConnectAnswersFromTheSameListing) {
  auto clock = std::make_shared<base::TestClock>();
  base::set_clock(clock);
  auto peer = fixture_http();
  EXPECT_EQ(check(peer->url()), std::make_pair(true, std::string("18 tools")));
  const std::size_t sent = messages().size();
  EXPECT_EQ(status(peer->url()), std::make_pair(true, std::string("18 tools")));
  EXPECT_EQ(messages().size(), sent);  // no request

  clock->advance(LIST_FOR + 1);
  EXPECT_EQ(status(peer->url()), std::make_pair(true, std::string("18 tools")));
  EXPECT_EQ(messages().size(), sent + 3);  // listed again, three pages, same session

  EXPECT_EQ(check(peer->url()), std::make_pair(true, std::string("18 tools")));
  EXPECT_EQ(messages()[sent + 3]["method"], "initialize");  // Connect always starts afresh
}

TEST_F(Mcp, CacheFileIsRewrittenOnlyWhenNamesChange) {
  // A command with a Hebrew comment: its key is written with the character escaped.
  const std::string url = use(testing::fixture_command(record) + " # שרת");
  const fs::path cache = home / ".kelbrin_mcp_tools.json";
  EXPECT_TRUE(known(url).empty());
  _listed(url);
  const auto names = known(url);
  ASSERT_EQ(names.size(), 18u);
  EXPECT_EQ(names.front(), "echo");
  const std::string written = *base::files::read(cache);
  EXPECT_EQ(written.find("שרת"), std::string::npos);
  EXPECT_NE(written.find("\\u05e9\\u05e8\\u05ea"), std::string::npos);
  EXPECT_EQ(written.find(", "), std::string::npos);  // compact
  EXPECT_EQ(fs::status(cache).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // Same names: the file is left as it is, even in another layout.
  Json mine = base::parse_json(written);
  mine["other"] = Json::array({"kept"});
  const std::string relaid = base::dump(mine, {.indent = 2});
  base::files::write_atomic(cache, relaid);
  _drop(url);
  _listed(url);
  EXPECT_EQ(*base::files::read(cache), relaid);

  // Changed names: this server's entry is replaced, the others stay.
  mine[url] = Json::array({"old"});
  base::files::write_atomic(cache, base::dump(mine));
  _drop(url);
  _listed(url);
  EXPECT_EQ(known(url), names);
  EXPECT_EQ(known("other"), std::vector<std::string>{"kept"});

  base::files::write_atomic(cache, "not json");
  EXPECT_TRUE(known(url).empty());
}

TEST_F(Mcp, ThreadsSharingAServerNeverOverlapItsRequests) {
  auto peer = fixture_http();
  std::vector<std::thread> threads;
  std::atomic<int> good = 0;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 3; ++i) {
        if (_listed(peer->url()).size() == 18u) ++good;
        if (call(peer->url(), "slow", Json::object()).text == "slow") ++good;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(good, 8 * 3 * 2);
  int handled = 0;
  for (const Json& entry : testing::recorded(record)) {
    if (!entry.contains("in_flight")) continue;
    ++handled;
    EXPECT_EQ(entry["in_flight"], 1);
  }
  EXPECT_GE(handled, 8 * 3);
}

// ---- Plain JSON requests for sign-in discovery

TEST(McpJson, FirstJsonAnswerAndRefusals) {
  httplib::Server server;
  std::string posted, posted_type;
  server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("nope", "text/plain");
  });
  server.Get("/html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html></html>", "text/html");
  });
  server.Get("/meta", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(fmt::format(R"({{"agent": "{}"}})", req.get_header_value("User-Agent")),
                    "application/json");
  });
  server.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"padding": ")" + std::string(JSON_ROOM, 'p') + R"("})", "application/json");
  });
  server.Post("/token", [&](const httplib::Request& req, httplib::Response& res) {
    posted = req.body;
    posted_type = req.get_header_value("Content-Type");
    res.set_content(R"({"access_token": "t"})", "application/json");
  });
  // One request per connection: a client's kept connection would hold up the server's stop.
  server.set_keep_alive_max_count(1);
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  const std::string root = fmt::format("http://127.0.0.1:{}", port);

  auto first = detail::_first({root + "/missing", root + "/html", root + "/meta"});
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)["agent"], "Orvessa");
  EXPECT_FALSE(detail::_first({root + "/missing"}));
  EXPECT_EQ((*detail::_first({root + "/huge", root + "/meta"}))["agent"], "Orvessa");
  try {
    detail::_json(root + "/huge");
    ADD_FAILURE() << "an answer past its room raises";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()),
              fmt::format("GET {}/huge refused: its answer is larger than {} bytes", root, JSON_ROOM));
  }

  Json token = detail::_json(root + "/token", Json{{"grant_type", "refresh_token"}, {"refresh_token", "a b&c"}},
                             {}, true);
  EXPECT_EQ(token["access_token"], "t");
  EXPECT_EQ(posted, "grant_type=refresh_token&refresh_token=a%20b%26c");
  EXPECT_EQ(posted_type, "application/x-www-form-urlencoded");
  detail::_json(root + "/token", Json{{"client_name", "Orvessa"}});
  EXPECT_EQ(posted, R"({"client_name": "Orvessa"})");
  EXPECT_EQ(posted_type, "application/json");

  try {
    detail::_json(root + "/missing");
    ADD_FAILURE() << "a refusal raises";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "404 Not Found: nope");
  }
  server.stop();
  serving.join();
}

}  // namespace
}  // namespace agent::mcp
