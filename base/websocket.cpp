#include "base/websocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <wslay/wslay.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <new>

#include "base/base64.h"
#include "base/digest.h"
#include "base/text.h"

namespace base::websocket {
namespace {

// The protocol's fixed suffix of the key whose digest answers the opening request.
constexpr std::string_view ACCEPT_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
// As much head as an HTTP parser of the handshake takes before it gives up.
constexpr std::size_t HEAD_LIMIT = 8192;

Failure failure_of(int error) {
  switch (error) {
    case ETIMEDOUT: return Failure::timed_out;
    case ECONNREFUSED: return Failure::refused;
    case ECONNRESET: return Failure::reset;
    case EPIPE: return Failure::broken_pipe;
    default: return Failure::other;
  }
}

bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// Waits until the socket is ready for the events (or has failed, which the next call on it
// tells), or throws `timed_out` at the deadline.
void wait_for(int fd, short events, Deadline deadline) {
  while (true) {
    int wait_ms = -1;
    if (deadline) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      wait_ms = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
    }
    pollfd ready{fd, events, 0};
    int n = ::poll(&ready, 1, wait_ms);
    if (n > 0) return;
    if (n == 0) throw Error(Failure::timed_out);
    if (errno != EINTR) throw Error(failure_of(errno));
  }
}

}  // namespace

Clock::time_point deadline_in(double seconds) {
  return Clock::now() +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

Error::Error(Failure failure) : std::runtime_error("WebSocket failure"), failure(failure) {}

Fd connect_loopback(int port, Deadline deadline) {
  Fd socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket) throw Error(failure_of(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
    return socket;
  if (errno != EINPROGRESS && errno != EINTR) throw Error(failure_of(errno));
  wait_for(socket.get(), POLLOUT, deadline);
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
  if (error != 0) throw Error(failure_of(error));
  return socket;
}

void write_all(int fd, std::string_view bytes, Deadline deadline) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (would_block(errno)) {
      wait_for(fd, POLLOUT, deadline);
    } else {
      throw Error(failure_of(errno));
    }
  }
}

Head read_head(int fd, Deadline deadline) {
  std::string bytes;
  std::size_t end;
  while ((end = bytes.find("\r\n\r\n")) == std::string::npos) {
    if (bytes.size() >= HEAD_LIMIT) throw Error(Failure::other);
    wait_for(fd, POLLIN, deadline);
    char buffer[4096];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      throw Error(Failure::other);  // the head cut short
    } else if (!would_block(errno)) {
      throw Error(failure_of(errno));
    }
  }
  if (end > HEAD_LIMIT) throw Error(Failure::other);
  Head head;
  head.rest = bytes.substr(end + 4);
  std::string_view lines(bytes.data(), end);
  std::size_t line_end = lines.find("\r\n");
  head.start_line = lines.substr(0, line_end);
  while (line_end != std::string_view::npos) {
    lines.remove_prefix(line_end + 2);
    line_end = lines.find("\r\n");
    std::string_view line = lines.substr(0, line_end);
    std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) throw Error(Failure::other);
    std::string name = text::lower(line.substr(0, colon));
    std::string value = text::strip(line.substr(colon + 1));
    auto [field, added] = head.fields.emplace(name, value);
    if (!added) field->second += ", " + value;
  }
  return head;
}

bool has_token(const Head& head, const std::string& field, std::string_view token) {
  auto found = head.fields.find(field);
  if (found == head.fields.end()) return false;
  for (const auto& piece : text::split(found->second, ",")) {
    if (text::lower(text::strip(piece)) == text::lower(token)) return true;
  }
  return false;
}

std::string accept_key(std::string_view key) {
  return base64(digest::sha1(std::string(key) + std::string(ACCEPT_GUID)));
}

