#include "testing/fake_vendor.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "base/clock.h"
#include "base/http.h"
#include "base/process.h"
#include "testing/eventually.h"

namespace testing {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string compact(const base::Json& value) { return base::dump(value, {.compact = true}); }

}  // namespace

base::Json VendorRequest::json() const { return base::parse_json(body); }

std::string VendorRequest::header(std::string_view name) const {
  auto it = headers.find(lower(name));
  return it == headers.end() ? std::string() : it->second;
}

bool VendorRequest::has_header(std::string_view name) const {
  return headers.count(lower(name)) > 0;
}

VendorReply VendorReply::json(const base::Json& body, int status) {
  VendorReply reply;
  reply.status = status;
  reply.body = base::dump(body);
  return reply;
}

VendorReply VendorReply::error(int status, std::string_view message) {
  return json({{"type", "error"}, {"error", {{"type", "api_error"}, {"message", message}}}},
              status);
}

namespace {

// A self-signed certificate for 127.0.0.1 and its key, made once for the test program in a
// private folder that goes when the program ends.
const std::string& certificate_dir() {
  struct Folder {
    std::string path;
    Folder() {
      path = (std::filesystem::temp_directory_path() / "fake-vendor-XXXXXX").string();
      if (!mkdtemp(path.data())) throw std::runtime_error("the fake vendor cannot make its folder");
      base::ProcessOptions openssl;
      openssl.argv = {"openssl", "req",  "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                      "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                      "-keyout", path + "/key.pem", "-out", path + "/cert.pem"};
      base::ProcessResult made = base::run_process(openssl);
      if (!made.ok()) throw std::runtime_error("openssl made no certificate: " + made.err);
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

// The server's connection workers, counting the connections they are done with: each task
// serves one connection to its end and closes it.
class CountingPool final : public httplib::ThreadPool {
 public:
  explicit CountingPool(std::atomic<int>& closed)
      : httplib::ThreadPool(CPPHTTPLIB_THREAD_POOL_COUNT), closed_(closed) {}
  void enqueue(std::function<void()> serve) override {
    httplib::ThreadPool::enqueue([this, serve = std::move(serve)] {
      serve();
      ++closed_;
    });
  }

 private:
  std::atomic<int>& closed_;
};

std::unique_ptr<httplib::Server> make_server(bool tls) {
  if (!tls) return std::make_unique<httplib::Server>();
  const std::string& dir = certificate_dir();
  return std::make_unique<httplib::SSLServer>((dir + "/cert.pem").c_str(),
                                              (dir + "/key.pem").c_str());
}

}  // namespace

FakeVendor::FakeVendor(Scheme scheme, bool keep_idle, int port)
    : scheme_(scheme == Scheme::Https ? "https" : "http"),
      ca_file_(scheme == Scheme::Https ? certificate_dir() + "/cert.pem" : std::string()),
      server_(make_server(scheme == Scheme::Https)) {
  // A client that leaves mid-stream must not kill the test process on the next write.
  std::signal(SIGPIPE, SIG_IGN);
  // One second bounds teardown while a connection idles; none drops it at once.
  server_->set_keep_alive_timeout(keep_idle ? 1 : 0);
  server_->set_tcp_nodelay(true);       // each event leaves at once, as a streaming server sends it
  server_->new_task_queue = [this] { return new CountingPool(closed_); };
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    VendorRequest request;
    request.method = req.method;
    request.path = req.path;
    for (const auto& [name, value] : req.headers) {
      // httplib adds the peer's address as a header of its own.
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
          name == "LOCAL_PORT") {
        continue;
      }
      request.headers.emplace(lower(name), value);
    }
    request.body = req.body;
    request.at = base::clock().monotonic();
    VendorReply answer;
    {
      std::lock_guard lock(mu_);
      auto key = std::make_pair(req.remote_addr, req.remote_port);
      auto [it, fresh] = connection_numbers_.emplace(key, 0);
      if (fresh) it->second = static_cast<int>(connection_numbers_.size());
      request.connection = it->second;
      requests_.push_back(request);
      if (!queue_.empty()) {
        answer = std::move(queue_.front());
        queue_.erase(queue_.begin());
      } else if (answerer_) {
        answer = answerer_(request);
      } else {
        answer = VendorReply::error(500, "no answer scripted");
      }
    }
    serve(request, std::move(answer), &res);
  };
  server_->Post(R"(/.*)", handle);
  server_->Get(R"(/.*)", handle);
  if (port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
  } else {
    port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
  }
  if (port_ <= 0) throw std::runtime_error("the fake vendor cannot listen");
  thread_ = std::make_unique<std::thread>([this] { server_->listen_after_bind(); });
  eventually([&] { return server_->is_running(); });
}

FakeVendor::~FakeVendor() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  stopped_.notify_all();
  if (server_->is_running()) {
    // The server's workers wait out the keep-alive time of idle connections before stop()
    // returns: have this thread's kept connection closed first.
    base::HttpRequest closing;
    closing.url = url("/close");
    closing.headers = {{"Connection", "close"}};
    closing.timeout = 2;
    closing.ca_file = ca_file_;
    {
      std::lock_guard lock(mu_);
      queue_.clear();
      answerer_ = nullptr;
    }
    try {
      base::http_request(closing);
    } catch (const base::HttpError&) {
    }
  }
  stop();
}

