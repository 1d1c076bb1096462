#include "base/devtools.h"

// The WebSocket is libwslay's frames under an opening handshake written here, over a plain
// socket: Beast took some 50 s to compile this one source, and Debian 12 builds libcurl
// without its WebSocket support.
#include <openssl/rand.h>

#include <charconv>

#include "base/base64.h"
#include "base/url.h"
#include "base/websocket.h"

namespace base {
namespace {

constexpr std::string_view LOOPBACK = "127.0.0.1";
constexpr std::string_view ENDPOINT_PATH = "/devtools/browser/";
// A page's accessibility tree or a full screenshot in Base64 runs to tens of megabytes.
constexpr std::size_t MESSAGE_LIMIT = 128u << 20;

using websocket::Failure;

// The kind of a failure, named as the model is told it: what went wrong, not where.
std::string kind_of(Failure failure) {
  switch (failure) {
    case Failure::timed_out: return "TimeoutError";
    case Failure::refused: return "ConnectionRefusedError";
    case Failure::reset: return "ConnectionResetError";
    case Failure::broken_pipe: return "BrokenPipeError";
    case Failure::protocol:
    case Failure::closed: return "WebSocketError";
    case Failure::other: break;
  }
  return "OSError";
}

BrowserError connection_failed(const std::string& kind) {
  return BrowserError("Chrome connection failed (" + kind +
                      "). The command may have run; inspect before retrying.");
}

struct Endpoint {
  std::string port;
  std::string target;
};

// ws://127.0.0.1[:port]/devtools/browser/<id>, and nothing else.
std::optional<Endpoint> browser_endpoint(const std::string& address) {
  auto parts = url::parse(address);
  if (!parts || parts->scheme != "ws" || parts->host != LOOPBACK || !parts->user.empty() ||
      !parts->password.empty() || !parts->path.starts_with(ENDPOINT_PATH))
    return std::nullopt;
  Endpoint endpoint{parts->port.empty() ? "80" : parts->port, parts->path};
  if (!parts->query.empty()) endpoint.target += "?" + parts->query;
  return endpoint;
}

// "HTTP/1.1 101 Switching Protocols": a version, a three-digit status and maybe a reason.
bool is_status_line(std::string_view line) {
  auto digit = [&](std::size_t at) { return at < line.size() && line[at] >= '0' && line[at] <= '9'; };
  return line.starts_with("HTTP/") && digit(5) && line.substr(6, 1) == "." && digit(7) &&
         line.substr(8, 1) == " " && digit(9) && digit(10) && digit(11) &&
         (line.size() == 12 || line[12] == ' ');
}

// The socket after the opening handshake, and what the browser sent past its answer. Throws
// websocket::Error.
std::pair<Fd, std::string> open_websocket(const Endpoint& endpoint,
                                          websocket::Clock::time_point deadline) {
  int port = -1;
  const char* end = endpoint.port.data() + endpoint.port.size();
  if (std::from_chars(endpoint.port.data(), end, port).ptr != end || port < 0 || port > 65535)
    throw websocket::Error(Failure::other);
  Fd socket = websocket::connect_loopback(port, deadline);

  unsigned char nonce[16];
  if (RAND_bytes(nonce, sizeof nonce) != 1) throw websocket::Error(Failure::other);
  const std::string key = base64(std::string_view(reinterpret_cast<const char*>(nonce), sizeof nonce));
  // No Origin: Chromium refuses a DevTools connection from an origin it was not told to allow.
  websocket::write_all(socket.get(),
                       "GET " + endpoint.target + " HTTP/1.1\r\n"
                       "Host: " + std::string(LOOPBACK) + ":" + endpoint.port + "\r\n"
                       "Upgrade: websocket\r\n"
                       "Connection: Upgrade\r\n"
                       "Sec-WebSocket-Key: " + key + "\r\n"
                       "Sec-WebSocket-Version: 13\r\n"
                       "User-Agent: Orvessa\r\n\r\n",
                       deadline);

  websocket::Head answer = websocket::read_head(socket.get(), deadline);
  // What is no HTTP status line fails as the socket's peer; an HTTP answer that opens no
  // WebSocket fails as the protocol.
  if (!is_status_line(answer.start_line)) throw websocket::Error(Failure::other);
  auto accepted = answer.fields.find("sec-websocket-accept");
  if (!answer.start_line.starts_with("HTTP/1.1 101") || !websocket::has_token(answer, "connection", "upgrade") ||
      !websocket::has_token(answer, "upgrade", "websocket") || accepted == answer.fields.end() ||
      accepted->second != websocket::accept_key(key))
    throw websocket::Error(Failure::protocol);
  return {std::move(socket), std::move(answer.rest)};
}

}  // namespace

struct Connection::Impl {
  std::optional<websocket::Session> session;

