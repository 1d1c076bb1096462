#include "vimbry/cloud.h"

#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "base/clock.h"
#include "base/files.h"
#include "base/http.h"
#include "base/line_splitter.h"
#include "base/text.h"
#include "platform/security/code_signature.h"
#include "platform/system/local_ports.h"
#include "platform/system/system_programs.h"
#include "platform/system/temporary_directory.h"
#include "vimbry/conversation.h"
#include "vimbry/debug_log.h"
#include "vimbry/output.h"
#include "vimbry/programs.h"
#include "vimbry/reply.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"
#include "vimbry/web.h"
#include "vimbry/window.h"

namespace vimbry {

namespace fm = platform::fm;

namespace {

enum class Found { notLookedUp, none, framework, fm };
std::atomic<Found> cloudFound{Found::notLookedUp};

constexpr int serverPort = 1976;
constexpr int startChecks = 40;
constexpr double checkPause = 0.5;
// URLSession's default for a request that names none.
constexpr double systemTimeout = 60;

std::string serverUrl(std::string_view path) {
  return "http://127.0.0.1:" + std::to_string(fmPort()) + std::string(path);
}

std::optional<Cloud> routeOf(Found found) {
  if (found == Found::framework) return Cloud::framework;
  if (found == Found::fm) return Cloud::fm;
  return std::nullopt;
}

bool frameworkUsable(bool entitled) {
  if (!entitled || !fm::osVersion().atLeast(27)) return false;
  return fm::SystemLanguageModel::privateCloudCompute().availability().isAvailable();
}

std::filesystem::path writeStartScript() {
  const std::filesystem::path folder = platform::temporary_directory();
  const std::filesystem::path script = folder / "kelbrin_fm_serve.command";
  const std::string content = "#!/bin/zsh\nexec " + platform::program_path("/usr/bin/fm") +
                              " serve --port " + std::to_string(fmPort()) + "\n";
  // Written through a new file of our own and a rename: nothing another account placed under
  // the script's name is ever opened.
  base::files::write_atomic(script, content, 0700);
  return script;
}

// The content piece of one server-sent event line, when it carries one.
std::optional<std::string> contentPiece(std::string_view line) {
  if (!line.starts_with("data: {")) return std::nullopt;
  auto event = base::try_parse_json(line.substr(6));
  if (!event || !event->is_object()) return std::nullopt;
  auto choices = event->find("choices");
  if (choices == event->end() || !choices->is_array() || choices->empty()) return std::nullopt;
  const base::Json& first = choices->front();
  if (!first.is_object()) return std::nullopt;
  auto delta = first.find("delta");
  if (delta == first.end() || !delta->is_object()) return std::nullopt;
  auto content = delta->find("content");
  if (content == delta->end() || !content->is_string()) return std::nullopt;
  return content->get<std::string>();
}

}  // namespace

int fmPort() { return platform::local_port(serverPort); }

void forgetCloud() { cloudFound = Found::notLookedUp; }

bool fmReady() {
  try {
    base::HttpRequest request;
    request.url = serverUrl("/health");
    request.timeout = systemTimeout;
    request.max_body = answerRoom;
    base::HttpResponse response = base::http_request(request);
    auto health = base::try_parse_json(response.body);
    if (!health || !health->is_object()) return false;
    auto models = health->find("models");
    if (models == health->end() || !models->is_array()) return false;
    for (const auto& m : *models) {
      if (!m.is_object()) continue;
      auto name = m.find("name");
      auto available = m.find("available");
      if (name != m.end() && *name == "pcc" && available != m.end() && available->is_boolean() &&
          available->get<bool>()) {
        return true;
      }
    }
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

bool startFm() {
  const bool actedBefore = acted;
  struct PutBack {
    bool value;
    ~PutBack() { acted = value; }
  } putBack{actedBefore};

  const std::string details = say("This needs Apple's fm serve running in Terminal. Orvessa will open a "
                                  "Terminal window running:",
                                  "זה דורש ש-fm serve של אפל ירוץ ב-Terminal. Orvessa יפתח חלון "
                                  "Terminal שמריץ:") +
                              "\n\nfm serve --port " + std::to_string(fmPort());
  if (!confirmed(say("Orvessa: start Private Cloud Compute?", "Orvessa: להפעיל את Private Cloud Compute?"),
                 details, say("Open Terminal", "פתח Terminal"))) {
    return false;
  }
  std::filesystem::path script;
  try {
    script = writeStartScript();
  } catch (const std::exception& e) {
    debugLog(std::string("fm serve: ") + e.what());
    return false;
  }
  Ran opened = run("/usr/bin/open", {"-a", "Terminal", script.string()});
  if (!opened.ok) {
    debugLog("fm serve: " + opened.said);
    return false;
  }
  return true;
}

bool fmStarted() {
  for (int check = 0; check < startChecks; ++check) {
    if (fmReady()) return true;
    base::clock().sleep(checkPause);
  }
  debugLog("fm serve did not come up");
  return false;
}

std::optional<Cloud> cloud() {
  Found found = cloudFound;
  if (found != Found::notLookedUp) return routeOf(found);
  const bool entitled = platform::own_entitlement("com.apple.developer.private-cloud-compute").has_value();
  if (frameworkUsable(entitled)) {
    found = Found::framework;
  } else if (fmReady() || (startFm() && fmStarted())) {
    found = Found::fm;
  } else {
    found = Found::none;
  }
  const char* name = found == Found::framework ? "framework" : found == Found::fm ? "fm" : "none";
  debugLog(std::string("Private Cloud Compute: ") + name + " (entitled: " + (entitled ? "true" : "false") + ")");
  cloudFound = found;
  return routeOf(found);
}

base::Json fmMessages(const Chat& chat, const std::string& promptText) {
  base::Json messages = base::Json::array();
  messages.push_back({{"role", "system"}, {"content", chat.instructions}});
  for (const auto& turn : chat.turns) {
    if (turn.size() != 2) continue;
    messages.push_back({{"role", "user"}, {"content", turn[0]}});
    messages.push_back({{"role", "assistant"}, {"content", turn[1]}});
  }
  messages.push_back({{"role", "user"}, {"content", promptText}});
  return messages;
}

void viaFm(const base::Json& messages) {
  if (!fmReady()) throw std::runtime_error("fm serve not running");
  const base::Json body = {{"model", "pcc"}, {"stream", true}, {"messages", messages}};
  const bool streamed = process().commandLine.has("--stream");
  std::string answer;
  base::LineSplitter lines(answerRoom, [&](std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    auto piece = contentPiece(line);
    if (!piece) return;
    answer += *piece;
    if (streamed) writeLine(answer);
  });
  base::HttpRequest request;
  request.method = "POST";
  request.url = serverUrl("/v1/chat/completions");
  request.headers = {{"Content-Type", "application/json"}};
  request.body = base::dump(body, {.compact = true, .ensure_ascii = false});
  request.timeout = systemTimeout;
  request.max_body = answerRoom;  // an error answer, read whole
  request.on_body = [&](std::string_view chunk) {
    lines.feed(chunk);
    return true;
  };
  // An error answer is kept whole: its text becomes the failure's description.
  request.on_head = [](const base::HttpResponse& head) { return head.status == 200; };
  base::HttpResponse response = base::http_request(request);
  if (response.status != 200) {
    throw std::runtime_error(base::text::replace_all(base::text::replace_all(response.body, "\r\n", ""), "\n", ""));
  }
  lines.finish();
  debugLog("fm serve (Private Cloud Compute) replied: " + answer);
  if (!streamed) writeOut(answer + "\n");
}

void inCloud(Cloud route, const MessageRun& run, std::exception_ptr failing) {
  doing("Thinking with Private Cloud Compute…", "חושב עם Private Cloud Compute…");
  const std::string count = std::to_string(2 * run.chat.turns.size() + 1);
  if (route == Cloud::fm) {
    debugLog("Private Cloud Compute via fm serve, " + count + " messages");
    try {
      viaFm(fmMessages(run.chat, run.promptText));
      return;
    } catch (const std::exception& e) {
      debugLog(std::string("fm serve failed: ") + e.what());
      std::rethrow_exception(failing);
    }
  }
  if (!fm::osVersion().atLeast(27)) std::rethrow_exception(failing);
  debugLog("session on PrivateCloudComputeLanguageModel, " + count + " entries");
  fm::LanguageModelSession session(fm::SystemLanguageModel::privateCloudCompute(), run.tools,
                                   conversation(run.chat, run.tools, 0));
  try {
    reply(session, run.prompt);
  } catch (const std::exception& e) {
    if (acted) throw;
    debugLog(std::string("Private Cloud Compute failed: ") + e.what());
    std::rethrow_exception(failing);
  }
}

}  // namespace vimbry
