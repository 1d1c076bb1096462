#pragma once
// The MCP servers the tests speak to: the reference server from npm and the project's own
// fixture (testing/mcp/), as command lines for a local client or over Streamable HTTP on a
// free loopback port.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"

namespace base {
class Child;
}

namespace testing {

// Why the peers cannot run though node is here (their packages are not installed), or nullopt.
std::optional<std::string> mcp_peers_missing();

// Command lines that start a peer speaking over its standard input and output.
std::string everything_command();
std::string fixture_command(const std::filesystem::path& record);

// A peer over Streamable HTTP on 127.0.0.1 (the fixture: on the host given), ended with the object. OAuth is the sign-in
// fixture (testing/mcp/oauth_server.mjs): an authorization server and, at /mcp, the MCP server
// it guards.
class McpHttpPeer {
 public:
  enum class Kind { Everything, Fixture, OAuth };
  struct Options {
    std::filesystem::path record;  // the fixture's record of what it received
    bool lose_sessions = false;    // the fixture answers 404 to every request naming a session
    std::string token;             // the fixture answers 401 without "Authorization: Bearer token"
    std::map<std::string, std::string> env;  // the fixtures' switches (FIXTURE_..., OAUTH_...)
    std::string host = "127.0.0.1";          // the fixture's address, another of this machine's
  };
  explicit McpHttpPeer(Kind kind);
  McpHttpPeer(Kind kind, Options options);
  ~McpHttpPeer();
  McpHttpPeer(const McpHttpPeer&) = delete;
  McpHttpPeer& operator=(const McpHttpPeer&) = delete;

  std::string url() const;
  // "http://<host>:<port>", where the OAuth fixture's own addresses begin.
  std::string root() const;
  // Ends the server and starts a fresh one on the same port: every session is forgotten.
  void restart();

 private:
  void start();
  void stop();
  Kind kind_;
  Options options_;
  int port_ = 0;
  std::shared_ptr<base::Child> process_;
  std::thread drain_;  // reads the server's log, so a chatty server never blocks on its pipe
};

// Local peers start through the user's login shell: bash, for as long as this lives.
class BashLoginShell {
 public:
  BashLoginShell();
  ~BashLoginShell();
  BashLoginShell(const BashLoginShell&) = delete;
  BashLoginShell& operator=(const BashLoginShell&) = delete;

 private:
  std::optional<std::string> old_;
};

// What the fixture received, in order: {"message": ..., "headers": {...}} per message.
std::vector<base::Json> recorded(const std::filesystem::path& record);

}  // namespace testing
