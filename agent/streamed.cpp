#include "agent/streamed.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/debug_log.h"
#include "core/text_helpers.h"
#include "core/usage.h"
#include "agent/delta_scan.h"
#include "agent/json_text.h"
#include "agent/time_text.h"

namespace agent {
namespace {

namespace text = base::text;

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  return text::join(parts, sep);
}

std::string cut300(const std::string& s) { return text::slice(s, 0, 300); }

bool blank(std::string_view s) { return text::strip(s).empty(); }

// Whether strip() would change the text: spares a copy of a growing reply on each delta.
bool needs_strip(const std::string& s) {
  if (s.empty()) return false;
  auto first = static_cast<unsigned char>(s.front());
  auto last = static_cast<unsigned char>(s.back());
  if (first < 0x80 && last < 0x80) return text::is_space(first) || text::is_space(last);
  std::size_t back = s.size() - 1;
  while (back > 0 && (static_cast<unsigned char>(s[back]) & 0xC0) == 0x80) --back;
  return text::is_space(text::to_u32(text::slice(s, 0, 1))[0]) ||
         text::is_space(text::to_u32(std::string_view(s).substr(back))[0]);
}

std::string model_of(const base::Json& body) {
  return body.contains("model") && body["model"].is_string() ? body["model"].get<std::string>()
                                                               : std::string("?");
}

const base::Json* find(const base::Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

base::Json parse_arguments(const std::string& json) {
  if (blank(json)) return base::Json::object();
  return base::parse_json(json);
}

// One streamed POST: the data of each event of the answer goes to on_data as it arrives.
void stream(const base::Json& body, const Headers& headers, const std::string& url,
            double timeout, const std::function<void(std::string_view)>& on_data) {
  SseReader reader(on_data);
  detail::_post(url, body, headers, timeout, [&](std::string_view chunk) {
    reader.feed(chunk);
    return true;
  });
}

// The words of a conversation in order (message texts, tool arguments and results), without
// its structure's names, for telling its language.
void collect_text(const base::Json& value, bool words, std::string& out) {
  if (value.is_string()) {
    if (!words) return;
    out += value.get_ref<const std::string&>();
    out += ' ';
  } else if (value.is_array()) {
    for (const auto& item : value) collect_text(item, words, out);
  } else if (value.is_object()) {
    static const std::set<std::string, std::less<>> structure{
        "type", "role", "id", "name", "tool_use_id", "call_id", "tool_call_id", "image_url",
        "url", "media_type", "data", "status", "signature", "encrypted_content"};
    for (const auto& [key, item] : value.items()) {
      bool said = key == "content" || key == "text" || key == "output" || key == "input" ||
                  key == "arguments" || (words && !structure.count(key));
      collect_text(item, said, out);
    }
  }
}

std::size_t pool_size() {
  return std::min<std::size_t>(32, std::max(1u, std::thread::hardware_concurrency()) + 4);
}

// Runs work(i) for each i below n on up to pool_size() threads; waits for all of them.
void side_by_side(std::size_t n, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i = next++; i < n; i = next++) work(i);
  };
  std::vector<std::thread> threads;
  std::size_t count = std::min(n, pool_size());
  for (std::size_t t = 1; t < count; ++t) threads.emplace_back(worker);
  worker();
  for (auto& t : threads) t.join();
}

}  // namespace

std::string ROUNDS_OUT(std::string_view language) {
  if (language == "Hebrew") {
    return fmt::format("*עצרתי אחרי {} סבבים של כלים. כתוב \"המשך\" כדי להמשיך.*", TOOL_ROUNDS);
  }
  return fmt::format("*Stopped after {} rounds of tools. Say \"go on\" to continue.*",
                     TOOL_ROUNDS);
}

Filtered::Filtered(const std::string& what) : std::runtime_error(text::slice(what, 0, 300)) {}

// ---- Server-sent events

void SseReader::feed(std::string_view chunk) { lines_.feed(chunk); }

void SseReader::line(std::string_view raw) {
  auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!raw.empty() && is_blank(raw.front())) raw.remove_prefix(1);
  while (!raw.empty() && is_blank(raw.back())) raw.remove_suffix(1);
  if (raw.substr(0, 5) != "data:") return;
  raw.remove_prefix(5);
  while (!raw.empty() && is_blank(raw.front())) raw.remove_prefix(1);
  if (raw.empty() || raw == "[DONE]") return;
  on_data_(raw);
}