  void shut() { session.reset(); }
};

Connection::Connection(const std::string& address, EventHandler on_event, double timeout)
    : impl_(std::make_unique<Impl>()), on_event_(std::move(on_event)) {
  auto endpoint = browser_endpoint(address);
  if (!endpoint) throw BrowserError("Refused an unrecognized Chrome debugging endpoint.");
  try {
    auto [socket, already_read] = open_websocket(*endpoint, websocket::deadline_in(timeout));
    impl_->session.emplace(std::move(socket), websocket::Role::client, std::move(already_read),
                           MESSAGE_LIMIT);
  } catch (const websocket::Error& error) {
    throw BrowserError("Chrome's debugging connection could not be opened (" +
                       kind_of(error.failure) + ").");
  }
}

Connection::~Connection() { close(); }

bool Connection::is_open() const {
  std::lock_guard guard(lock_);
  return impl_->session.has_value();
}

void Connection::close() {
  std::lock_guard guard(lock_);
  impl_->shut();
}

Json Connection::call(const std::string& method, const Json& params,
                      const std::optional<std::string>& session, double timeout) {
  std::lock_guard guard(lock_);
  const long long id = ++last_id_;
  Json command = {{"id", id}, {"method", method}, {"params", params}};
  if (session) command["sessionId"] = *session;
  const auto deadline = websocket::deadline_in(timeout);
  auto fail = [&](const std::string& kind) {
    impl_->shut();
    return connection_failed(kind);
  };
  if (!impl_->session) throw connection_failed("ConnectionResetError");

  const std::string text = dump(command, {.compact = true, .ensure_ascii = false});
  try {
    impl_->session->send(text, deadline);
  } catch (const websocket::Error& error) {
    throw fail(kind_of(error.failure));
  }

  while (true) {
    if (websocket::Clock::now() >= deadline) throw fail("TimeoutError");
    std::string message;
    try {
      message = impl_->session->receive(deadline);
    } catch (const websocket::Error& error) {
      if (error.failure != Failure::closed) throw fail(kind_of(error.failure));
      impl_->shut();
      throw BrowserError("Chrome disconnected. Inspect the page before retrying any action.");
    }
    if (message.empty())
      throw BrowserError("Chrome disconnected. Inspect the page before retrying any action.");
    auto reply = try_parse_json(message);
    if (!reply || !reply->is_object()) throw fail("JSONDecodeError");
    if (reply->contains("method")) {
      try {
        if (on_event_) on_event_(*reply);
      } catch (const std::exception&) {
        throw fail("EventHandlerError");
      }
      continue;
    }
    auto got = reply->find("id");
    if (got == reply->end() || !got->is_number_integer() || got->get<long long>() != id) continue;
    if (auto error = reply->find("error"); error != reply->end()) {
      if (error->is_object() && error->contains("message") && (*error)["message"].is_string())
        throw BrowserError((*error)["message"].get<std::string>());
      throw BrowserError("Chrome rejected the command.");
    }
    auto result = reply->find("result");
    if (result == reply->end() || !result->is_object()) return Json::object();
    return *result;
  }
}

}  // namespace base