Session::Session(Fd socket, Role role, std::string already_read, std::size_t message_limit)
    : socket_(std::move(socket)), already_read_(std::move(already_read)) {
  // A message goes out as soon as it is whole, not held back until the one before it is
  // acknowledged; its frame's pieces are kept together by MSG_MORE. Not a TCP socket: no matter.
  int on = 1;
  ::setsockopt(socket_.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  wslay_event_callbacks callbacks{};
  // The socket is non-blocking: a call that would wait tells wslay so, and the session polls.
  callbacks.recv_callback = [](wslay_event_context_ptr context, uint8_t* buffer, size_t size, int,
                               void* user) -> ssize_t {
    auto& self = *static_cast<Session*>(user);
    if (!self.already_read_.empty()) {
      size_t n = std::min(size, self.already_read_.size());
      self.already_read_.copy(reinterpret_cast<char*>(buffer), n);
      self.already_read_.erase(0, n);
      return static_cast<ssize_t>(n);
    }
    ssize_t n = ::recv(self.socket_.get(), buffer, size, 0);
    if (n > 0) return n;
    if (n < 0 && would_block(errno)) {
      wslay_event_set_error(context, WSLAY_ERR_WOULDBLOCK);
    } else {
      self.socket_failure_ = n == 0 ? Failure::reset : failure_of(errno);
      wslay_event_set_error(context, WSLAY_ERR_CALLBACK_FAILURE);
    }
    return -1;
  };
  callbacks.send_callback = [](wslay_event_context_ptr context, const uint8_t* data, size_t size,
                               int flags, void* user) -> ssize_t {
    auto& self = *static_cast<Session*>(user);
    // A frame's head is sent with the kernel told that its payload follows.
    int more = (flags & WSLAY_MSG_MORE) ? MSG_MORE : 0;
    ssize_t n = ::send(self.socket_.get(), data, size, MSG_NOSIGNAL | more);
    if (n >= 0) return n;
    if (would_block(errno)) {
      wslay_event_set_error(context, WSLAY_ERR_WOULDBLOCK);
    } else {
      self.socket_failure_ = failure_of(errno);
      wslay_event_set_error(context, WSLAY_ERR_CALLBACK_FAILURE);
    }
    return -1;
  };
  callbacks.genmask_callback = [](wslay_event_context_ptr context, uint8_t* buffer, size_t size,
                                  void*) -> int {
    if (RAND_bytes(buffer, static_cast<int>(size)) == 1) return 0;
    wslay_event_set_error(context, WSLAY_ERR_CALLBACK_FAILURE);
    return -1;
  };
  callbacks.on_msg_recv_callback = [](wslay_event_context_ptr,
                                      const wslay_event_on_msg_recv_arg* message, void* user) {
    if (message->opcode != WSLAY_TEXT_FRAME && message->opcode != WSLAY_BINARY_FRAME) return;
    static_cast<Session*>(user)->messages_.emplace_back(reinterpret_cast<const char*>(message->msg),
                                                        message->msg_length);
  };
  int made = role == Role::client ? wslay_event_context_client_init(&context_, &callbacks, this)
                                  : wslay_event_context_server_init(&context_, &callbacks, this);
  if (made != 0) throw std::bad_alloc();
  wslay_event_config_set_max_recv_msg_length(context_, message_limit);
}

Session::~Session() { wslay_event_context_free(context_); }

void Session::flush(Deadline deadline) {
  while (wslay_event_want_write(context_)) {
    socket_failure_.reset();
    if (wslay_event_send(context_) != 0) throw Error(socket_failure_.value_or(Failure::other));
    if (wslay_event_want_write(context_)) wait_for(socket_.get(), POLLOUT, deadline);
  }
}

void Session::send(std::string_view text, Deadline deadline) {
  if (failed_) throw Error(*failed_);
  wslay_event_msg message{WSLAY_TEXT_FRAME, reinterpret_cast<const uint8_t*>(text.data()),
                          text.size()};
  int queued = wslay_event_queue_msg(context_, &message);
  if (queued != 0) throw Error(queued == WSLAY_ERR_NO_MORE_MSG ? Failure::closed : Failure::other);
  try {
    flush(deadline);
  } catch (const Error& error) {
    failed_ = error.failure;  // a frame may be half sent
    throw;
  }
}

std::string Session::receive(Deadline deadline) {
  while (messages_.empty()) {
    if (failed_) throw Error(*failed_);
    if (already_read_.empty()) wait_for(socket_.get(), POLLIN, deadline);
    socket_failure_.reset();
    if (wslay_event_recv(context_) != 0) {
      failed_ = socket_failure_.value_or(Failure::other);
      break;
    }
    // What wslay queued in answer goes out now: a pong, the answer to the peer's close, or
    // the close that ends an exchange the peer broke (reading stops then).
    std::optional<Failure> ended;
    if (wslay_event_get_close_received(context_)) {
      ended = Failure::closed;
    } else if (!wslay_event_get_read_enabled(context_)) {
      ended = Failure::protocol;
    }
    try {
      flush(deadline);
    } catch (const Error& error) {
      if (!ended) ended = error.failure;
    }
    failed_ = ended;
  }
  if (messages_.empty()) throw Error(*failed_);
  std::string message = std::move(messages_.front());
  messages_.pop_front();
  return message;
}

}  // namespace base::websocket
