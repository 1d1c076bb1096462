// The model forwarded to a local OpenAI-compatible server: the helper program answers with
// it end to end, and a session's tool loop and guided generation cross the wire format.
#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>

#include "platform/model/fm_forwarding.h"
#include "vimbry/test_binary.h"
#include "vimbry/test_home.h"

namespace vimbry {
namespace {

namespace fm = platform::fm;

std::string event(const base::Json& delta, const char* finish = nullptr) {
  base::Json choice = {{"index", 0}, {"delta", delta}};
  choice["finish_reason"] = finish ? base::Json(finish) : base::Json();
  return "data: " + base::Json{{"model", "local-7b"}, {"choices", {choice}}}.dump() + "\n\n";
}

class ForwardedModel : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    server.Post("/v1/chat/completions", [this](const httplib::Request& req, httplib::Response& res) {
      base::Json body = base::parse_json(req.body);
      {
        std::lock_guard lock(mutex);
        bodies.push_back(body);
      }
      answer(body, res);
    });
    server.set_keep_alive_max_count(1);
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
  }
  void TearDown() override {
    server.stop();
    thread.join();
    fm::setBackend(nullptr);
    TestHome::TearDown();
  }

  static void stream(httplib::Response& res, std::vector<std::string> events) {
    events.push_back("data: [DONE]\n\n");
    res.set_chunked_content_provider("text/event-stream", [events](std::size_t, httplib::DataSink& sink) {
      for (const auto& e : events) sink.write(e.data(), e.size());
      sink.done();
      return true;
    });
  }

  // The server's side: what it answers depends on the last message.
  static void answer(const base::Json& body, httplib::Response& res) {
    const base::Json& last = body["messages"].back();
    std::string said = last["content"].is_string() ? last["content"].get<std::string>() : "";
    if (said == "busy") {
      res.status = 429;
      res.set_content(R"({"error":{"message":"Too many requests"}})", "application/json");
    } else if (said == "endless") {
      // One event line that never ends, until the client hangs up.
      res.set_chunked_content_provider("text/event-stream", [](std::size_t offset, httplib::DataSink& sink) {
        const std::string piece = offset == 0 ? std::string("data: {\"choices\":[") : std::string(1 << 20, ' ');
        return sink.write(piece.data(), piece.size());
      });
    } else if (said == "long") {
      res.status = 400;
      res.set_content(R"({"error":{"message":"This model's maximum context length is 4096 tokens","code":"context_length_exceeded"}})",
                      "application/json");
    } else if (body.contains("response_format")) {
      res.set_content(R"({"model":"local-7b","choices":[{"message":{"role":"assistant","content":"{\"needs\":[\"web\"]}"},"finish_reason":"stop"}]})",
                      "application/json");
    } else if (last["role"] == "tool") {
      stream(res, {event({{"content", "Echoed: "}}), event({{"content", said}}, "stop")});
    } else if (said == "use the tool") {
      stream(res, {event({{"role", "assistant"},
                          {"tool_calls", {{{"index", 0}, {"id", "call_1"}, {"type", "function"},
                                           {"function", {{"name", "echo"}, {"arguments", "{\"te"}}}}}}}),
                   event({{"tool_calls", {{{"index", 0}, {"function", {{"arguments", "xt\":\"hi\"}"}}}}}}},
                         "tool_calls")});
    } else if (!body.value("stream", false)) {
      res.set_content(R"({"model":"local-7b","choices":[{"message":{"role":"assistant","content":"Hello"},"finish_reason":"stop"}]})",
                      "application/json");
    } else {
      stream(res, {event({{"role", "assistant"}}), event({{"content", "Hel"}}), event({{"content", "lo"}}, "stop")});
    }
  }

  base::ProcessResult vimbry(std::vector<std::string> flags, std::string input) {
    return runBinary({.flags = std::move(flags),
                      .input = std::move(input),
                      .environment = {{"KELBRIN_FM_URL", "http://127.0.0.1:" + std::to_string(port)}}});
  }

  std::vector<base::Json> sent() {
    std::lock_guard lock(mutex);
    return bodies;
  }

  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::mutex mutex;
  std::vector<base::Json> bodies;
};

TEST_F(ForwardedModel, PromptIsAnsweredByTheServerStreamedOrWhole) {
  auto streamed = vimbry({"--stream"}, "hi");
  EXPECT_EQ(streamed.exit_code, 0) << streamed.err;
  EXPECT_EQ(streamed.out, "\"Hel\"\n\"Hello\"\n");
  auto whole = vimbry({}, "hi");
  EXPECT_EQ(whole.exit_code, 0) << whole.err;
  EXPECT_EQ(whole.out, "Hello\n");

  auto bodies = sent();
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0], base::Json({{"model", "default"},
                                   {"messages", {{{"role", "user"}, {"content", "hi"}}}},
                                   {"stream", true},
                                   {"temperature", 0}}));
  EXPECT_FALSE(bodies[1].contains("stream"));
}