namespace detail {

std::string _api(const base::Json& config) {
  if (string_at(config, "vendor") == "anthropic") return "anthropic";
  std::string url = string_at(config, "url");
  while (!url.empty() && url.back() == '/') url.pop_back();
  constexpr std::string_view suffix = "/responses";
  if (url.size() >= suffix.size() && url.compare(url.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return "responses";
  }
  return "chat";
}

base::Json _event(std::string_view data) {
  base::Json event = base::parse_json(data);
  if (core::debug_on()) core::debug("Event", {core::_logged(event)});
  return event;
}

namespace {
// The text of a plain text delta without a full parse; none while the debug log, which
// shows every event whole, is on.
bool quick_text(std::string_view data, std::string_view api, TextDelta& delta) {
  return !core::debug_on() && text_delta(data, api, delta);
}
}  // namespace

// ---- Anthropic Messages

Round _anthropic_round(base::Json& body, const Headers& headers, const std::string& url,
                       double timeout, const Show& show) {
  const std::string model = model_of(body);
  Round round;
  std::string before_pause;  // the text of the parts that ended paused
  for (int part = 0; part < TOOL_ROUNDS; ++part) {
    std::map<long, base::Json> blocks;
    std::map<long, std::string> gathered;  // tool input JSON as it arrives
    std::string stop_reason;
    std::string joined;     // the texts of all text blocks, in index order
    long last_text = -1;    // index of the last text block: deltas to it extend `joined`
    // The text of block `last_text` while no other change to the blocks can have moved it.
    std::string* last_text_value = nullptr;
    auto rejoin = [&] {
      last_text_value = nullptr;
      joined.clear();
      last_text = -1;
      for (auto& [index, block] : blocks) {
        const base::Json* text = find(block, "text");
        if (string_at(block, "type") == "text" && text && text->is_string()) {
          joined += text->get_ref<const std::string&>();
          last_text = index;
        }
      }
    };
    auto shown = [&](const std::string& text) {
      if (before_pause.empty()) {
        show(text);  // no copy of the growing text
      } else {
        show(before_pause + "\n\n" + text);
      }
    };
    TextDelta quick;
    auto add_text = [&](long index, const std::string& piece) {
      if (index == last_text && last_text_value) {
        *last_text_value += piece;
        joined += piece;
        return shown(joined);
      }
      base::Json& block = blocks[index];
      if (!block.contains("text") || !block["text"].is_string()) block["text"] = "";
      block["text"].get_ref<std::string&>() += piece;
      if (!block.contains("type")) block["type"] = "text";
      rejoin();
      last_text_value = last_text == index ? &block["text"].get_ref<std::string&>() : nullptr;
      shown(joined);
    };
    stream(body, headers, url, timeout, [&](std::string_view data) {
      if (quick_text(data, "anthropic", quick)) return add_text(quick.index, quick.text);
      const base::Json event = _event(data);
      const std::string type = string_at(event, "type");
      last_text_value = nullptr;
      // A malformed event ends the reply with a JSON error, never reads past what came.
      static const base::Json none;
      const base::Json* field = nullptr;
      auto index_of = [&] { return event.at("index").get<long>(); };
      if (type == "content_block_start") {
        long index = index_of();
        field = find(event, "content_block");
        blocks[index] = field ? *field : base::Json::object();
        if (string_at(blocks[index], "type") == "text") rejoin();
      } else if (type == "content_block_delta") {
        long index = index_of();
        base::Json& block = blocks[index];
        field = find(event, "delta");
        const base::Json& delta = field ? *field : none;
        const std::string kind = string_at(delta, "type");
        if (kind == "text_delta") {
          add_text(index, string_at(delta, "text"));
        } else if (kind == "input_json_delta") {
          gathered[index] += string_at(delta, "partial_json");
        } else if (kind == "thinking_delta") {
          block["thinking"] = string_at(block, "thinking") + string_at(delta, "thinking");
        } else if (kind == "signature_delta") {
          block["signature"] = string_at(delta, "signature");
        } else if (kind == "citations_delta") {
          if (!block.contains("citations") || !block["citations"].is_array()) {
            block["citations"] = base::Json::array();
          }
          const base::Json* citation = find(delta, "citation");
          block["citations"].push_back(citation ? *citation : base::Json());
        }
      } else if (type == "content_block_stop") {
        long index = index_of();
        auto it = gathered.find(index);
        if (it != gathered.end()) {
          blocks[index]["input"] = parse_arguments(it->second);
          gathered.erase(it);
        }
      } else if (type == "message_start") {
        if (const base::Json* message = find(event, "message")) {
          if (const base::Json* usage = find(*message, "usage")) core::spent(model, *usage);
        }
      } else if (type == "message_delta") {
        if (const base::Json* delta = find(event, "delta")) {
          if (const base::Json* reason = find(*delta, "stop_reason")) {
            stop_reason = reason->get<std::string>();
          }
        }
        if (const base::Json* usage = find(event, "usage")) {
          if (const base::Json* out = find(*usage, "output_tokens")) {
            core::spent(model, base::Json{{"output_tokens", *out}});
          }
        }
      } else if (type == "error") {
        std::string message;
        if (const base::Json* error = find(event, "error")) message = string_at(*error, "message");
        throw std::runtime_error(message.empty() ? "stream error" : message);
      }
    });
    base::Json content = base::Json::array();
    for (auto& [index, block] : blocks) content.push_back(std::move(block));
    std::string text = joined;
    if (stop_reason == "refusal" && text.empty()) text = std::string(REFUSAL_TEXT);
    body["messages"].push_back({{"role", "assistant"}, {"content", content}});
    // Both parts of a paused turn carry on one reply: their texts are joined.
    std::vector<std::string> parts;
    if (!blank(before_pause)) parts.push_back(before_pause);
    if (!blank(text)) parts.push_back(text);
    round.text = join(parts, "\n\n");
    if (stop_reason == "pause_turn") {
      before_pause = round.text;
      continue;
    }
    if (stop_reason == "tool_use") {
      for (const auto& block : content) {
        if (string_at(block, "type") != "tool_use") continue;
        ToolCall call{string_at(block, "id"), string_at(block, "name"), base::Json::object()};
        if (const base::Json* input = find(block, "input")) call.arguments = *input;
        round.calls.push_back(std::move(call));
      }
    }
    break;
  }
  return round;
}

// ---- OpenAI Chat Completions

Round _chat_round(base::Json& body, const Headers& headers, const std::string& url,
                  double timeout, const Show& show) {
  const std::string model = model_of(body);
  Round round;
  std::map<long, ToolCall> calls;
  std::map<long, std::string> arguments;
  TextDelta quick;
  stream(body, headers, url, timeout, [&](std::string_view data) {
    if (quick_text(data, "chat", quick)) {
      if (!quick.text.empty()) {
        round.text += quick.text;
        show(round.text);
      }
      return;
    }
    const base::Json event = _event(data);
    if (const base::Json* usage = find(event, "usage")) core::spent(model, *usage);
    const base::Json* choices = find(event, "choices");
    if (!choices || !choices->is_array() || choices->empty()) return;
    const base::Json& choice = (*choices)[0];
    if (string_at(choice, "finish_reason") == "content_filter") {
      throw Filtered(cut300(json_text(event)));
    }
    const base::Json* delta = find(choice, "delta");
    if (!delta) return;
    if (const base::Json* content = find(*delta, "content"); content && content->is_string()) {
      if (!content->get_ref<const std::string&>().empty()) {
        round.text += content->get_ref<const std::string&>();
        show(round.text);
      }
    }
    if (const base::Json* pieces = find(*delta, "tool_calls")) {
      for (const auto& piece : *pieces) {
        long index = piece.value("index", 0L);
        ToolCall& call = calls[index];
        if (std::string id = string_at(piece, "id"); !id.empty()) call.id = id;
        if (const base::Json* function = find(piece, "function")) {
          call.name += string_at(*function, "name");
          arguments[index] += string_at(*function, "arguments");
        }
      }
    }
  });
  base::Json message = {{"role", "assistant"}};
  message["content"] = round.text.empty() && !calls.empty() ? base::Json(nullptr)
                                                            : base::Json(round.text);
  if (!calls.empty()) {
    base::Json list = base::Json::array();
    for (auto& [index, call] : calls) {
      list.push_back({{"id", call.id},
                      {"type", "function"},
                      {"function", {{"name", call.name}, {"arguments", arguments[index]}}}});
      call.arguments = parse_arguments(arguments[index]);
      round.calls.push_back(call);
    }
    message["tool_calls"] = std::move(list);
  }
  body["messages"].push_back(std::move(message));
  return round;
}

// ---- OpenAI Responses

Round _responses_round(base::Json& body, const Headers& headers, const std::string& url,
                       double timeout, const Show& show) {
  const std::string model = model_of(body);
  Round round;
  base::Json output = base::Json::array();
  TextDelta quick;
  stream(body, headers, url, timeout, [&](std::string_view data) {
    if (quick_text(data, "responses", quick)) {
      round.text += quick.text;
      return show(round.text);
    }
    const base::Json event = _event(data);
    const std::string type = string_at(event, "type");
    if (type == "response.output_text.delta") {
      round.text += string_at(event, "delta");
      show(round.text);
    } else if (type == "response.completed") {
      if (const base::Json* response = find(event, "response")) {
        if (const base::Json* items = find(*response, "output")) output = *items;
        if (const base::Json* usage = find(*response, "usage")) core::spent(model, *usage);
      }
    } else if (type == "error" || type == "response.failed") {
      throw std::runtime_error(cut300(json_text(event)));
    } else if (type == "response.incomplete") {
      const base::Json* details = find(event, "incomplete_details");
      if (const base::Json* response = find(event, "response"); response && !details) {
        details = find(*response, "incomplete_details");
      }
      if (details && string_at(*details, "reason") == "content_filter") {
        throw Filtered(cut300(json_text(*details)));
      }
    }
  });
  for (const auto& item : output) {
    body["input"].push_back(item);
    if (string_at(item, "type") != "function_call") continue;
    round.calls.push_back(
        {string_at(item, "call_id"), string_at(item, "name"),
         parse_arguments(string_at(item, "arguments"))});
  }
  return round;
}

// ---- The room keeper

void _drop_oldest(base::Json& body, std::vector<Held>& held, std::vector<Held> fresh) {
  std::size_t total = 0;
  for (const auto& h : held) total += h.size;
  for (const auto& h : fresh) total += h.size;
  for (auto& h : held) {
    if (total <= HELD_ROOM) break;
    if (h.size == 0) continue;
    body[h.list][h.index][h.key] = std::string(DROPPED);
    total -= h.size;
    h.size = 0;
  }
  for (auto& h : fresh) held.push_back(std::move(h));
}

namespace {

// Streaming asked for, with usage in the chat dialect, and Anthropic's prompt cache and, with
// tools, its clearing of old tool results.
void ask_for_stream(base::Json& body, Headers& headers, const std::string& api, bool any_tools) {
  body["stream"] = true;
  if (api == "chat") body["stream_options"] = {{"include_usage", true}};
  if (api == "anthropic") {
    body["cache_control"] = {{"type", "ephemeral"}};
    if (any_tools) {
      headers.emplace_back("anthropic-beta", "context-management-2025-06-27");
      body["context_management"] = {{"edits", {{{"type", "clear_tool_uses_20250919"}}}}};
    }
  }
}

// Anthropic searches and reads the web with its server tools, in place of ours.
base::Json anthropic_tools(const std::vector<base::Json>& specs, bool newer) {
  base::Json offered = base::Json::array();
  base::Json search = {{"type", newer ? "web_search_20260209" : "web_search_20250305"},
                       {"name", "web_search"},
                       {"max_uses", 5}};
  std::string zone = _zone();
  if (zone.find('/') != std::string::npos) {
    search["user_location"] = {{"type", "approximate"}, {"timezone", zone}};
  }
  offered.push_back(std::move(search));
  offered.push_back({{"type", newer ? "web_fetch_20260209" : "web_fetch_20250910"},
                     {"name", "web_fetch"},
                     {"max_uses", 5}});
  for (const auto& tool_spec : specs) {
    std::string name = string_at(tool_spec, "name");
    if (name == "searchWeb" || name == "readPage") continue;  // the server tools do this
    offered.push_back({{"name", tool_spec.value("name", base::Json())},
                       {"description", tool_spec.value("description", base::Json())},
                       {"input_schema", tool_spec.value("parameters", base::Json())}});
  }
  return offered;
}

base::Json tools_offered(const std::vector<base::Json>& specs, const std::string& api, bool newer) {
  if (api == "anthropic") return anthropic_tools(specs, newer);
  base::Json offered = base::Json::array();
  if (api == "responses") {
    for (const auto& tool_spec : specs) {
      base::Json tool = {{"type", "function"}};
      for (const auto& [key, value] : tool_spec.items()) tool[key] = value;
      offered.push_back(std::move(tool));
    }
  } else {
    for (const auto& tool_spec : specs) offered.push_back({{"type", "function"}, {"function", tool_spec}});
  }
  return offered;
}

// A round's text as the user reads it: after what the earlier rounds said.
Show shown_after(std::string done, const OnText& on_text) {
  return [done = std::move(done), &on_text](const std::string& text) {
    if (done.empty()) {
      if (needs_strip(text)) {
        on_text(text::strip(text));
      } else {
        on_text(text);
      }
    } else {
      on_text(text::strip(done + "\n\n" + text));
    }
  };
}

Round one_round(const std::string& api, base::Json& body, const Headers& headers, const std::string& url,
                double timeout, const Show& show) {
  return api == "anthropic"   ? _anthropic_round(body, headers, url, timeout, show)
         : api == "responses" ? _responses_round(body, headers, url, timeout, show)
                              : _chat_round(body, headers, url, timeout, show);
}

// Tells the caller that the web was read, when a server tool ran in the turns this round added
// (a paused turn and its continuation are one).
void tell_web_read(const base::Json& messages, std::size_t sent_before, const RunTool& run_tool) {
  bool searched = false;
  for (std::size_t i = sent_before; i < messages.size(); ++i) {
    if (messages[i].value("role", "") != "assistant") continue;
    for (const auto& block : messages[i]["content"]) {
      searched = searched || string_at(block, "type") == "server_tool_use";
    }
  }
  if (searched) run_tool("web_search", base::Json::object(), [](const std::string&) {});
}

struct CallOutcome {
  int seen = 0;
  std::string result;
  std::string png;  // Base64, empty when none
  std::exception_ptr error;
};

// The round's calls run side by side; a call made CALLS_SAME times already is not run again.
// The first call that failed fails the reply, once all have ended.
std::vector<CallOutcome> outcomes_of(const std::vector<ToolCall>& calls, std::map<std::string, int>& seen,
                                     const RunTool& run_tool, const Status& status) {
  std::vector<CallOutcome> outcomes(calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const auto& call = calls[i];
    std::string key = call.name + "\n" + base::dump(call.arguments, {.sort_keys = true});
    outcomes[i].seen = seen[key]++;
  }
  side_by_side(calls.size(), [&](std::size_t i) {
    CallOutcome& outcome = outcomes[i];
    const ToolCall& call = calls[i];
    if (outcome.seen >= CALLS_SAME) {
      outcome.result = fmt::format(fmt::runtime(CALLED_ALREADY), outcome.seen);
      return;
    }
    try {
      ToolResult result = run_tool ? run_tool(call.name, call.arguments, status) : ToolResult();
      if (result.png) outcome.png = base::base64(*result.png);
      outcome.result = result.text.empty() ? "(nothing)" : std::move(result.text);
    } catch (...) {
      outcome.error = std::current_exception();
    }
  });
  for (const auto& outcome : outcomes) {
    if (outcome.error) std::rethrow_exception(outcome.error);
  }
  for (auto& outcome : outcomes) {
    std::size_t length = text::length(outcome.result);
    if (length > RESULT_ROOM) {
      outcome.result = text::slice(outcome.result, 0, static_cast<long>(RESULT_ROOM)) +
                       fmt::format(fmt::runtime(CUT), length - RESULT_ROOM);
    }
  }
  return outcomes;
}

std::string png_data_url(const std::string& png) { return "data:image/png;base64," + png; }

// Anthropic takes the results, pictures within them, as one user message.
base::Json anthropic_results(const std::vector<ToolCall>& calls, const std::vector<CallOutcome>& outcomes) {
  base::Json content = base::Json::array();
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    base::Json result = {{"type", "tool_result"}, {"tool_use_id", calls[i].id}};
    if (outcomes[i].png.empty()) {
      result["content"] = outcomes[i].result;
    } else {
      result["content"] = {{{"type", "image"},
                            {"source",
                             {{"type", "base64"},
                              {"media_type", "image/png"},
                              {"data", outcomes[i].png}}}},
                           {{"type", "text"}, {"text", outcomes[i].result}}};
    }
    content.push_back(std::move(result));
  }
  return {{"role", "user"}, {"content", std::move(content)}};
}

// The other dialects take one item per result and the pictures as user messages after them;
// each is held for the room keeper.
std::vector<Held> add_function_results(base::Json& list, const std::string& list_key, const std::string& api,
                                       const std::vector<ToolCall>& calls,
                                       const std::vector<CallOutcome>& outcomes) {
  std::vector<Held> fresh;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    if (api == "responses") {
      list.push_back({{"type", "function_call_output"},
                      {"call_id", calls[i].id},
                      {"output", outcomes[i].result}});
      fresh.push_back({list_key, list.size() - 1, "output", text::length(outcomes[i].result)});
    } else {
      list.push_back({{"role", "tool"},
                      {"tool_call_id", calls[i].id},
                      {"content", outcomes[i].result}});
      fresh.push_back({list_key, list.size() - 1, "content", text::length(outcomes[i].result)});
    }
  }
  for (const auto& outcome : outcomes) {
    if (outcome.png.empty()) continue;
    base::Json picture =
        api == "responses"
            ? base::Json{{"type", "input_image"}, {"image_url", png_data_url(outcome.png)}}
            : base::Json{{"type", "image_url"}, {"image_url", {{"url", png_data_url(outcome.png)}}}};
    list.push_back({{"role", "user"}, {"content", {picture}}});
    fresh.push_back({list_key, list.size() - 1, "content", PICTURE_SIZE});
  }
  return fresh;
}

// The results added to the conversation; those the room keeper may drop later are returned.
std::vector<Held> add_results(base::Json& list, const std::string& list_key, const std::string& api,
                              const std::vector<ToolCall>& calls, const std::vector<CallOutcome>& outcomes) {
  if (api != "anthropic") return add_function_results(list, list_key, api, calls, outcomes);
  list.push_back(anthropic_results(calls, outcomes));
  return {};
}

// What the user typed while the tools ran goes to the model with their results.
void add_steered(base::Json& list, const std::string& api, const Steered& steered) {
  for (const auto& words : steered()) {
    std::string wrapped = fmt::format(fmt::runtime(STEERED), words);
    if (api == "anthropic") {
      list.back()["content"].push_back({{"type", "text"}, {"text", wrapped}});
    } else {
      list.push_back({{"role", "user"}, {"content", wrapped}});
    }
  }
}

// The line that says the rounds ran out, in the language of what was said, or when nothing
// was, of the conversation's end.
void add_rounds_out(std::vector<std::string>& said, const base::Json& conversation_list, const OnText& on_text) {
  std::string told = join(said, " ");
  if (blank(told)) {
    std::string conversation;
    collect_text(conversation_list, false, conversation);
    long length = static_cast<long>(text::length(conversation));
    told = text::slice(conversation, std::max(0L, length - 3000));
  }
  said.push_back(ROUNDS_OUT(core::_language(told)));
  on_text(join(said, "\n\n"));
}

}  // namespace

}  // namespace detail