void FakeVendor::stop() {
  server_->stop();
  if (thread_ && thread_->joinable()) thread_->join();
}

void FakeVendor::serve(const VendorRequest&, VendorReply answer, void* response) {
  auto& res = *static_cast<httplib::Response*>(response);
  if (answer.delay > 0 && pause(answer.delay)) return;
  res.status = answer.status;
  for (const auto& [name, value] : answer.headers) res.set_header(name, value);
  // Closes the listening socket at once; this answer still goes out, and the connection that
  // carried it closes after it.
  if (answer.stop_after) server_->stop();
  if (answer.events.empty()) {
    res.set_content(answer.body, answer.content_type);
    return;
  }
  auto events = std::make_shared<std::vector<std::string>>(std::move(answer.events));
  bool hang = answer.hang, cut = answer.cut;
  res.set_chunked_content_provider(
      "text/event-stream", [this, events, hang, cut](size_t, httplib::DataSink& sink) {
        // Sent in packets of many events, as a busy server's output reaches the network.
        std::string packet;
        for (std::size_t i = 0; i < events->size(); ++i) {
          packet += (*events)[i];
          if (packet.size() < 16384 && i + 1 < events->size()) continue;
          if (!sink.write(packet.data(), packet.size())) {
            ++cut_;
            return false;
          }
          packet.clear();
        }
        if (cut) return false;  // the connection closes without the stream's last chunk
        while (hang && !stopping_) {
          // A comment line keeps probing the connection; readers skip it.
          static constexpr std::string_view probe = ": waiting\n\n";
          if (!sink.is_writable() || !sink.write(probe.data(), probe.size())) {
            ++cut_;
            return false;
          }
          pause(0.005);
        }
        sink.done();
        return true;
      });
}

bool FakeVendor::pause(double seconds) {
  std::unique_lock lock(mu_);
  return stopped_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping_.load(); });
}

std::string FakeVendor::url(std::string_view path) const {
  return fmt::format("{}://127.0.0.1:{}{}", scheme_, port_, path);
}

void FakeVendor::reply(VendorReply answer) {
  std::lock_guard lock(mu_);
  queue_.push_back(std::move(answer));
}

void FakeVendor::reply(std::initializer_list<VendorReply> answers) {
  for (const auto& a : answers) reply(a);
}

void FakeVendor::answer_rest(std::function<VendorReply(const VendorRequest&)> answerer) {
  std::lock_guard lock(mu_);
  answerer_ = std::move(answerer);
}

std::vector<VendorRequest> FakeVendor::requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

VendorRequest FakeVendor::last() const {
  std::lock_guard lock(mu_);
  return requests_.empty() ? VendorRequest{} : requests_.back();
}

int FakeVendor::connections() const {
  std::lock_guard lock(mu_);
  return static_cast<int>(connection_numbers_.size());
}

