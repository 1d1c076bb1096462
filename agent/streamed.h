#pragma once
// Streamed cloud model calls with tool rounds, for the three interfaces spoken: the Anthropic
// Messages API, the OpenAI Responses API and OpenAI Chat Completions.
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agent/tool_types.h"
#include "agent/transport.h"
#include "base/json.h"
#include "base/line_splitter.h"

namespace agent {

inline constexpr int TOOL_ROUNDS = 25;
inline constexpr int CALLS_SAME = 2;
inline constexpr std::string_view CALLED_ALREADY =
    "Not run: called {} times already with these arguments. Use what it gave, or try "
    "something else.";
inline constexpr std::size_t RESULT_ROOM = 30000;
inline constexpr std::string_view CUT =
    "\n\n(Cut: {} more characters left out. Ask the tool for less, a narrower query or one "
    "item, to see them.)";
inline constexpr std::size_t HELD_ROOM = 150000;
inline constexpr std::size_t PICTURE_SIZE = 5000;
inline constexpr std::string_view DROPPED =
    "(Result dropped to save room. Call the tool again if you still need it.)";
inline constexpr std::string_view STEERED =
    "(Written by the user while you worked, after the message above: {})";
inline constexpr std::string_view REFUSAL_TEXT = "(Claude declined to answer this.)";

// The line added when the rounds run out, in the reply's language.
std::string ROUNDS_OUT(std::string_view language);

// A cloud content filter stopped the reply; the text is at most 300 characters of the event.
struct Filtered : std::runtime_error {
  explicit Filtered(const std::string& what);
};

// The reply text of up to TOOL_ROUNDS streamed rounds. `body` and `headers` are the one-off
// request revise built; `tools` may grow while tools run and is read at each round's start.
std::string _streamed(base::Json body, const Headers& headers, const base::Json& config,
                      double timeout, const OnText& on_text, const std::shared_ptr<ToolList>& tools,
                      const RunTool& run_tool, const Steered& steered);

// Splits a server-sent event stream into the JSON texts of its "data:" lines, skipping
// other lines, empty data and "[DONE]". Feed it the body's chunks as they arrive; a line
// longer than ANSWER_ROOM throws base::LineTooLong.
class SseReader {
 public:
  explicit SseReader(std::function<void(std::string_view data)> on_data)
      : on_data_(std::move(on_data)) {}
  SseReader(const SseReader&) = delete;  // its splitter calls back into this one
  SseReader& operator=(const SseReader&) = delete;
  void feed(std::string_view chunk);

 private:
  void line(std::string_view text);
  std::function<void(std::string_view)> on_data_;
  base::LineSplitter lines_{ANSWER_ROOM, [this](std::string_view text) { line(text); }};
};

namespace detail {

// "anthropic", "responses" or "chat": the interface a call speaks.
std::string _api(const base::Json& config);

// An event's JSON value, written to the debug log (tool lists by name).
base::Json _event(std::string_view data);

// The rounds: one streamed request each; `show` gets the round's text so far. Each adds the
// model's turn to `body`; the result is the round's text and the calls it ended on.
struct ToolCall {
  std::string id;
  std::string name;
  base::Json arguments = base::Json::object();
};
struct Round {
  std::string text;
  std::vector<ToolCall> calls;
};
using Show = std::function<void(const std::string&)>;
Round _anthropic_round(base::Json& body, const Headers& headers, const std::string& url,
                       double timeout, const Show& show);
Round _responses_round(base::Json& body, const Headers& headers, const std::string& url,
                       double timeout, const Show& show);
Round _chat_round(base::Json& body, const Headers& headers, const std::string& url,
                  double timeout, const Show& show);

// A result in the conversation that the room keeper may replace: body[list][index][key].
struct Held {
  std::string list;  // "messages" or "input"
  std::size_t index = 0;
  std::string key;
  std::size_t size = 0;  // characters, PICTURE_SIZE for a picture, 0 once dropped
};
// Replaces the oldest held results with DROPPED while all results exceed HELD_ROOM; the new
// items are kept whole and join the held list.
void _drop_oldest(base::Json& body, std::vector<Held>& held, std::vector<Held> fresh);

// Puts the questions of tools running side by side to the user one at a time.
template <class Ask, class Asked>
auto _one_at_a_time(std::mutex& lock, const Ask& ask, const Asked& asked) {
  std::lock_guard guard(lock);
  return ask(asked);
}

}  // namespace detail
}  // namespace agent
