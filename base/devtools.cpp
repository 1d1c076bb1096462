#include "base/devtools.h"

// Beast stays inside this one source: it is header-only and slow to compile.
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <cstdlib>

#include "base/url.h"

namespace base {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using boost::system::error_code;
using Steady = std::chrono::steady_clock;

constexpr std::string_view LOOPBACK = "127.0.0.1";
constexpr std::string_view ENDPOINT_PATH = "/devtools/browser/";
// A page's accessibility tree or a full screenshot in Base64 runs to tens of megabytes.
constexpr std::size_t MESSAGE_LIMIT = 128u << 20;

// The kind of a failure, named as the model is told it: what went wrong, not where.
std::string kind_of(const error_code& ec) {
  namespace errc = boost::system::errc;
  if (ec == asio::error::timed_out || ec == beast::error::timeout) return "TimeoutError";
  if (ec == errc::connection_refused) return "ConnectionRefusedError";
  if (ec == errc::connection_reset || ec == asio::error::eof) return "ConnectionResetError";
  if (ec == errc::broken_pipe) return "BrokenPipeError";
  if (ec.category() == beast::websocket::make_error_code(websocket::error::closed).category())
    return "WebSocketError";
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

}  // namespace

struct Connection::Impl {
  asio::io_context io;
  websocket::stream<beast::tcp_stream> ws{io};
  beast::flat_buffer buffer;
  bool open = false;

  // Runs one asynchronous operation to its end or to the deadline; past the deadline the
  // socket's operations are cancelled and the wait is a time-out. Socket waits are real I/O,
  // measured on the steady clock.
  template <class Start>
  error_code finish_by(Steady::time_point deadline, Start start) {
    bool done = false;
    error_code result;
    start([&](error_code ec, std::size_t = 0) {
      result = ec;
      done = true;
    });
    io.restart();
    auto left = deadline - Steady::now();
    if (left > Steady::duration::zero()) io.run_for(left);
    if (done) return result;
    error_code ignored;
    beast::get_lowest_layer(ws).socket().cancel(ignored);
    io.restart();
    io.run();
    return asio::error::timed_out;
  }

  void shut() {
    if (!open) return;
    open = false;
    error_code ignored;
    beast::get_lowest_layer(ws).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws).socket().close(ignored);
  }
};

Connection::Connection(const std::string& address, EventHandler on_event, double timeout)
    : impl_(std::make_unique<Impl>()), on_event_(std::move(on_event)) {
  auto endpoint = browser_endpoint(address);
  if (!endpoint) throw BrowserError("Refused an unrecognized Chrome debugging endpoint.");
  const auto deadline =
      Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(timeout));
  auto opening_failed = [](const error_code& ec) {
    return BrowserError("Chrome's debugging connection could not be opened (" + kind_of(ec) + ").");
  };
  error_code ec;
  asio::ip::tcp::resolver resolver(impl_->io);
  auto found = resolver.resolve(std::string(LOOPBACK), endpoint->port,
                                asio::ip::resolver_base::numeric_host |
                                    asio::ip::resolver_base::numeric_service,
                                ec);
  if (ec) throw opening_failed(ec);
  auto& tcp = beast::get_lowest_layer(impl_->ws);
  ec = impl_->finish_by(deadline, [&](auto done) {
    tcp.socket().async_connect(*found.begin(), [done](error_code e) { done(e); });
  });
  if (ec) throw opening_failed(ec);
  impl_->open = true;
  impl_->ws.read_message_max(MESSAGE_LIMIT);
  impl_->ws.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
    request.set(beast::http::field::user_agent, "Orvessa");
  }));
  const std::string host = std::string(LOOPBACK) + ":" + endpoint->port;
  ec = impl_->finish_by(deadline, [&](auto done) {
    impl_->ws.async_handshake(host, endpoint->target, [done](error_code e) { done(e); });
  });
  if (ec) {
    impl_->shut();
    throw opening_failed(ec);
  }
  impl_->ws.text(true);
}

Connection::~Connection() { close(); }

bool Connection::is_open() const {
  std::lock_guard guard(lock_);
  return impl_->open;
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
  const auto deadline =
      Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(timeout));
  auto fail = [&](const std::string& kind) {
    impl_->shut();
    return connection_failed(kind);
  };
  if (!impl_->open) throw connection_failed("ConnectionResetError");

  const std::string text = dump(command, {.compact = true, .ensure_ascii = false});
  error_code ec = impl_->finish_by(deadline, [&](auto done) {
    impl_->ws.async_write(asio::buffer(text), done);
  });
  if (ec) throw fail(kind_of(ec));

  while (true) {
    if (Steady::now() >= deadline) throw fail("TimeoutError");
    impl_->buffer.clear();
    ec = impl_->finish_by(deadline, [&](auto done) { impl_->ws.async_read(impl_->buffer, done); });
    if (ec == websocket::error::closed) {
      impl_->shut();
      throw BrowserError("Chrome disconnected. Inspect the page before retrying any action.");
    }
    if (ec) throw fail(kind_of(ec));
    const std::string message = beast::buffers_to_string(impl_->buffer.data());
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
