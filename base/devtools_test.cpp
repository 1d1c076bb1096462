#include "base/devtools.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/base64.h"
#include "testing/error_text.h"
#include "testing/fixtures/devtools_peer.h"

namespace {

using base::BrowserError;
using base::Connection;
using base::Json;

std::string message_of(const std::function<void()>& action) {
  return testing::error_text<BrowserError>(action);
}

TEST(DevToolsConnection, RefusesEveryEndpointButTheLoopbackBrowser) {
  testing::DevToolsPeer peer;
  const std::string port = std::to_string(peer.port());
  for (const std::string& address :
       {"ws://localhost:" + port + "/devtools/browser/x", "ws://10.1.2.3:" + port + "/devtools/browser/x",
        "wss://127.0.0.1:" + port + "/devtools/browser/x", "ws://127.0.0.1:" + port + "/devtools/page/x",
        "http://127.0.0.1:" + port + "/devtools/browser/x", "ws://[::1]:" + port + "/devtools/browser/x",
        "ws://user@127.0.0.1:" + port + "/devtools/browser/x", std::string("not an address")}) {
    EXPECT_EQ(message_of([&] { Connection(address, nullptr); }),
              "Refused an unrecognized Chrome debugging endpoint.")
        << address;
  }
  EXPECT_TRUE(peer.commands().empty());
}

TEST(DevToolsConnection, SendsNoOriginAndNumbersItsCommands) {
  testing::DevToolsPeer peer;
  Connection connection(peer.address(), nullptr);
  EXPECT_EQ(connection.call("Browser.getVersion"), Json::object());
  connection.call("Page.enable", Json::object(), std::string("S1"));
  EXPECT_FALSE(peer.opening_headers().contains("origin"));
  auto commands = peer.commands();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], Json::parse(R"({"id":1,"method":"Browser.getVersion","params":{}})"));
  EXPECT_EQ(commands[1],
            Json::parse(R"({"id":2,"method":"Page.enable","params":{},"sessionId":"S1"})"));
}

TEST(DevToolsConnection, EventsBeforeTheReplyReachTheHandlerAndForeignRepliesAreDropped) {
  testing::DevToolsPeer peer;
  peer.set_script([](const Json& command) -> std::vector<std::string> {
    return {R"({"method":"Browser.downloadWillBegin","params":{"guid":"g1"}})",
            R"({"id":999,"result":{"product":"someone else's"}})",
            testing::DevToolsPeer::reply(command, {{"product", "Chrome/1"}})};
  });
  std::vector<Json> events;
  Connection connection(peer.address(), [&](const Json& event) { events.push_back(event); });
  EXPECT_EQ(connection.call("Browser.getVersion"), Json({{"product", "Chrome/1"}}));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["params"]["guid"], "g1");
}

TEST(DevToolsConnection, ErrorRepliesRaiseTheirMessageAndKeepTheConnection) {
  testing::DevToolsPeer peer;
  peer.set_script([](const Json& command) -> std::vector<std::string> {
    const std::string id = std::to_string(command["id"].get<int>());
    if (command["method"] == "Target.getTargetInfo")
      return {R"({"id":)" + id + R"(,"error":{"code":-32602,"message":"No target with given id found"}})"};
    if (command["method"] == "Page.navigate") return {R"({"id":)" + id + R"(,"error":{}})"};
    return {R"({"id":)" + id + "}"};
  });
  Connection connection(peer.address(), nullptr);
  EXPECT_EQ(message_of([&] { connection.call("Target.getTargetInfo"); }),
            "No target with given id found");
  EXPECT_EQ(message_of([&] { connection.call("Page.navigate"); }), "Chrome rejected the command.");
  EXPECT_TRUE(connection.is_open());
  EXPECT_EQ(connection.call("Browser.getVersion"), Json::object());  // a reply without a result
}

TEST(DevToolsConnection, AnEmptyMessageMeansChromeDisconnected) {
  testing::DevToolsPeer peer;
  peer.set_script([](const Json&) -> std::vector<std::string> { return {""}; });
  Connection connection(peer.address(), nullptr);
  EXPECT_EQ(message_of([&] { connection.call("Browser.getVersion"); }),
            "Chrome disconnected. Inspect the page before retrying any action.");
}

