#include "platform/model/fm_scripted.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "base/clock.h"
#include "base/files.h"

namespace platform::fm {
namespace {

OSVersion versionFrom(const base::Json& value) {
  std::string text = value.is_string() ? value.get<std::string>() : base::dump(value);
  OSVersion v{0, 0};
  auto dot = text.find('.');
  try {
    v.major = std::stoi(text.substr(0, dot));
    if (dot != std::string::npos) v.minor = std::stoi(text.substr(dot + 1));
  } catch (const std::exception&) {
    throw std::runtime_error("The model script's \"os\" is no version: " + text);
  }
  return v;
}

Availability availabilityFrom(const base::Json& script, const char* key, std::string_view fallback) {
  std::string name = script.value(key, std::string(fallback));
  auto reason = Availability::reasonNamed(name);
  if (!reason) throw std::runtime_error("The model script's \"" + std::string(key) +
                                        "\" names no availability: " + name);
  return {*reason};
}

std::vector<std::string> strings(const base::Json& value) {
  std::vector<std::string> out;
  if (value.is_array()) {
    for (const auto& v : value) {
      if (v.is_string()) out.push_back(v.get<std::string>());
    }
  }
  return out;
}

}  // namespace

ScriptedBackend::ScriptedBackend(base::Json script) : script_(std::move(script)) {
  if (!script_.is_object()) throw std::runtime_error("The model script is not a JSON object");
  if (script_.contains("os")) os_ = versionFrom(script_["os"]);
  contextSize_ = script_.value("contextSize", 4096);
  variant_ = script_.value("variant", std::string("base"));
  recordPath_ = script_.value("record", std::string());
  // Fail at start, not at the first question, on a script that names no real case.
  availabilityFrom(script_, "availability", "available");
  availabilityFrom(script_, "pccAvailability", "deviceNotEligible");
  if (script_.contains("turns") && script_["turns"].is_array()) {
    for (const auto& t : script_["turns"]) turns_.push_back(t);
  }
}

std::shared_ptr<ScriptedBackend> ScriptedBackend::fromFile(const std::filesystem::path& path) {
  auto text = base::files::read(path);
  if (!text) throw std::runtime_error("The model script " + path.string() + " cannot be read");
  auto script = base::try_parse_json(*text);
  if (!script) throw std::runtime_error("The model script " + path.string() + " is not JSON");
  return std::make_shared<ScriptedBackend>(std::move(*script));
}

void ScriptedBackend::record(const base::Json& line) {
  if (recordPath_.empty()) return;
  base::files::append(recordPath_, base::dump(line, {.compact = true, .ensure_ascii = false}) + "\n");
}

Availability ScriptedBackend::availability(SystemLanguageModel::Kind model) {
  if (model == SystemLanguageModel::Kind::privateCloudCompute) {
    return availabilityFrom(script_, "pccAvailability", "deviceNotEligible");
  }
  return availabilityFrom(script_, "availability", "available");
}

int ScriptedBackend::tokenCount(SystemLanguageModel::Kind model, const TokenSubject& subject) {
  base::Json rule = script_.value("tokens", base::Json::object());
  std::lock_guard lock(mutex_);
  base::Json line = {{"tokenCount", subject.what}, {"model", modelName(model)}};
  for (const auto& failing : strings(rule.value("fail", base::Json::array()))) {
    if (failing == subject.what) {
      line["failed"] = true;
      record(line);
      throw GenerationError(GenerationCase::assetsUnavailable, "token counting failed");
    }
  }
  long perBytes = std::max<long>(1, rule.value("bytesPerToken", 4L));
  long tokens = (static_cast<long>(subject.text.size()) + perBytes - 1) / perBytes +
                rule.value("perImage", 0L) * subject.images + rule.value("perTool", 0L) * subject.tools;
  line["tokens"] = tokens;
  record(line);
  return static_cast<int>(tokens);
}

void ScriptedBackend::prewarm(SystemLanguageModel::Kind model) {
  std::lock_guard lock(mutex_);
  record({{"prewarm", modelName(model)}});
}

bool ScriptedBackend::matches(const base::Json& turn, const ModelRequest& request) const {
  if (!turn.contains("match")) return true;
  const base::Json& match = turn["match"];
  if (match.contains("prompt")) {
    const TranscriptEntry* prompt = request.prompt();
    if (!prompt || prompt->text().find(match["prompt"].get<std::string>()) == std::string::npos) {
      return false;
    }
  }
  if (match.contains("schema")) {
    if (!request.schema || request.schema->name() != match["schema"].get<std::string>()) return false;
  }
  if (match.contains("model") &&
      modelName(request.model) != match["model"].get<std::string>()) {
    return false;
  }
  return true;
}

ModelTurn ScriptedBackend::next(const ModelRequest& request,
                                const std::function<void(const std::string&)>& onSnapshot) {
  base::Json turn;
  {
    std::lock_guard lock(mutex_);
    base::Json line = {{"model", modelName(request.model)},
                       {"stream", request.stream},
                       {"options", request.options.toJson()}};
    base::Json entries = base::Json::array();
    for (const auto& e : *request.transcript) entries.push_back(e.toJson());
    line["transcript"] = std::move(entries);
    if (const TranscriptEntry* prompt = request.prompt()) {
      line["prompt"] = prompt->text();
      if (prompt->image) line["image"] = *prompt->image;
    }
    base::Json tools = base::Json::array();
    for (const auto& t : request.tools) tools.push_back(t.toJson());
    line["tools"] = std::move(tools);
    if (request.schema) {
      line["schema"] = request.schema->jsonSchema();
      line["schemaInPrompt"] = request.schemaInPrompt;
    }
    record(line);
    auto it = std::find_if(turns_.begin(), turns_.end(),
                           [&](const base::Json& t) { return matches(t, request); });
    if (it == turns_.end()) {
      throw std::runtime_error("The model script has no turn for this request");
    }
    turn = std::move(*it);
    turns_.erase(it);
  }

  if (double delay = turn.value("delay", 0.0); delay > 0) base::clock().sleep(delay);
  ModelTurn out;
  out.assetIDs = strings(turn.value(
      "assetIDs", script_.value("assetIDs", base::Json::array({"com.apple.fm.language.instruct_3b.base?variant=base"}))));
  if (turn.contains("toolCalls")) {
    for (const auto& c : turn["toolCalls"]) {
      out.toolCalls.push_back({c.value("id", std::string()), c.value("name", std::string()),
                               GeneratedContent(c.value("arguments", base::Json::object()))});
    }
    return out;
  }
  std::vector<std::string> snapshots = strings(turn.value("snapshots", base::Json::array()));
  if (turn.contains("text")) snapshots.push_back(turn["text"].get<std::string>());
  if (request.stream) {
    for (const auto& s : snapshots) onSnapshot(s);
  }
  if (turn.contains("exit")) {
    // A crash mid-answer: what was said so far is out, nothing is cleaned up.
    std::fflush(nullptr);
    std::_Exit(turn["exit"].get<int>());
  }
  if (turn.contains("error")) {
    std::string name = turn["error"].get<std::string>();
    auto c = caseNamed(name);
    if (!c) throw std::runtime_error("The model script names no generation error: " + name);
    throw GenerationError(*c, turn.value("message", std::string()));
  }
  if (!snapshots.empty()) out.text = snapshots.back();
  if (turn.contains("content")) out.content = turn["content"];
  return out;
}

}  // namespace platform::fm
