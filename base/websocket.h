#pragma once
// A WebSocket over a connected TCP socket, for either end, with every wait bounded by poll():
// the pieces of the opening handshake that both ends share, and the messages after it. The
// frames themselves (masking, fragments, pings, the closing exchange, the UTF-8 check of text)
// are libwslay's.
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/unique_fd.h"

struct wslay_event_context;

namespace base::websocket {

using Clock = std::chrono::steady_clock;
// When a wait gives up; none waits as long as it takes. Socket waits are real I/O, measured
// on the steady clock.
using Deadline = std::optional<Clock::time_point>;
Clock::time_point deadline_in(double seconds);

enum class Failure {
  timed_out,    // the deadline passed first
  refused,      // nothing listens on the port
  reset,        // the peer reset the connection, or ended it without closing the WebSocket
  broken_pipe,  // written after the peer stopped reading
  protocol,     // a handshake, frame or message the protocol forbids, or a message too long
  closed,       // the peer closed the WebSocket
  other,        // any other socket failure, or an HTTP head cut short or malformed
};

struct Error : std::runtime_error {
  explicit Error(Failure failure);
  Failure failure;
};

// A non-blocking TCP socket connected to 127.0.0.1:port. Throws Error.
Fd connect_loopback(int port, Deadline deadline);
// Writes every byte to the non-blocking socket. Throws Error.
void write_all(int fd, std::string_view bytes, Deadline deadline);

// An HTTP/1.1 request's or response's head: its first line, its fields with names in small
// letters (a repeated field's values joined by ", "), and the bytes read past it, which
// already belong to the WebSocket.
struct Head {
  std::string start_line;
  std::map<std::string, std::string> fields;
  std::string rest;
};
// Reads a head of at most 8 KiB from the non-blocking socket. Throws Error.
Head read_head(int fd, Deadline deadline);
// Whether the field's comma-separated tokens hold the token, in any case.
bool has_token(const Head& head, const std::string& field, std::string_view token);
// The Sec-WebSocket-Accept that answers a Sec-WebSocket-Key.
std::string accept_key(std::string_view key);

enum class Role { client, server };

// The messages over a socket whose handshake is done. Pings are answered and the peer's close
// is answered in turn while a message is awaited.
class Session {
 public:
  // `already_read`: what followed the handshake's head. A longer message fails the session.
  Session(Fd socket, Role role, std::string already_read, std::size_t message_limit);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Sends one text message. Throws Error.
  void send(std::string_view text, Deadline deadline);
  // The next text or binary message, in the order received. Throws Error: `closed` once the
  // peer's close has been answered, after the messages that came before it.
  std::string receive(Deadline deadline);

 private:
  void flush(Deadline deadline);

  Fd socket_;
  wslay_event_context* context_ = nullptr;
  std::string already_read_;
  std::deque<std::string> messages_;
  std::optional<Failure> socket_failure_;  // the latest, set by the socket's callbacks
  std::optional<Failure> failed_;          // the session's end, kept until its messages are read
};

}  // namespace base::websocket
