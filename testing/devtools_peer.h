#pragma once
// A DevTools endpoint on 127.0.0.1 for what a real browser will not do on demand: each command
// it receives gets the messages the test scripts for it (events first, a foreign id, an error
// reply, an empty message, nothing at all), and every command and the opening request's
// headers are recorded. Serves one connection at a time on ws://127.0.0.1:<port>/devtools/...
// Header-only on Beast, so any folder's tests can use it without the core; include it from one
// test source only, as Beast is slow to compile.
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"

namespace testing {

class DevToolsPeer {
 public:
  // The raw text messages sent back for one command; by default its plain reply.
  using Script = std::function<std::vector<std::string>(const base::Json& command)>;

  DevToolsPeer();
  ~DevToolsPeer();
  DevToolsPeer(const DevToolsPeer&) = delete;
  DevToolsPeer& operator=(const DevToolsPeer&) = delete;

  int port() const;
  // "ws://127.0.0.1:<port>" followed by the path.
  std::string address(const std::string& path = "/devtools/browser/peer") const;
  void set_script(Script script);
  std::vector<base::Json> commands() const;
  // The opening request's headers, names lower-cased, of the latest connection.
  std::map<std::string, std::string> opening_headers() const;

  // {"id": <the command's id>, "result": result}.
  static std::string reply(const base::Json& command, const base::Json& result = base::Json::object());

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

struct DevToolsPeer::Impl {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor{io, {asio::ip::make_address("127.0.0.1"), 0}};
  std::thread thread;
  mutable std::mutex lock;
  Script script;
  std::vector<base::Json> commands;
  std::map<std::string, std::string> headers;
  bool stopping = false;

  void serve_one(asio::ip::tcp::socket socket) {
    beast::flat_buffer buffer;
    beast::http::request<beast::http::string_body> request;
    boost::system::error_code ec;
    beast::http::read(socket, buffer, request, ec);
    if (ec) return;
    {
      std::lock_guard guard(lock);
      headers.clear();
      for (const auto& field : request) {
        std::string name(field.name_string());
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        headers[name] = std::string(field.value());
      }
    }
    websocket::stream<asio::ip::tcp::socket> ws(std::move(socket));
    ws.accept(request, ec);
    if (ec) return;
    ws.text(true);
    while (true) {
      beast::flat_buffer incoming;
      ws.read(incoming, ec);
      if (ec) return;
      auto command = base::try_parse_json(beast::buffers_to_string(incoming.data()));
      if (!command) return;
      Script current;
      {
        std::lock_guard guard(lock);
        commands.push_back(*command);
        current = script;
      }
      std::vector<std::string> answers =
          current ? current(*command) : std::vector<std::string>{reply(*command)};
      for (const auto& answer : answers) {
        ws.write(asio::buffer(answer), ec);
        if (ec) return;
      }
    }
  }
};

inline DevToolsPeer::DevToolsPeer() : impl_(std::make_unique<Impl>()) {
  impl_->thread = std::thread([impl = impl_.get()] {
    while (true) {
      boost::system::error_code ec;
      asio::ip::tcp::socket socket(impl->io);
      impl->acceptor.accept(socket, ec);
      if (ec) return;
      {
        std::lock_guard guard(impl->lock);
        if (impl->stopping) return;
      }
      impl->serve_one(std::move(socket));
    }
  });
}

inline DevToolsPeer::~DevToolsPeer() {
  {
    std::lock_guard guard(impl_->lock);
    impl_->stopping = true;
  }
  // A connection to ourselves wakes the accept; the one being served ends with its client. The
  // acceptor is closed only once the thread is done with it: closing it under a blocked accept
  // is a race on the socket.
  boost::system::error_code ec;
  asio::ip::tcp::socket wake(impl_->io);
  wake.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port())}, ec);
  if (ec) impl_->acceptor.close(ec);  // nothing else would end the accept
  impl_->thread.join();
  impl_->acceptor.close(ec);
}

inline int DevToolsPeer::port() const { return impl_->acceptor.local_endpoint().port(); }

inline std::string DevToolsPeer::address(const std::string& path) const {
  return "ws://127.0.0.1:" + std::to_string(port()) + path;
}

inline void DevToolsPeer::set_script(Script script) {
  std::lock_guard guard(impl_->lock);
  impl_->script = std::move(script);
}

inline std::vector<base::Json> DevToolsPeer::commands() const {
  std::lock_guard guard(impl_->lock);
  return impl_->commands;
}

inline std::map<std::string, std::string> DevToolsPeer::opening_headers() const {
  std::lock_guard guard(impl_->lock);
  return impl_->headers;
}

inline std::string DevToolsPeer::reply(const base::Json& command, const base::Json& result) {
  base::Json out = {{"id", command.value("id", 0)}, {"result", result}};
  return base::dump(out, {.compact = true});
}

}  // namespace testing
