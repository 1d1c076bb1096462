#pragma once
// A web server on 127.0.0.1 for the tools' tests: each path answers as the test scripts it
// (a body, a status, a delay, a redirect), and every request is recorded. Header-only on
// cpp-httplib, so any folder's tests can use it without the core: link PkgConfig::HTTPLIB.
#include <httplib.h>
#include <strings.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace testing {

struct WebAnswer {
  int status = 200;
  std::string body{};
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers{};
  std::string redirect{};  // when set, a 302 to this address (a path of this server or a URL)
  double delay = 0;      // seconds before answering, so a client's time limit runs out
};

struct WebRequest {
  std::string method;
  std::string path;
  std::multimap<std::string, std::string> params;  // the query, decoded
  std::multimap<std::string, std::string> headers;
  std::string body;
  std::string target{};  // the path and query as sent, still percent-encoded

  std::string param(const std::string& name) const {
    auto it = params.find(name);
    return it == params.end() ? "" : it->second;
  }
  std::string header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
      if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    }
    return "";
  }
};

class WebServer {
 public:
  WebServer() {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
    server_.Get(".*", handle);
    server_.Post(".*", handle);
    // Each connection closes after its answer, so stopping never waits on a kept one.
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the test web server cannot listen");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~WebServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    released_.notify_all();
    server_.stop();
    thread_.join();
  }
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // "http://127.0.0.1:<port>" followed by the path.
  std::string url(std::string_view path = "") const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }

  // Every request to the path gets the answer; a path with several answers gives them in
  // order and then repeats the last. An unscripted path answers 404.
  void answer(const std::string& path, WebAnswer answer) { answers(path, {std::move(answer)}); }
  void answers(const std::string& path, std::vector<WebAnswer> answers) {
    std::lock_guard lock(mutex_);
    scripted_[path] = std::move(answers);
  }

  std::vector<WebRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve(const httplib::Request& req, httplib::Response& res) {
    WebAnswer answer;
    {
      std::lock_guard lock(mutex_);
      WebRequest seen{req.method, req.path, {}, {}, req.body, req.target};
      for (const auto& [key, value] : req.params) seen.params.emplace(key, value);
      for (const auto& [key, value] : req.headers) seen.headers.emplace(key, value);
      requests_.push_back(std::move(seen));
      auto it = scripted_.find(req.path);
      if (it == scripted_.end() || it->second.empty()) {
        res.status = 404;
        return;
      }
      answer = it->second.front();
      if (it->second.size() > 1) it->second.erase(it->second.begin());
    }
    if (answer.delay > 0) {
      // Released early when the server stops, so a test never waits out a delay it set.
      std::unique_lock lock(mutex_);
      released_.wait_for(lock, std::chrono::duration<double>(answer.delay), [this] { return stopping_; });
    }
    for (const auto& [name, value] : answer.headers) res.set_header(name, value);
    if (!answer.redirect.empty()) {
      res.set_redirect(answer.redirect.front() == '/' ? url(answer.redirect) : answer.redirect);
      return;
    }
    res.status = answer.status;
    res.set_content(answer.body, answer.contentType);
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool stopping_ = false;
  std::map<std::string, std::vector<WebAnswer>> scripted_;
  std::vector<WebRequest> requests_;
};

}  // namespace testing