int FakeVendor::streams_cut() const { return cut_; }

bool FakeVendor::wait_cut(int n) const {
  return eventually([&] { return cut_ >= n; });
}

int FakeVendor::connections_closed() const { return closed_; }

namespace {

// The text of the last user message of a request body, in any of the three dialects.
std::string last_user_text(const base::Json& body) {
  const char* list = body.contains("input") ? "input" : "messages";
  if (!body.contains(list) || !body[list].is_array()) return "";
  for (auto it = body[list].rbegin(); it != body[list].rend(); ++it) {
    if (!it->is_object() || it->value("role", "") != "user") continue;
    const base::Json& content = (*it)["content"];
    if (content.is_string()) return content.get<std::string>();
    std::string text;
    for (const auto& block : content) {
      if (block.is_object() && block.contains("text") && block["text"].is_string()) {
        text += block["text"].get<std::string>();
      }
    }
    return text;
  }
  return "";
}

// The reply in pieces of a word each, as a model streams it.
std::vector<std::string> pieces(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t space = text.find(' ', start + 1);
    if (space == std::string::npos) space = text.size();
    out.push_back(text.substr(start, space - start));
    start = space;
  }
  return out;
}

}  // namespace

const base::Json& LOCAL_SERVER_HEALTH() {
  static const base::Json health = {{"models", base::Json::array({{{"name", "pcc"}, {"available", true}}})}};
  return health;
}

VendorReply echo_reply(const VendorRequest& request) {
  if (request.method == "GET") {
    if (request.path == "/health") return VendorReply::json(LOCAL_SERVER_HEALTH());
    VendorReply missing;
    missing.status = 404;
    missing.content_type = "text/plain";
    return missing;
  }
  auto body = base::try_parse_json(request.body);
  if (!body || !body->is_object()) return VendorReply::error(400, "the body is not a JSON object");
  const std::string reply = "You said: " + last_user_text(*body);
  const bool streamed = body->value("stream", false);
  std::string trimmed = request.path;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  const bool is_anthropic = trimmed.ends_with("/messages");
  const bool is_responses = trimmed.ends_with("/responses");
  if (is_anthropic) {
    if (!streamed) return VendorReply::json(anthropic::message(reply));
    return anthropic::Stream().text(pieces(reply)).stop("end_turn").reply();
  }
  if (is_responses) {
    if (!streamed) return VendorReply::json(responses::response(reply));
    return responses::Stream().text(pieces(reply)).completed().reply();
  }
  if (!streamed) return VendorReply::json(chat::completion(reply));
  chat::Stream stream;
  stream.text(pieces(reply)).finish("stop");
  if (body->contains("stream_options")) stream.usage(12, 7);
  return stream.done().reply();
}

std::string sse(std::string_view name, const base::Json& data) {
  std::string out;
  if (!name.empty()) out = fmt::format("event: {}\n", name);
  return out + "data: " + compact(data) + "\n\n";
}

VendorReply EventStream::reply(bool hang) const {
  VendorReply reply;
  reply.events = events_;
  reply.hang = hang;
  return reply;
}

// ---- Anthropic Messages

