#include "build_paths.h"
#include "testing/mcp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

#include "base/process.h"
#include "base/text.h"

namespace testing {
namespace {

namespace fs = std::filesystem;

fs::path peers_dir() { return fs::path(ORVESSA_SOURCE_DIR) / "testing" / "mcp"; }
fs::path everything_script() {
  return peers_dir() / "node_modules/@modelcontextprotocol/server-everything/dist/index.js";
}
fs::path fixture_script() { return peers_dir() / "fixture_server.mjs"; }
fs::path oauth_script() { return peers_dir() / "oauth_server.mjs"; }

std::string node() {
  auto found = base::find_program("node");
  if (!found) throw std::runtime_error("node is not installed");
  return *found;
}

std::string quoted(const std::string& word) {
  return "'" + base::text::replace_all(word, "'", "'\\''") + "'";
}

// A port no one listens on now: the system picks it for a socket that is closed at once.
int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("no free loopback port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace

std::optional<std::string> mcp_peers_missing() {
  if (!fs::exists(everything_script()) || !fs::exists(peers_dir() / "node_modules/@modelcontextprotocol/sdk")) {
    return "the MCP test peers are not installed (scripts/npm_deps.sh)";
  }
  return std::nullopt;
}

std::string everything_command() {
  return fmt::format("{} {} stdio", quoted(node()), quoted(everything_script().string()));
}

std::string fixture_command(const fs::path& record) {
  return fmt::format("FIXTURE_RECORD={} {} {} stdio", quoted(record.string()), quoted(node()),
                     quoted(fixture_script().string()));
}

McpHttpPeer::McpHttpPeer(Kind kind) : McpHttpPeer(kind, Options()) {}

McpHttpPeer::McpHttpPeer(Kind kind, Options options) : kind_(kind), options_(std::move(options)) {
  // Our own peers bind a port the system picks and print it, so that no test running beside
  // this one can take it between picking and binding; the third-party one takes the port given.
  if (kind_ == Kind::Everything) port_ = free_port();
  start();
}

McpHttpPeer::~McpHttpPeer() { stop(); }

std::string McpHttpPeer::url() const { return root() + "/mcp"; }

std::string McpHttpPeer::root() const { return fmt::format("http://{}:{}", options_.host, port_); }

void McpHttpPeer::restart() {
  stop();
  start();
}

void McpHttpPeer::start() {
  base::ProcessOptions options;
  if (kind_ == Kind::Everything) {
    options.argv = {node(), everything_script().string(), "streamableHttp"};
  } else if (kind_ == Kind::OAuth) {
    options.argv = {node(), oauth_script().string()};
    if (!options_.record.empty()) options.env_set["OAUTH_RECORD"] = options_.record.string();
    for (const auto& [name, value] : options_.env) options.env_set[name] = value;
  } else {
    options.argv = {node(), fixture_script().string(), "http"};
    if (!options_.record.empty()) options.env_set["FIXTURE_RECORD"] = options_.record.string();
    if (options_.lose_sessions) options.env_set["FIXTURE_LOSE_SESSIONS"] = "1";
    if (!options_.token.empty()) options.env_set["FIXTURE_TOKEN"] = options_.token;
    for (const auto& [name, value] : options_.env) options.env_set[name] = value;
    options.env_set["FIXTURE_HOST"] = options_.host;
  }
  options.env_set["PORT"] = std::to_string(port_);
  options.merge_stderr = true;
  process_ = std::make_shared<base::Child>(options);
  for (;;) {
    auto line = process_->read_line(30);
    if (!line) throw std::runtime_error("the MCP peer did not start");
    constexpr std::string_view LISTENING = "listening on port ";
    if (const auto at = line->find(LISTENING); at != std::string::npos) {
      // A restart binds the port the first start was given, so the peer's address stays.
      if (port_ == 0) port_ = std::stoi(line->substr(at + LISTENING.size()));
      break;
    }
  }
  drain_ = std::thread([process = process_] {
    while (process->read_line()) {
    }
  });
}

void McpHttpPeer::stop() {
  if (!process_) return;
  process_->kill(9);
  if (drain_.joinable()) drain_.join();
  process_->wait();
  process_.reset();
}

std::vector<base::Json> recorded(const fs::path& record) {
  std::vector<base::Json> entries;
  std::ifstream in(record);
  for (std::string line; std::getline(in, line);) {
    if (auto entry = base::try_parse_json(line)) entries.push_back(*entry);
  }
  return entries;
}

BashLoginShell::BashLoginShell() {
  if (const char* shell = std::getenv("SHELL")) old_ = shell;
  setenv("SHELL", "/bin/bash", 1);
}

BashLoginShell::~BashLoginShell() {
  if (old_) {
    setenv("SHELL", old_->c_str(), 1);
  } else {
    unsetenv("SHELL");
  }
}

}  // namespace testing