// Each of these closes the connection: the command may have run, and nothing retries it.
TEST(DevToolsConnection, FailuresDuringACommandCloseTheConnection) {
  struct Case {
    const char* name;
    std::vector<std::string> answer;
    bool failing_handler;
    double timeout;
    const char* kind;
  };
  const Case cases[] = {
      {"silence past the limit", {}, false, 0.05, "TimeoutError"},
      {"unreadable JSON", {"{not json"}, false, 5, "JSONDecodeError"},
      {"a failing event handler", {R"({"method":"Page.loadEventFired"})"}, true, 5, "EventHandlerError"},
  };
  for (const auto& c : cases) {
    testing::DevToolsPeer peer;
    peer.set_script([&](const Json&) { return c.answer; });
    Connection connection(peer.address(), [&](const Json&) {
      if (c.failing_handler) throw std::runtime_error("handler broke");
    });
    EXPECT_EQ(message_of([&] { connection.call("Browser.getVersion", Json::object(), {}, c.timeout); }),
              std::string("Chrome connection failed (") + c.kind +
                  "). The command may have run; inspect before retrying.")
        << c.name;
    EXPECT_FALSE(connection.is_open()) << c.name;
    EXPECT_NE(message_of([&] { connection.call("Browser.getVersion"); }), "(no error)") << c.name;
  }
}

TEST(DevToolsConnection, AClosedPortCannotBeOpened) {
  int port = 0;
  {
    testing::DevToolsPeer peer;
    port = peer.port();
  }
  EXPECT_EQ(message_of([&] {
              Connection("ws://127.0.0.1:" + std::to_string(port) + "/devtools/browser/x", nullptr);
            }),
            "Chrome's debugging connection could not be opened (ConnectionRefusedError).");
}

// The opening answer is checked as the protocol asks: a 101 over HTTP/1.1 that upgrades the
// connection to a WebSocket with the accept key this key owes, tokens in any case.
TEST(DevToolsConnection, AnAnswerThatOpensNoWebSocketFailsTheOpening) {
  struct Case {
    const char* name;
    std::string (*answer)(const std::string& accept);
    const char* failure;
  };
  const Case cases[] = {
      {"upgrades among other tokens",
       [](const std::string& accept) {
         return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: WebSocket\r\n"
                "Connection: keep-alive, upgrade\r\nSec-WebSocket-Accept: " + accept + "\r\n\r\n";
       },
       nullptr},
      {"another key's accept",
       [](const std::string&) {
         return std::string("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                            "Connection: Upgrade\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
       },
       "WebSocketError"},
      {"no accept",
       [](const std::string&) {
         return std::string("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n");
       },
       "WebSocketError"},
      {"no upgrade",
       [](const std::string& accept) {
         return "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
                accept + "\r\n\r\n";
       },
       "WebSocketError"},
      {"a refusal",
       [](const std::string&) { return std::string("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n"); },
       "WebSocketError"},
      {"an older HTTP",
       [](const std::string& accept) {
         return "HTTP/1.0 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Accept: " + accept + "\r\n\r\n";
       },
       "WebSocketError"},
      {"no HTTP at all", [](const std::string&) { return std::string("SSH-2.0-OpenSSH\r\n\r\n"); }, "OSError"},
      {"silence, then the end", [](const std::string&) { return std::string(); }, "OSError"},
  };
  for (const auto& c : cases) {
    testing::DevToolsPeer peer;
    peer.set_opening(c.answer);
    const std::string expected =
        c.failure ? std::string("Chrome's debugging connection could not be opened (") + c.failure + ")."
                  : "(no error)";
    EXPECT_EQ(message_of([&] { Connection(peer.address(), nullptr); }), expected) << c.name;
  }
}

TEST(DevToolsConnection, TheOpeningRequestNamesTheHostAndTheProgram) {
  testing::DevToolsPeer peer;
  Connection connection(peer.address(), nullptr);
  connection.call("Browser.getVersion");
  auto headers = peer.opening_headers();
  EXPECT_EQ(headers["host"], "127.0.0.1:" + std::to_string(peer.port()));
  EXPECT_EQ(headers["user-agent"], "Orvessa");
  EXPECT_EQ(headers["sec-websocket-version"], "13");
  EXPECT_EQ(base::unbase64_strict(headers["sec-websocket-key"]).value_or("").size(), 16u);
}

}  // namespace