// ---- The reply

std::string _streamed(base::Json body, const Headers& given_headers, const base::Json& config,
                      double timeout, const OnText& on_text, const std::shared_ptr<ToolList>& tools,
                      const RunTool& run_tool, const Steered& steered) {
  using namespace detail;  // the rounds and their steps
  const std::string api = _api(config);
  const std::string url = string_at(config, "url");
  Headers headers = given_headers;
  ask_for_stream(body, headers, api, tools && !tools->empty());
  static const base::Regex newer_models(R"re(opus-(4-[678]|5)|sonnet-(4-6|5)|fable|mythos)re");
  const bool newer = newer_models.contains(model_of(body));
  const std::string list_key = api == "responses" ? "input" : "messages";

  std::vector<std::string> said;
  std::map<std::string, int> seen;
  std::vector<Held> held;
  bool rounds_out = true;
  for (int round_number = 0; round_number < TOOL_ROUNDS; ++round_number) {
    std::vector<base::Json> specs = tools ? tools->snapshot() : std::vector<base::Json>{};
    if (!specs.empty()) body["tools"] = tools_offered(specs, api, newer);

    const Show show = shown_after(join(said, "\n\n"), on_text);
    if (core::debug_on()) core::debug("Request", {core::_logged(body)});
    const std::size_t sent_before = body[list_key].size();
    Round round = one_round(api, body, headers, url, timeout, show);
    if (!blank(round.text)) said.push_back(round.text);
    if (api == "anthropic" && run_tool) tell_web_read(body["messages"], sent_before, run_tool);
    if (round.calls.empty()) {
      rounds_out = false;
      break;
    }

    const std::string so_far = join(said, "\n\n");
    const Status status = [&](const std::string& words) {
      on_text(text::strip(so_far + "\n\n*" + words + "*"));
    };
    on_text(so_far);
    const std::vector<CallOutcome> outcomes = outcomes_of(round.calls, seen, run_tool, status);

    base::Json& list = body[list_key];
    std::vector<Held> fresh = add_results(list, list_key, api, round.calls, outcomes);
    if (steered) add_steered(list, api, steered);
    if (api != "anthropic") _drop_oldest(body, held, std::move(fresh));
  }

  if (rounds_out) add_rounds_out(said, body[list_key], on_text);
  return text::strip(join(said, "\n\n"));
}

}  // namespace agent