namespace anthropic {

base::Json message(std::string_view text, std::string_view stop_reason) {
  return {{"id", "msg_01"},
          {"type", "message"},
          {"role", "assistant"},
          {"model", "claude-opus-5"},
          {"content", {{{"type", "text"}, {"text", text}}}},
          {"stop_reason", stop_reason},
          {"stop_sequence", nullptr},
          {"usage", {{"input_tokens", 12}, {"output_tokens", 7}}}};
}

namespace {
std::string event(const base::Json& data) { return sse(data["type"].get<std::string>(), data); }
}  // namespace

Stream::Stream(int input_tokens) {
  events_.push_back(event(
      {{"type", "message_start"},
       {"message",
        {{"id", "msg_01"},
         {"type", "message"},
         {"role", "assistant"},
         {"content", base::Json::array()},
         {"model", "claude-opus-5"},
         {"stop_reason", nullptr},
         {"stop_sequence", nullptr},
         {"usage", {{"input_tokens", input_tokens}, {"output_tokens", 1}}}}}}));
}

Stream& Stream::text(std::initializer_list<std::string_view> pieces) {
  return text(std::vector<std::string>(pieces.begin(), pieces.end()));
}

Stream& Stream::text(const std::vector<std::string>& pieces) {
  events_.push_back(event({{"type", "content_block_start"},
                           {"index", index_},
                           {"content_block", {{"type", "text"}, {"text", ""}}}}));
  for (const auto& piece : pieces) {
    events_.push_back(event({{"type", "content_block_delta"},
                             {"index", index_},
                             {"delta", {{"type", "text_delta"}, {"text", piece}}}}));
  }
  events_.push_back(event({{"type", "content_block_stop"}, {"index", index_++}}));
  return *this;
}

Stream& Stream::thinking(std::string_view thought, std::string_view signature) {
  events_.push_back(event({{"type", "content_block_start"},
                           {"index", index_},
                           {"content_block", {{"type", "thinking"}, {"thinking", ""}}}}));
  events_.push_back(event({{"type", "content_block_delta"},
                           {"index", index_},
                           {"delta", {{"type", "thinking_delta"}, {"thinking", thought}}}}));
  events_.push_back(event({{"type", "content_block_delta"},
                           {"index", index_},
                           {"delta", {{"type", "signature_delta"}, {"signature", signature}}}}));
  events_.push_back(event({{"type", "content_block_stop"}, {"index", index_++}}));
  return *this;
}

Stream& Stream::tool_use(std::string_view id, std::string_view name,
                         std::initializer_list<std::string_view> input_pieces) {
  events_.push_back(event(
      {{"type", "content_block_start"},
       {"index", index_},
       {"content_block",
        {{"type", "tool_use"}, {"id", id}, {"name", name}, {"input", base::Json::object()}}}}));
  for (auto piece : input_pieces) {
    events_.push_back(event({{"type", "content_block_delta"},
                             {"index", index_},
                             {"delta", {{"type", "input_json_delta"}, {"partial_json", piece}}}}));
  }
  events_.push_back(event({{"type", "content_block_stop"}, {"index", index_++}}));
  return *this;
}

Stream& Stream::server_tool_use(std::string_view id, std::string_view query) {
  events_.push_back(event({{"type", "content_block_start"},
                           {"index", index_},
                           {"content_block",
                            {{"type", "server_tool_use"},
                             {"id", id},
                             {"name", "web_search"},
                             {"input", base::Json::object()}}}}));
  events_.push_back(event({{"type", "content_block_delta"},
                           {"index", index_},
                           {"delta",
                            {{"type", "input_json_delta"},
                             {"partial_json", compact({{"query", query}})}}}}));
  events_.push_back(event({{"type", "content_block_stop"}, {"index", index_++}}));
  events_.push_back(event(
      {{"type", "content_block_start"},
       {"index", index_},
       {"content_block",
        {{"type", "web_search_tool_result"},
         {"tool_use_id", id},
         {"content",
          {{{"type", "web_search_result"},
            {"url", "https://example.com/"},
            {"title", "Example"},
            {"encrypted_content", "EqgfCioIARgBIiQ3"}}}}}}}));
  events_.push_back(event({{"type", "content_block_stop"}, {"index", index_++}}));
  return *this;
}

Stream& Stream::cited_text(std::string_view text, const base::Json& citation) {
  events_.push_back(event({{"type", "content_block_start"},
                           {"index", index_},
                           {"content_block", {{"type", "text"}, {"text", ""}}}}));
  events_.push_back(event({{"type", "content_block_delta"},
                           {"index", index_},
                           {"delta", {{"type", "citations_delta"}, {"citation", citation}}}}));
  events_.push_back(event({{"type", "content_block_delta"},
                           {"index", index_},
                           {"delta", {{"type", "text_delta"}, {"text", text}}}}));
  events_.push_back(event({{"type", "content_block_stop"}, {"index", index_++}}));
  return *this;
}

Stream& Stream::ping() {
  events_.push_back(event({{"type", "ping"}}));
  return *this;
}

Stream& Stream::error(std::string_view message) {
  events_.push_back(event(
      {{"type", "error"}, {"error", {{"type", "overloaded_error"}, {"message", message}}}}));
  return *this;
}

Stream& Stream::stop(std::string_view stop_reason, int output_tokens) {
  events_.push_back(event({{"type", "message_delta"},
                           {"delta", {{"stop_reason", stop_reason}, {"stop_sequence", nullptr}}},
                           {"usage", {{"output_tokens", output_tokens}}}}));
  events_.push_back(event({{"type", "message_stop"}}));
  return *this;
}

}  // namespace anthropic

