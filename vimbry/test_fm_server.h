#pragma once
// A stand-in for the local model server on 127.0.0.1, speaking its wire format: /health with
// its models, and streamed chat completions as server-sent events. The simulated Mac's port
// table points the server's port at it.
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "base/json.h"
#include "vimbry/test_home.h"

namespace vimbry {

class FakeFmServer {
 public:
  // Its port stands in for 1976 in the port table of the simulated Mac's folder.
  explicit FakeFmServer(const std::filesystem::path& simDir) {
    server_.Get("/health", [this](const httplib::Request&, httplib::Response& res) {
      ++healthChecks;
      std::lock_guard lock(mutex_);
      res.status = healthStatus;
      res.set_content(health, "application/json");
    });
    server_.Post("/v1/chat/completions", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      requests.push_back(req.body);
      res.status = chatStatus;
      if (chatStatus != 200) {
        res.set_content(chatError, "application/json");
        return;
      }
      std::string events = rawEvents;
      if (!events.empty()) {
        res.set_content(events, "text/event-stream");
        return;
      }
      for (const auto& piece : pieces) {
        base::Json event = {{"id", "c1"},
                            {"object", "chat.completion.chunk"},
                            {"choices", base::Json::array({{{"index", 0}, {"delta", {{"content", piece}}}}})}};
        events += "data: " + base::dump(event, {.compact = true, .ensure_ascii = false}) + "\n\n";
      }
      events += "data: [DONE]\n\n";
      res.set_content(events, "text/event-stream");
    });
    server_.set_keep_alive_max_count(1);
    port = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
    base::files::write_atomic(simDir / "ports.json", "{\"1976\": " + std::to_string(port) + "}");
  }
  ~FakeFmServer() {
    server_.stop();
    thread_.join();
  }

  // What the chat endpoint answers: its status and, when that is not 200, its error body.
  void setChat(int status, std::string error = {}) {
    std::lock_guard lock(mutex_);
    chatStatus = status;
    chatError = std::move(error);
  }
  // The whole streamed body, in place of the pieces'.
  void setRawEvents(std::string events) {
    std::lock_guard lock(mutex_);
    rawEvents = std::move(events);
  }
  void setHealth(int status, std::string body) {
    std::lock_guard lock(mutex_);
    healthStatus = status;
    health = std::move(body);
  }
  std::vector<std::string> chatRequests() {
    std::lock_guard lock(mutex_);
    return requests;
  }

  static constexpr const char* ready = R"({"models":[{"name":"pcc","available":true}]})";
  static constexpr const char* notReady = R"({"models":[{"name":"pcc","available":false}]})";

  int port = 0;
  std::atomic<int> healthChecks{0};

 private:
  // Set through the setters: the server's thread reads them under the lock.
  std::vector<std::string> pieces{"Hello", " from the cloud"};
  std::string rawEvents;
  int chatStatus = 200;
  std::string chatError;
  httplib::Server server_;
  std::thread thread_;
  std::mutex mutex_;
  int healthStatus = 200;
  std::string health = ready;
  std::vector<std::string> requests;
};

// A temporary home with an empty debug log and the fake local model server running.
class FmServerHome : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    base::files::write_atomic(root / "debug.log", "");
    server = std::make_unique<FakeFmServer>(root / "sim");
  }
  void TearDown() override {
    server.reset();
    TestHome::TearDown();
  }
  std::unique_ptr<FakeFmServer> server;
};

}  // namespace vimbry
