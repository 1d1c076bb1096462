#include "platform/model/fm_forwarding.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "base/base64.h"
#include "base/files.h"
#include "base/http.h"
#include "base/line_splitter.h"
#include "base/text.h"

namespace platform::fm {
namespace {

constexpr std::uint64_t replyRoom = 32 << 20;  // the most bytes of the server's answer read whole, or of one streamed line

std::string completionsUrl(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  std::string out(url);
  if (url.ends_with("/chat/completions")) return out;
  return out + (url.ends_with("/v1") ? "/chat/completions" : "/v1/chat/completions");
}

std::string envOr(const char* name, std::string fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

base::Json userContent(const TranscriptEntry& prompt) {
  if (!prompt.image) return prompt.text();
  base::Json parts = base::Json::array();
  parts.push_back({{"type", "text"}, {"text", prompt.text()}});
  auto bytes = base::files::read(*prompt.image);
  if (!bytes) throw std::runtime_error("The picture " + *prompt.image + " cannot be read");
  parts.push_back({{"type", "image_url"},
                   {"image_url", {{"url", "data:image/png;base64," + base::base64(*bytes)}}}});
  return parts;
}

base::Json messages(const Transcript& transcript) {
  base::Json out = base::Json::array();
  for (const auto& e : transcript) {
    switch (e.kind) {
      case TranscriptEntry::Kind::instructions:
        if (!e.text().empty()) out.push_back({{"role", "system"}, {"content", e.text()}});
        break;
      case TranscriptEntry::Kind::prompt:
        out.push_back({{"role", "user"}, {"content", userContent(e)}});
        break;
      case TranscriptEntry::Kind::response:
        out.push_back({{"role", "assistant"}, {"content", e.text()}});
        break;
      case TranscriptEntry::Kind::toolCalls: {
        base::Json calls = base::Json::array();
        for (const auto& c : e.calls) {
          calls.push_back({{"id", c.id},
                           {"type", "function"},
                           {"function", {{"name", c.toolName}, {"arguments", c.arguments.jsonString()}}}});
        }
        out.push_back({{"role", "assistant"}, {"content", nullptr}, {"tool_calls", std::move(calls)}});
        break;
      }
      case TranscriptEntry::Kind::toolOutput:
        out.push_back({{"role", "tool"}, {"tool_call_id", e.toolCallId}, {"content", e.text()}});
        break;
    }
  }
  return out;
}

// The framework's case for a server's refusal to answer; nullopt when none fits.
std::optional<GenerationCase> caseForAnswer(long status, std::string_view body) {
  std::string lower = base::text::lower(body);
  if (status == 429) return GenerationCase::rateLimited;
  if (status == 503) return GenerationCase::assetsUnavailable;
  if (lower.find("context") != std::string::npos &&
      (lower.find("length") != std::string::npos || lower.find("exceed") != std::string::npos ||
       lower.find("too long") != std::string::npos)) {
    return GenerationCase::exceededContextWindowSize;
  }
  if (lower.find("content_filter") != std::string::npos ||
      lower.find("content filter") != std::string::npos) {
    return GenerationCase::guardrailViolation;
  }
  return std::nullopt;
}

[[noreturn]] void failWith(long status, const std::string& body) {
  std::string excerpt = base::text::slice(base::text::valid_utf8(body), 0, 300);
  if (auto c = caseForAnswer(status, body)) throw GenerationError(*c, excerpt);
  throw std::runtime_error("The model server answered HTTP " + std::to_string(status) + ": " +
                           excerpt);
}

// Tool calls arrive in pieces, each delta naming the call by its index.
void addToolCallDelta(std::vector<ToolCall>& calls, std::vector<std::string>& arguments,
                      const base::Json& delta) {
  // Indices count up from 0; one out of that order starts a call of its own at the end.
  std::size_t index = calls.size();
  if (delta.contains("index") && delta["index"].is_number_unsigned() &&
      delta["index"].get<std::size_t>() <= calls.size()) {
    index = delta["index"].get<std::size_t>();
  }
  if (index == calls.size()) {
    calls.resize(index + 1);
    arguments.resize(index + 1);
  }
  if (delta.contains("id") && delta["id"].is_string()) calls[index].id = delta["id"];
  if (delta.contains("function")) {
    const base::Json& f = delta["function"];
    if (f.contains("name") && f["name"].is_string()) calls[index].toolName += f["name"].get<std::string>();
    if (f.contains("arguments") && f["arguments"].is_string()) {
      arguments[index] += f["arguments"].get<std::string>();
    }
  }
}

ModelTurn finish(std::vector<ToolCall> calls, const std::vector<std::string>& arguments,
                 std::string text, const std::string& model, const ModelRequest& request) {
  ModelTurn turn;
  turn.assetIDs = {model};
  for (std::size_t i = 0; i < calls.size(); ++i) {
    auto parsed = base::try_parse_json(arguments[i].empty() ? "{}" : arguments[i]);
    if (!parsed) {
      throw GenerationError(GenerationCase::decodingFailure,
                            "the server's arguments for " + calls[i].toolName + " are not JSON");
    }
    calls[i].arguments = GeneratedContent(std::move(*parsed));
  }
  turn.toolCalls = std::move(calls);
  if (!turn.toolCalls.empty()) return turn;
  if (request.schema) {
    auto content = base::try_parse_json(text);
    if (!content) throw GenerationError(GenerationCase::decodingFailure, "the server's answer is not JSON");
    turn.content = std::move(*content);
  }
  turn.text = std::move(text);
  return turn;
}

}  // namespace

ForwardingBackend::ForwardingBackend(std::string url, std::string model, int contextSize)
    : url_(completionsUrl(url)), model_(std::move(model)), contextSize_(contextSize) {}

ForwardingBackend ForwardingBackend::fromEnvironment(const std::string& url) {
  int context = 4096;
  try {
    context = std::stoi(envOr("KELBRIN_FM_CONTEXT", "4096"));
  } catch (const std::exception&) {
  }
  return ForwardingBackend(url, envOr("KELBRIN_FM_MODEL", "default"), context);
}

Availability ForwardingBackend::availability(SystemLanguageModel::Kind model) {
  // Private Cloud Compute is the system's own service; a local server is not it.
  if (model == SystemLanguageModel::Kind::privateCloudCompute) {
    return {Availability::Reason::deviceNotEligible};
  }
  return {};
}

int ForwardingBackend::tokenCount(SystemLanguageModel::Kind, const TokenSubject& subject) {
  // The server has no counting endpoint: about four bytes a token, a picture as a small tile.
  return static_cast<int>((subject.text.size() + 3) / 4) + 85 * subject.images;
}

base::Json ForwardingBackend::body(const ModelRequest& request) const {
  base::Json body = {{"model", model_}, {"messages", messages(*request.transcript)}};
  if (request.stream) body["stream"] = true;
  const GenerationOptions& o = request.options;
  if (o.temperature) {
    body["temperature"] = *o.temperature;
  } else if (o.sampling == GenerationOptions::Sampling::greedy) {
    body["temperature"] = 0;
  }
  if (o.maximumResponseTokens) body["max_tokens"] = *o.maximumResponseTokens;
  if (!request.tools.empty()) {
    base::Json tools = base::Json::array();
    for (const auto& t : request.tools) {
      tools.push_back({{"type", "function"},
                       {"function",
                        {{"name", t.name},
                         {"description", t.description},
                         {"parameters", withoutOrder(t.parameters.jsonSchema())}}}});
    }
    body["tools"] = std::move(tools);
  }
  if (request.schema) {
    body["response_format"] = {
        {"type", "json_schema"},
        {"json_schema",
         {{"name", request.schema->name().empty() ? "content" : request.schema->name()},
          {"strict", true},
          {"schema", withoutOrder(request.schema->jsonSchema())}}}};
  }
  return body;
}

ModelTurn ForwardingBackend::next(const ModelRequest& request,
                                  const std::function<void(const std::string&)>& onSnapshot) {
  base::HttpRequest http;
  http.method = "POST";
  http.url = url_;
  http.headers = {{"Content-Type", "application/json"}};
  http.body = base::dump(body(request), {.compact = true, .ensure_ascii = false});

  std::string text;
  std::string model = model_;
  std::vector<ToolCall> calls;
  std::vector<std::string> arguments;
  std::optional<GenerationCase> streamedFailure;
  std::string streamedFailureText;

  auto onEvent = [&](std::string_view line) {
    if (!line.starts_with("data:")) return;
    std::string_view data = line.substr(5);
    while (!data.empty() && data.front() == ' ') data.remove_prefix(1);
    auto event = base::try_parse_json(data);
    if (!event || !event->is_object()) return;
    if (event->contains("error")) {
      std::string message = base::dump((*event)["error"]);
      streamedFailure = caseForAnswer(0, message).value_or(GenerationCase::assetsUnavailable);
      streamedFailureText = message;
      return;
    }
    if (event->contains("model") && (*event)["model"].is_string()) model = (*event)["model"];
    if (!event->contains("choices") || !(*event)["choices"].is_array() ||
        (*event)["choices"].empty()) {
      return;
    }
    const base::Json& choice = (*event)["choices"][0];
    if (choice.value("finish_reason", base::Json()) == "content_filter") {
      streamedFailure = GenerationCase::guardrailViolation;
      streamedFailureText = "the server's content filter stopped the answer";
    }
    if (!choice.contains("delta")) return;
    const base::Json& delta = choice["delta"];
    if (delta.contains("content") && delta["content"].is_string()) {
      std::string piece = delta["content"];
      if (!piece.empty()) {
        text += piece;
        onSnapshot(text);
      }
    }
    if (delta.contains("tool_calls") && delta["tool_calls"].is_array()) {
      for (const auto& d : delta["tool_calls"]) addToolCallDelta(calls, arguments, d);
    }
  };

  base::LineSplitter lines(replyRoom, [&](std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    onEvent(line);
  });
  if (request.stream) {
    http.timeout = 0;
    http.low_speed_bytes = 1;
    http.low_speed_time = 120;
    http.on_head = [](const base::HttpResponse& head) { return head.status == 200; };
    http.on_body = [&](std::string_view chunk) {
      lines.feed(chunk);
      return true;
    };
  } else {
    http.timeout = 600;
  }

  http.max_body = replyRoom;  // a reply read whole, or an error answer
  base::HttpResponse response;
  try {
    response = base::http_request(http);
  } catch (const base::LineTooLong& e) {
    throw GenerationError(GenerationCase::decodingFailure, e.what());
  } catch (const base::HttpError& e) {
    if (e.kind == base::HttpError::Kind::TooLarge) throw GenerationError(GenerationCase::decodingFailure, e.what());
    throw GenerationError(GenerationCase::assetsUnavailable,
                          "the model server at " + url_ + " cannot be reached: " + e.what());
  }
  if (response.status != 200) failWith(response.status, response.body);
  if (request.stream) {
    lines.finish();
    if (streamedFailure) throw GenerationError(*streamedFailure, streamedFailureText);
    return finish(std::move(calls), arguments, std::move(text), model, request);
  }

  auto answer = base::try_parse_json(response.body);
  if (!answer || !answer->contains("choices") || !(*answer)["choices"].is_array() ||
      (*answer)["choices"].empty()) {
    throw GenerationError(GenerationCase::decodingFailure, "the model server's answer has no choices");
  }
  if (answer->contains("model") && (*answer)["model"].is_string()) model = (*answer)["model"];
  const base::Json& choice = (*answer)["choices"][0];
  if (choice.value("finish_reason", base::Json()) == "content_filter") {
    throw GenerationError(GenerationCase::guardrailViolation,
                          "the server's content filter stopped the answer");
  }
  const base::Json message = choice.value("message", base::Json::object());
  if (message.contains("content") && message["content"].is_string()) text = message["content"];
  if (message.contains("tool_calls") && message["tool_calls"].is_array()) {
    std::size_t i = 0;
    for (auto d : message["tool_calls"]) {
      d["index"] = i++;
      addToolCallDelta(calls, arguments, d);
    }
  }
  return finish(std::move(calls), arguments, std::move(text), model, request);
}

}  // namespace platform::fm
