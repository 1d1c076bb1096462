#pragma once
// A server on the IPv4 loopback that answers each HTTP request with the next of the answers it
// was given (status 500 once they run out), for harnesses whose parser reads what a remote
// server sends through the program's own HTTP client. An answer's first line is its
// Content-Type, the rest its body.
#include <httplib.h>

#include <stdlib.h>

#include <csignal>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fuzz {

class AnsweringServer {
 public:
  // `takes`: whether a request is answered from the list (others get an empty 202, as a
  // notification does); every request is, unless told.
  explicit AnsweringServer(std::function<bool(const httplib::Request&)> takes = {})
      : takes_(std::move(takes)) {
    // A client that stops reading once it has its answer closes the connection under the
    // server's write: the server's own EPIPE, not the parser's concern.
    std::signal(SIGPIPE, SIG_IGN);
    server_.new_task_queue = [] { return new httplib::ThreadPool(1); };
    auto answer = [this](const httplib::Request& request, httplib::Response& response) {
      if (takes_ && !takes_(request)) {
        response.status = 202;
        return;
      }
      std::lock_guard lock(mu_);
      if (answers_.empty()) {
        response.status = 500;
        return;
      }
      const std::string& part = answers_.front();
      const auto line_end = part.find('\n');
      const std::string type = part.substr(0, line_end);
      response.status = 200;
      response.set_content(line_end == std::string::npos ? "" : part.substr(line_end + 1),
                           type.empty() ? "application/json" : type);
      answers_.pop_front();
    };
    server_.Get(".*", answer);
    server_.Post(".*", answer);
    port_ = server_.bind_to_any_port("127.0.0.1");
    serving_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~AnsweringServer() {
    server_.stop();
    serving_.join();
  }

  std::string root() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // The answers of the next requests, in order, in place of any left over.
  void answer_with(std::vector<std::string> answers) {
    std::lock_guard lock(mu_);
    answers_.assign(answers.begin(), answers.end());
  }

 private:
  std::function<bool(const httplib::Request&)> takes_;
  httplib::Server server_;
  int port_ = 0;
  std::thread serving_;
  std::mutex mu_;
  std::deque<std::string> answers_;
};

// Every address but the loopback's goes through a proxy that is not there, so an address an
// input names (a metadata document's, a redirect's) fails at once instead of reaching out.
inline void stay_offline() {
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
    setenv(name, "http://127.0.0.1:9", 1);
  setenv("no_proxy", "127.0.0.1,localhost", 1);
}

// The parts of an input, split at its lines "===".
inline std::vector<std::string> parts_of(std::string_view input) {
  std::vector<std::string> parts;
  constexpr std::string_view SEPARATOR = "\n===\n";
  for (;;) {
    const auto at = input.find(SEPARATOR);
    parts.emplace_back(input.substr(0, at));
    if (at == std::string_view::npos) return parts;
    input.remove_prefix(at + SEPARATOR.size());
  }
}

}  // namespace fuzz
