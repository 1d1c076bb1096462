#pragma once
// A model vendor on 127.0.0.1 for tests and for running the program without a real one. It
// speaks the wire formats of the Anthropic Messages interface, OpenAI Chat Completions and
// OpenAI Responses, one-off and streamed as server-sent events; each test scripts its
// answers in order and reads back every request it was sent, headers and body.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/json.h"

namespace httplib {
class Server;
}

namespace testing {

struct VendorRequest {
  std::string method;
  std::string path;
  std::multimap<std::string, std::string> headers;  // names lower-cased
  std::string body;
  int connection = 0;  // the TCP connection that carried it, numbered from 1 in order of use
  double at = 0;       // the process clock's monotonic time when it arrived

  base::Json json() const;                          // the body parsed
  std::string header(std::string_view name) const;  // "" when absent
  bool has_header(std::string_view name) const;
};

struct VendorReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string content_type = "application/json";
  std::string body;                 // a whole answer (one-off replies, error bodies)
  std::vector<std::string> events;  // server-sent event blocks; when any, the answer streams
  bool hang = false;  // after the events the stream stays open until the client goes away
  bool cut = false;   // after the events the connection drops, the answer unfinished
  bool stop_after = false;  // the vendor stops listening after this answer: connects are refused
  double delay = 0;  // seconds the answer waits before it goes out (a slow server)

  static VendorReply json(const base::Json& body, int status = 200);
  static VendorReply error(int status, std::string_view message = "scripted error");
};

class FakeVendor {
 public:
  enum class Scheme { Http, Https };
  // Https serves a certificate for 127.0.0.1 made for this test program, trusted through
  // ca_file(). Without keep_idle a connection is closed, unannounced, once its answer is out,
  // as servers do with connections left idle.
  // port 0 takes any free port.
  explicit FakeVendor(Scheme scheme = Scheme::Http, bool keep_idle = true, int port = 0);
  ~FakeVendor();
  FakeVendor(const FakeVendor&) = delete;
  FakeVendor& operator=(const FakeVendor&) = delete;

  std::string url(std::string_view path) const;  // "http(s)://127.0.0.1:<port><path>"
  int port() const { return port_; }
  const std::string& ca_file() const { return ca_file_; }  // empty for plain HTTP

  // Answers are given in the order queued; with none queued the answer is a 500 error.
  void reply(VendorReply answer);
  void reply(std::initializer_list<VendorReply> answers);
  // Answers every request for which no reply is queued.
  void answer_rest(std::function<VendorReply(const VendorRequest&)> answerer);

  std::vector<VendorRequest> requests() const;
  VendorRequest last() const;
  int connections() const;  // TCP connections that carried a request
  int streams_cut() const;  // streams whose client left before their end
  // Waits until streams_cut() reaches n; false when it does not come soon.
  bool wait_cut(int n) const;
  int connections_closed() const;  // TCP connections this end has closed, their answers out
  void stop();  // no longer listening: later connects are refused

 private:
  void serve(const VendorRequest& request, VendorReply answer, void* response);
  // The peer's own pause, in real time, cut short when the vendor goes: true if it went.
  bool pause(double seconds);

  std::string scheme_ = "http";
  std::string ca_file_;
  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<std::thread> thread_;
  int port_ = 0;
  mutable std::mutex mu_;
  std::condition_variable stopped_;
  std::vector<VendorRequest> requests_;
  std::vector<VendorReply> queue_;
  std::function<VendorReply(const VendorRequest&)> answerer_;
  std::map<std::pair<std::string, int>, int> connection_numbers_;
  std::atomic<int> cut_{0};
  std::atomic<int> closed_{0};
  std::atomic<bool> stopping_{false};
};

// An answer for running the program without a real vendor: in the dialect the request's path
// names, one-off or streamed as the body asks, it says "You said: " and the last user
// message's text. A GET of /health answers LOCAL_SERVER_HEALTH, as the local model server does.
VendorReply echo_reply(const VendorRequest& request);
// The local model server's /health answer while Private Cloud Compute is reachable.
const base::Json& LOCAL_SERVER_HEALTH();

// One server-sent event block: "event: <name>\n" (when named) and "data: <json>\n\n".
std::string sse(std::string_view name, const base::Json& data);

// The events of one streamed answer, in order, and the reply that sends them.
class EventStream {
 public:
  VendorReply reply(bool hang = false) const;
  std::vector<std::string> events() const { return events_; }

 protected:
  std::vector<std::string> events_;
};

// ---- Anthropic Messages
namespace anthropic {

base::Json message(std::string_view text, std::string_view stop_reason = "end_turn");

// A streamed message; each call adds its blocks' events in order, block indexes counting up.
class Stream : public EventStream {
 public:
  explicit Stream(int input_tokens = 10);
  Stream& text(std::initializer_list<std::string_view> pieces);  // one block, a delta a piece
  Stream& text(const std::vector<std::string>& pieces);
  Stream& thinking(std::string_view thought, std::string_view signature);
  // The input JSON arrives in the given pieces (they join to the whole JSON text).
  Stream& tool_use(std::string_view id, std::string_view name,
                   std::initializer_list<std::string_view> input_pieces);
  Stream& server_tool_use(std::string_view id, std::string_view query);
  Stream& cited_text(std::string_view text, const base::Json& citation);
  Stream& ping();
  Stream& error(std::string_view message);
  Stream& stop(std::string_view stop_reason, int output_tokens = 5);

 private:
  int index_ = 0;
};

}  // namespace anthropic

// ---- OpenAI Chat Completions
namespace chat {

base::Json completion(std::string_view text, std::string_view finish_reason = "stop");

class Stream : public EventStream {
 public:
  Stream();
  Stream& text(std::initializer_list<std::string_view> pieces);
  Stream& text(const std::vector<std::string>& pieces);
  // A call split over events: the id and name come in the first only, the arguments in pieces.
  Stream& tool_call(int index, std::string_view id, std::string_view name,
                    std::initializer_list<std::string_view> argument_pieces);
  Stream& finish(std::string_view reason);
  Stream& usage(int prompt_tokens, int completion_tokens);
  Stream& done();  // "data: [DONE]"

 private:
  Stream& chunk(const base::Json& delta, const base::Json& finish_reason = nullptr);
};

}  // namespace chat

// ---- OpenAI Responses
namespace responses {

base::Json response(std::string_view text);  // a reasoning item, then the message

class Stream : public EventStream {
 public:
  Stream();
  Stream& text(std::initializer_list<std::string_view> pieces);
  Stream& text(const std::vector<std::string>& pieces);
  Stream& reasoning(std::string_view id);
  Stream& function_call(std::string_view call_id, std::string_view name,
                        std::initializer_list<std::string_view> argument_pieces);
  Stream& completed(int input_tokens = 10, int output_tokens = 5);
  Stream& incomplete(std::string_view reason);
  Stream& failed(std::string_view message);
  Stream& error(std::string_view message);

 private:
  base::Json output_ = base::Json::array();  // the items response.completed reports
};

}  // namespace responses
}  // namespace testing
