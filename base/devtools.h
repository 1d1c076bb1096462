#pragma once
// One WebSocket connection to a Chromium browser's DevTools endpoint on this machine, carrying
// the protocol's JSON commands and events. Only the browser-level endpoint on the IPv4
// loopback address is accepted. One command is in flight at a time, and events are read only
// while a command waits for its reply: nothing reads the socket between commands.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/json.h"

namespace base {

// A failure of the browser, worded for the model that asked for the browser's work.
struct BrowserError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The opening time-out and each command's time-out, in seconds.
inline constexpr double TIMEOUT = 15;

class Connection {
 public:
  // Receives each event ({"method", "params", "sessionId"?}) on the thread of the command
  // whose wait read it. An exception from it closes the connection.
  using EventHandler = std::function<void(const Json& event)>;

  // Opens ws://127.0.0.1:<port>/devtools/browser/<id> within timeout seconds, with no
  // Origin header and no proxy. Throws BrowserError.
  Connection(const std::string& address, EventHandler on_event, double timeout = TIMEOUT);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Sends one command and returns its `result` (an empty object when the reply has none).
  // With a session id, Chromium routes the command to the tab attached under it. Throws
  // BrowserError: with Chromium's own message when it answers with an error (the connection
  // stays open), or after closing the connection on a time-out, a socket failure, unreadable
  // JSON or a failing event handler.
  Json call(const std::string& method, const Json& params = Json::object(),
            const std::optional<std::string>& session = std::nullopt, double timeout = TIMEOUT);

  void close();
  bool is_open() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  EventHandler on_event_;
  long long last_id_ = 0;
  mutable std::recursive_mutex lock_;
};

}  // namespace base