TEST_F(ForwardedModel, ServerRefusalsBecomeTheFrameworksCases) {
  auto busy = vimbry({}, "busy");
  EXPECT_EQ(busy.exit_code, 1);
  EXPECT_TRUE(busy.err.starts_with("rateLimited(")) << busy.err;
  auto tooLong = vimbry({"--stream"}, "long");
  EXPECT_EQ(tooLong.exit_code, 1);
  EXPECT_TRUE(tooLong.err.starts_with("exceededContextWindowSize(")) << tooLong.err;
  auto endless = vimbry({"--stream"}, "endless");
  EXPECT_EQ(endless.exit_code, 1);
  EXPECT_TRUE(endless.err.starts_with("decodingFailure(")) << endless.err;
  EXPECT_NE(endless.err.find("The server's stream sent a line of more than 33554432 bytes"), std::string::npos)
      << endless.err;
  auto served = vimbry({"--serve"}, "\"busy\"\n\"hi\"\n");
  EXPECT_EQ(served.exit_code, 0);
  EXPECT_TRUE(served.out.starts_with("{\"error\":\"rateLimited(")) << served.out;
  EXPECT_TRUE(served.out.ends_with("{\"text\":\"Hel\"}\n{\"text\":\"Hello\"}\n{\"done\":\"Hello\"}\n"))
      << served.out;
}

struct Echo : fm::Tool {
  std::string name() const override { return "echo"; }
  std::string description() const override { return "Says the text back"; }
  fm::GenerationSchema parameters() const override {
    return fm::GenerationSchema(fm::Schema::object(
        "Arguments", {fm::Schema::property("text", "What to say", fm::Schema::string())}));
  }
  std::string call(const fm::GeneratedContent& arguments) override {
    return "said " + arguments.text("text");
  }
};

TEST_F(ForwardedModel, ToolCallsCrossTheWireAndTheirOutputGoesBack) {
  fm::setBackend(std::make_shared<fm::ForwardingBackend>(
      "http://127.0.0.1:" + std::to_string(port) + "/v1/", "local-7b", 8192));
  fm::LanguageModelSession session(fm::SystemLanguageModel(), {std::make_shared<Echo>()},
                                   std::string("Be brief."));
  std::vector<std::string> snapshots;
  fm::Response r = session.streamResponse({"use the tool"}, {},
                                          [&](const std::string& s) { snapshots.push_back(s); });
  EXPECT_EQ(r.content, "Echoed: said hi");
  EXPECT_EQ(r.assetIDs, std::vector<std::string>{"local-7b"});
  EXPECT_EQ(snapshots, (std::vector<std::string>{"Echoed: ", "Echoed: said hi"}));

  auto bodies = sent();
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0]["tools"],
            base::Json::parse(R"([{"type":"function","function":{"name":"echo","description":"Says the text back",)"
                              R"("parameters":{"type":"object","properties":{"text":{"type":"string","description":"What to say"}},)"
                              R"("required":["text"],"additionalProperties":false}}}])"));
  const base::Json& messages = bodies[1]["messages"];
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0], base::Json({{"role", "system"}, {"content", "Be brief."}}));
  EXPECT_EQ(messages[2]["tool_calls"][0]["id"], "call_1");
  EXPECT_EQ(messages[2]["tool_calls"][0]["function"]["arguments"], "{\"text\":\"hi\"}");
  EXPECT_EQ(messages[3], base::Json({{"role", "tool"}, {"tool_call_id", "call_1"}, {"content", "said hi"}}));

  fm::GenerationSchema needs(fm::Schema::object(
      "Needs", {fm::Schema::property("needs", "", fm::Schema::array(fm::Schema::choice("Need", {"web"})))}));
  fm::GeneratedContent content = fm::LanguageModelSession(fm::SystemLanguageModel()).respond({"x"}, needs);
  EXPECT_EQ(content.jsonString(), R"({"needs":["web"]})");
  bodies = sent();
  EXPECT_EQ(bodies[2]["response_format"]["json_schema"]["name"], "Needs");
  EXPECT_FALSE(bodies[2]["response_format"]["json_schema"]["schema"].contains("x-order"));
}

}  // namespace
}  // namespace vimbry