// ---- OpenAI Chat Completions

namespace chat {

base::Json completion(std::string_view text, std::string_view finish_reason) {
  return {{"id", "chatcmpl-1"},
          {"object", "chat.completion"},
          {"created", 1767225600},
          {"model", "gpt-5-mini"},
          {"choices",
           {{{"index", 0},
             {"message", {{"role", "assistant"}, {"content", text}, {"refusal", nullptr}}},
             {"finish_reason", finish_reason}}}},
          {"usage", {{"prompt_tokens", 12}, {"completion_tokens", 7}, {"total_tokens", 19}}}};
}

Stream::Stream() { chunk({{"role", "assistant"}, {"content", ""}, {"refusal", nullptr}}); }

Stream& Stream::chunk(const base::Json& delta, const base::Json& finish_reason) {
  base::Json data = {{"id", "chatcmpl-1"},
                     {"object", "chat.completion.chunk"},
                     {"created", 1767225600},
                     {"model", "gpt-5-mini"},
                     {"choices",
                      {{{"index", 0}, {"delta", delta}, {"finish_reason", finish_reason}}}}};
  events_.push_back(sse("", data));
  return *this;
}

Stream& Stream::text(std::initializer_list<std::string_view> pieces) {
  return text(std::vector<std::string>(pieces.begin(), pieces.end()));
}

Stream& Stream::text(const std::vector<std::string>& pieces) {
  for (const auto& piece : pieces) chunk({{"content", piece}});
  return *this;
}

Stream& Stream::tool_call(int index, std::string_view id, std::string_view name,
                          std::initializer_list<std::string_view> argument_pieces) {
  chunk({{"tool_calls",
          {{{"index", index},
            {"id", id},
            {"type", "function"},
            {"function", {{"name", name}, {"arguments", ""}}}}}}});
  for (auto piece : argument_pieces) {
    chunk({{"tool_calls", {{{"index", index}, {"function", {{"arguments", piece}}}}}}});
  }
  return *this;
}

Stream& Stream::finish(std::string_view reason) { return chunk(base::Json::object(), reason); }

Stream& Stream::usage(int prompt_tokens, int completion_tokens) {
  events_.push_back(sse("", {{"id", "chatcmpl-1"},
                             {"object", "chat.completion.chunk"},
                             {"created", 1767225600},
                             {"model", "gpt-5-mini"},
                             {"choices", base::Json::array()},
                             {"usage",
                              {{"prompt_tokens", prompt_tokens},
                               {"completion_tokens", completion_tokens},
                               {"total_tokens", prompt_tokens + completion_tokens}}}}));
  return *this;
}

Stream& Stream::done() {
  events_.push_back("data: [DONE]\n\n");
  return *this;
}

}  // namespace chat

// ---- OpenAI Responses

