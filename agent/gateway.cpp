#include "agent/gateway.h"

#include <filesystem>
#include <stdexcept>

#include <fmt/format.h>

#include "agent/apple_helper.h"
#include "agent/cards.h"
#include "agent/json_text.h"
#include "agent/streamed.h"
#include "agent/transport.h"
#include "base/base64.h"
#include "base/files.h"
#include "base/log.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/debug_log.h"
#include "core/usage.h"

namespace agent {
namespace {

struct Built {
  base::Json body;
  Headers headers;
};

// The messages of a one-off call or a chat, and the instructions that go with them.
std::pair<base::Json, std::string> messages_for(const std::string& text, const ReviseOptions& o,
                                                const std::string& prompt) {
  base::Json messages = base::Json::array();
  if (!o.turns) {
    messages.push_back({{"role", "user"}, {"content", prompt + text}});
    return {messages, ""};
  }
  for (const Turn& turn : *o.turns) {
    std::string said = turn.empty() ? "" : turn[0];
    for (std::size_t i = 2; i < turn.size(); ++i) {
      if (!turn[i].empty()) said += fmt::format(fmt::runtime(NOTES_SAID), turn[i]);
    }
    messages.push_back({{"role", "user"}, {"content", said}});
    messages.push_back({{"role", "assistant"}, {"content", turn.size() > 1 ? turn[1] : ""}});
  }
  messages.push_back({{"role", "user"}, {"content", text}});
  return {messages, prompt};
}

void add_pictures(base::Json& messages, const std::vector<std::string>& pictures,
                  const std::string& api) {
  if (pictures.empty()) return;
  base::Json& last = messages.back();
  base::Json content = base::Json::array();
  for (const auto& png : pictures) {
    std::string data = base::base64(png);
    if (api == "anthropic") {
      content.push_back({{"type", "image"},
                         {"source",
                          {{"type", "base64"}, {"media_type", "image/png"}, {"data", data}}}});
    } else if (api == "responses") {
      content.push_back({{"type", "input_image"}, {"image_url", "data:image/png;base64," + data}});
    } else {
      content.push_back(
          {{"type", "image_url"}, {"image_url", {{"url", "data:image/png;base64," + data}}}});
    }
  }
  const char* text_type = api == "responses" ? "input_text" : "text";
  content.push_back({{"type", text_type}, {"text", last["content"]}});
  last["content"] = std::move(content);
}

// The prompt and the text as sent: the Hebrew rewrite prompt for a Hebrew text, and either
// rewrite prompt's text wrapped in a block.
std::pair<std::string, std::string> prompt_and_text(const std::string& given_text,
                                                    const ReviseOptions& o) {
  std::string text = given_text;
  std::string prompt = o.prompt;
  if (prompt == core::REVISE_PROMPT && core::_language(text) == "Hebrew") {
    prompt = std::string(core::REVISE_HEBREW_PROMPT);
  }
  if (prompt == core::REVISE_PROMPT || prompt == core::REVISE_HEBREW_PROMPT) {
    text = "Text:\n\"\"\"\n" + text + "\n\"\"\"";
  }
  return {prompt, text};
}

Built build(const std::string& given_text, const base::Json& config, const std::string& api_key,
            const ReviseOptions& o) {
  auto [prompt, text] = prompt_and_text(given_text, o);
  auto [messages, instructions] = messages_for(text, o, prompt);
  const std::string api = detail::_api(config);
  add_pictures(messages, o.png, api);
  const std::string model = string_at(config, "model");
  Built built;
  core::hide_in_debug_log(api_key);
  if (api == "anthropic") {
    built.headers = {{"x-api-key", api_key}, {"anthropic-version", "2023-06-01"}};
    built.body = {{"model", model},
                  {"max_tokens", o.turns ? 16000 : 4000},
                  {"output_config", {{"effort", o.effort}}},
                  {"messages", messages}};
    if (!instructions.empty()) built.body["system"] = instructions;
    return built;
  }
  built.headers = {{"Authorization", "Bearer " + api_key}};
  const std::string effort = string_at(config, "reasoning_effort");
  if (!instructions.empty()) {
    messages.insert(messages.begin(), base::Json{{"role", "system"}, {"content", instructions}});
  }
  if (api == "responses") {
    built.body = {{"model", model}, {"input", messages}};
    if (!effort.empty()) built.body["reasoning"] = {{"effort", effort}};
  } else {
    built.body = {{"model", model}, {"messages", messages}, {"stream", false}};
    if (!effort.empty()) built.body["reasoning_effort"] = effort;
  }
  return built;
}

std::string one_off(const Built& built, const base::Json& config, double timeout) {
  const std::string api = detail::_api(config);
  if (core::debug_on()) core::debug("Request", {core::_logged(built.body)});
  base::HttpResponse response =
      detail::_post(string_at(config, "url"), built.body, built.headers, timeout);
  base::Json answer = base::parse_json(response.body);
  if (core::debug_on()) core::debug("Answer", {core::_logged(answer)});
  if (answer.contains("usage")) core::spent(string_at(built.body, "model"), answer["usage"]);
  std::optional<std::string> reply;
  if (api == "anthropic") {
    for (const auto& block : answer.value("content", base::Json::array())) {
      if (block.value("type", "") == "text" && block.contains("text")) {
        reply = block["text"].get<std::string>();
        break;
      }
    }
  } else if (api == "responses") {
    reply = detail::_responses_text(answer);
  } else {
    const auto& choices = answer.value("choices", base::Json::array());
    if (!choices.empty()) {
      const auto& content = choices[0].value("message", base::Json::object()).value("content", base::Json());
      if (content.is_string()) reply = content.get<std::string>();
    }
  }
  if (!reply) throw std::runtime_error("the model's answer holds no text");
  return base::text::strip(*reply);
}

// The language the system's translation is asked for, when the prompt only translates.
std::optional<std::string> translation_into(core::PromptId id, const std::string& text) {
  switch (id) {
    case core::PromptId::translate_into_english: return "en";
    case core::PromptId::translate_into_hebrew: return "he";
    case core::PromptId::english_rewrite:
      if (core::_language(text) == "Hebrew") return "en";
      return std::nullopt;
    case core::PromptId::other: return std::nullopt;
  }
  return std::nullopt;
}

// The picture of an on-device call, in a new private folder of its own that goes with it on
// every way out.
class PictureFile {
 public:
  explicit PictureFile(const std::string& png) {
    folder_ = base::files::create_private_temp_dir(std::filesystem::temp_directory_path(),
                                                   "kelbrin-picture-");
    try {
      path_ = folder_ / "picture.png";
      base::files::write_atomic(path_, png, 0600);
    } catch (...) {
      remove();
      throw;
    }
  }
  ~PictureFile() { remove(); }
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  void remove() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::filesystem::path folder_;
  std::filesystem::path path_;
};

// The `Chat` request of a chat, a picture or tools: earlier turns with their cards as text,
// notes left out; the remote tools with their schemas as JSON text.
base::Json chat_request(const std::string& text, const std::string& prompt, const ReviseOptions& o) {
  base::Json turns = base::Json::array();
  for (const Turn& turn : o.turns.value_or(std::vector<Turn>{})) {
    turns.push_back({turn.empty() ? "" : turn[0], cards_text(turn.size() > 1 ? turn[1] : "")});
  }
  base::Json request = {{"instructions", o.turns ? prompt : ""},
                        {"turns", turns},
                        {"message", o.turns ? text : prompt + text}};
  if (o.tools && !o.tools->empty()) {
    base::Json remote = base::Json::array();
    for (const base::Json& tool : o.tools->snapshot()) {
      const base::Json parameters = tool.value("parameters", base::Json::object());
      base::Json offered = {
          {"name", tool.value("name", "")},
          {"description", tool.value("description", "")},
          {"parameters", base::dump(parameters, {.compact = true, .ensure_ascii = false})}};
      if (tool.contains("replaces")) offered["replaces"] = tool["replaces"];
      remote.push_back(std::move(offered));
    }
    request["remote"] = std::move(remote);
  }
  return request;
}

std::string on_device(const std::string& given_text, const ReviseOptions& o) {
  const bool one_off = !o.turns;
  const bool tools = o.tools && !o.tools->empty();
  if (one_off && o.png.empty()) {
    if (auto into = translation_into(o.prompt_id, given_text)) {
      try {
        std::string translated = apple_translate(given_text, *into, o.timeout);
        if (o.on_text) o.on_text(translated);
        return translated;
      } catch (const std::exception& e) {
        base::log::line(std::string("Translation framework failed, asking the model: ") + e.what());
      }
    }
  }
  auto [prompt, text] = prompt_and_text(given_text, o);
  std::vector<std::string> command;
  std::string request;
  std::optional<PictureFile> picture;
  if (one_off && o.png.empty() && !tools) {
    if (auto answer = apple_ask(prompt + text, o.timeout, o.on_text)) return *answer;
    request = prompt + text;
  } else {
    base::Json chat = chat_request(text, prompt, o);
    if (!o.png.empty()) {
      picture.emplace(o.png.front());
      chat["image"] = picture->path().string();
    }
    command = {"--chat"};
    request = base::dump(chat, {.compact = true, .ensure_ascii = false});
  }
  if (o.on_text) {
    HelperAnswer answer =
        _apple_stream(command, request, o.timeout, o.on_text, o.on_confirm, o.run_tool);
    const auto* reply = std::get_if<std::string>(&answer);
    return reply != nullptr ? *reply : std::string();
  }
  return apple_run(command, request, o.timeout);
}

}  // namespace

std::optional<std::size_t> size_for(const std::array<VendorSize, 1>& table, std::string_view vendor) {
  for (const auto& entry : table) {
    if (entry.vendor == vendor) return entry.size;
  }
  return std::nullopt;
}

std::string no_dash(const std::string& text) {
  static const base::Regex leading(R"re((?m)^([ \t]*)—[ \t]*)re");
  static const base::Regex inner(R"re([ \t]*—[ \t]*)re");
  if (text.empty() || text.find("—") == std::string::npos) return text;
  return inner.sub(leading.sub(text, R"(\1)"), ", ");
}

std::string revise(const std::string& text, const base::Json& config, const std::string& api_key,
                   ReviseOptions options) {
  if (options.on_text) {
    options.on_text = [show = std::move(options.on_text)](const std::string& so_far) {
      show(no_dash(so_far));
    };
  }
  if (string_at(config, "vendor") == "apple") return no_dash(on_device(text, options));
  Built built = build(text, config, api_key, options);
  const bool tools = options.tools && !options.tools->empty();
  if (options.on_text || tools) {
    OnText on_text = options.on_text ? options.on_text : [](const std::string&) {};
    auto list = options.tools ? options.tools : std::make_shared<ToolList>();
    return no_dash(_streamed(std::move(built.body), built.headers, config,
                                     options.timeout, on_text, list, options.run_tool,
                                     options.steered));
  }
  return no_dash(one_off(built, config, options.timeout));
}

namespace detail {

std::string _responses_text(const base::Json& reply) {
  std::string out;
  for (const auto& item : reply.value("output", base::Json::array())) {
    if (item.value("type", "") != "message") continue;
    for (const auto& block : item.value("content", base::Json::array())) {
      if (block.value("type", "") == "output_text") out += block.value("text", "");
    }
  }
  return out;
}

}  // namespace detail
}  // namespace agent