namespace responses {

base::Json response(std::string_view text) {
  return {{"id", "resp_1"},
          {"object", "response"},
          {"status", "completed"},
          {"model", "gpt-5-mini"},
          {"output",
           {{{"type", "reasoning"}, {"id", "rs_1"}, {"summary", base::Json::array()}},
            {{"type", "message"},
             {"id", "msg_1"},
             {"status", "completed"},
             {"role", "assistant"},
             {"content", {{{"type", "output_text"}, {"text", text}, {"annotations",
                                                                     base::Json::array()}}}}}}},
          {"usage", {{"input_tokens", 12}, {"output_tokens", 7}, {"total_tokens", 19}}}};
}

namespace {
std::string event(const base::Json& data) { return sse(data["type"].get<std::string>(), data); }
}  // namespace

Stream::Stream() {
  events_.push_back(event({{"type", "response.created"},
                           {"response",
                            {{"id", "resp_1"},
                             {"object", "response"},
                             {"status", "in_progress"},
                             {"output", base::Json::array()}}}}));
}

Stream& Stream::text(std::initializer_list<std::string_view> pieces) {
  return text(std::vector<std::string>(pieces.begin(), pieces.end()));
}

Stream& Stream::text(const std::vector<std::string>& pieces) {
  if (output_.empty() || output_.back()["type"] != "message") {
    output_.push_back({{"type", "message"},
                       {"id", fmt::format("msg_{}", output_.size() + 1)},
                       {"status", "completed"},
                       {"role", "assistant"},
                       {"content",
                        {{{"type", "output_text"}, {"text", ""}, {"annotations",
                                                                  base::Json::array()}}}}});
    events_.push_back(event({{"type", "response.output_item.added"},
                             {"output_index", output_.size() - 1},
                             {"item", output_.back()}}));
  }
  auto& item = output_.back();
  for (const auto& piece : pieces) {
    item["content"][0]["text"] = item["content"][0]["text"].get<std::string>() + piece;
    events_.push_back(event({{"type", "response.output_text.delta"},
                             {"item_id", item["id"]},
                             {"output_index", output_.size() - 1},
                             {"content_index", 0},
                             {"delta", piece}}));
  }
  return *this;
}

Stream& Stream::reasoning(std::string_view id) {
  output_.push_back({{"type", "reasoning"}, {"id", id}, {"summary", base::Json::array()}});
  events_.push_back(event({{"type", "response.output_item.added"},
                           {"output_index", output_.size() - 1},
                           {"item", output_.back()}}));
  return *this;
}

Stream& Stream::function_call(std::string_view call_id, std::string_view name,
                              std::initializer_list<std::string_view> argument_pieces) {
  std::string arguments;
  for (auto piece : argument_pieces) arguments += piece;
  base::Json item = {{"type", "function_call"},
                     {"id", fmt::format("fc_{}", output_.size() + 1)},
                     {"call_id", call_id},
                     {"name", name},
                     {"arguments", ""},
                     {"status", "in_progress"}};
  events_.push_back(event(
      {{"type", "response.output_item.added"}, {"output_index", output_.size()}, {"item", item}}));
  for (auto piece : argument_pieces) {
    events_.push_back(event({{"type", "response.function_call_arguments.delta"},
                             {"item_id", item["id"]},
                             {"output_index", output_.size()},
                             {"delta", piece}}));
  }
  item["arguments"] = arguments;
  item["status"] = "completed";
  output_.push_back(item);
  return *this;
}

Stream& Stream::completed(int input_tokens, int output_tokens) {
  events_.push_back(event({{"type", "response.completed"},
                           {"response",
                            {{"id", "resp_1"},
                             {"object", "response"},
                             {"status", "completed"},
                             {"output", output_},
                             {"usage",
                              {{"input_tokens", input_tokens},
                               {"output_tokens", output_tokens},
                               {"total_tokens", input_tokens + output_tokens}}}}}}));
  return *this;
}

Stream& Stream::incomplete(std::string_view reason) {
  events_.push_back(event({{"type", "response.incomplete"},
                           {"response",
                            {{"id", "resp_1"},
                             {"object", "response"},
                             {"status", "incomplete"},
                             {"incomplete_details", {{"reason", reason}}},
                             {"output", output_}}}}));
  return *this;
}

Stream& Stream::failed(std::string_view message) {
  events_.push_back(event({{"type", "response.failed"},
                           {"response",
                            {{"id", "resp_1"},
                             {"status", "failed"},
                             {"error", {{"code", "server_error"}, {"message", message}}}}}}));
  return *this;
}

Stream& Stream::error(std::string_view message) {
  events_.push_back(event({{"type", "error"}, {"code", "server_error"}, {"message", message}}));
  return *this;
}

}  // namespace responses
}  // namespace testing
