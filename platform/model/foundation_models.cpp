#include "platform/model/foundation_models.h"

#include <cmath>
#include <exception>
#include <future>
#include <set>
#include <thread>

#include "base/text.h"
#include "base/uuid.h"
#include "platform/model/foundation_models_backend.h"

namespace platform::fm {

// ---- System -------------------------------------------------------------------------------

OSVersion osVersion() { return backend()->osVersion(); }

std::string osVersionString() {
  OSVersion v = osVersion();
  return "Version " + std::to_string(v.major) + "." + std::to_string(v.minor) + " (Build " +
         std::to_string(v.major) + "A" + std::to_string(v.minor + 1) + ")";
}

// ---- Errors -------------------------------------------------------------------------------

namespace {
constexpr std::pair<GenerationCase, std::string_view> kCases[] = {
    {GenerationCase::exceededContextWindowSize, "exceededContextWindowSize"},
    {GenerationCase::assetsUnavailable, "assetsUnavailable"},
    {GenerationCase::guardrailViolation, "guardrailViolation"},
    {GenerationCase::unsupportedGuide, "unsupportedGuide"},
    {GenerationCase::unsupportedLanguageOrLocale, "unsupportedLanguageOrLocale"},
    {GenerationCase::decodingFailure, "decodingFailure"},
    {GenerationCase::rateLimited, "rateLimited"},
    {GenerationCase::concurrentRequests, "concurrentRequests"},
    {GenerationCase::refusal, "refusal"},
};

std::string generationText(GenerationCase c, const std::string& debug) {
  std::string text(caseName(c));
  if (!debug.empty()) text += "(debugDescription: \"" + debug + "\")";
  return text;
}
}  // namespace

std::string_view caseName(GenerationCase c) {
  for (auto& [value, name] : kCases) {
    if (value == c) return name;
  }
  return "unknown";
}

std::optional<GenerationCase> caseNamed(std::string_view name) {
  for (auto& [value, n] : kCases) {
    if (n == name) return value;
  }
  return std::nullopt;
}

GenerationError::GenerationError(GenerationCase c, const std::string& debugDescription)
    : std::runtime_error(generationText(c, debugDescription)), case_(c), debug_(debugDescription) {}

ToolCallError::ToolCallError(const std::string& toolName, const std::string& underlying)
    : std::runtime_error("toolCallError(" + toolName + "): " + underlying), tool_(toolName) {}

DecodingError DecodingError::missing() {
  return DecodingError("The data couldn\u2019t be read because it is missing.");
}
DecodingError DecodingError::wrongFormat() {
  return DecodingError("The data couldn\u2019t be read because it isn\u2019t in the correct format.");
}
DecodingError DecodingError::unexpectedRawValue(std::string_view value, std::string_view typeName) {
  return DecodingError("Unexpected rawValue \"" + std::string(value) + "\" for " +
                       std::string(typeName));
}

// ---- Generated content ----------------------------------------------------------------------

GeneratedContent GeneratedContent::fromJSON(std::string_view json) {
  auto value = base::try_parse_json(json);
  if (!value) throw DecodingError::wrongFormat();
  return GeneratedContent(std::move(*value));
}

std::string GeneratedContent::jsonString() const {
  return base::dump(value_, {.compact = true, .ensure_ascii = false});
}

bool GeneratedContent::has(std::string_view key) const {
  if (!value_.is_object()) return false;
  auto it = value_.find(key);
  return it != value_.end() && !it->is_null();
}

GeneratedContent GeneratedContent::at(std::string_view key) const {
  if (!value_.is_object()) throw DecodingError::wrongFormat();
  auto it = value_.find(key);
  if (it == value_.end() || it->is_null()) throw DecodingError::missing();
  return GeneratedContent(*it);
}

std::string GeneratedContent::text() const {
  if (!value_.is_string()) throw DecodingError::wrongFormat();
  return value_.get<std::string>();
}

long long GeneratedContent::integer() const {
  if (value_.is_number_integer()) return value_.get<long long>();
  if (value_.is_number_float()) {
    double d = value_.get<double>();
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18) {
      return static_cast<long long>(d);
    }
  }
  throw DecodingError::wrongFormat();
}

double GeneratedContent::number() const {
  if (!value_.is_number()) throw DecodingError::wrongFormat();
  return value_.get<double>();
}

bool GeneratedContent::flag() const {
  if (!value_.is_boolean()) throw DecodingError::wrongFormat();
  return value_.get<bool>();
}

std::vector<GeneratedContent> GeneratedContent::elements() const {
  if (!value_.is_array()) throw DecodingError::wrongFormat();
  std::vector<GeneratedContent> out;
  for (const auto& e : value_) out.emplace_back(e);
  return out;
}

std::optional<std::string> GeneratedContent::optionalText(std::string_view key) const {
  if (!has(key)) return std::nullopt;
  return text(key);
}
std::optional<long long> GeneratedContent::optionalInteger(std::string_view key) const {
  if (!has(key)) return std::nullopt;
  return integer(key);
}
std::optional<double> GeneratedContent::optionalNumber(std::string_view key) const {
  if (!has(key)) return std::nullopt;
  return number(key);
}
std::optional<bool> GeneratedContent::optionalFlag(std::string_view key) const {
  if (!has(key)) return std::nullopt;
  return flag(key);
}

// ---- Generation schemas ---------------------------------------------------------------------

Schema Schema::make(Kind kind, std::string description) {
  Schema s;
  s.kind_ = kind;
  s.description_ = std::move(description);
  return s;
}

Schema Schema::string(std::string d) { return make(Kind::string, std::move(d)); }
Schema Schema::integer(std::string d) { return make(Kind::integer, std::move(d)); }
Schema Schema::number(std::string d) { return make(Kind::number, std::move(d)); }
Schema Schema::boolean(std::string d) { return make(Kind::boolean, std::move(d)); }

Schema Schema::object(std::string name, std::vector<Property> properties, std::string description) {
  Schema s;
  s.kind_ = Kind::object;
  s.name_ = std::move(name);
  s.properties_ = std::move(properties);
  s.description_ = std::move(description);
  return s;
}

Schema Schema::array(Schema items, std::optional<int> minimumElements,
                     std::optional<int> maximumElements, std::string description) {
  Schema s;
  s.kind_ = Kind::array;
  s.items_ = std::make_shared<const Schema>(std::move(items));
  s.minItems_ = minimumElements;
  s.maxItems_ = maximumElements;
  s.description_ = std::move(description);
  return s;
}

Schema Schema::choice(std::string name, std::vector<std::string> values, std::string description) {
  Schema s;
  s.kind_ = Kind::choice;
  s.name_ = std::move(name);
  s.values_ = std::move(values);
  s.description_ = std::move(description);
  return s;
}

Schema Schema::anyOf(std::string name, std::vector<Schema> choices, std::string description) {
  Schema s;
  s.kind_ = Kind::anyOf;
  s.name_ = std::move(name);
  s.choices_ = std::move(choices);
  s.description_ = std::move(description);
  return s;
}

Schema Schema::reference(std::string name) {
  Schema s;
  s.kind_ = Kind::reference;
  s.name_ = std::move(name);
  return s;
}

Schema::Property Schema::property(std::string name, std::string description, Schema schema,
                                  bool optional) {
  return {std::move(name), std::move(description),
          std::make_shared<const Schema>(std::move(schema)), optional};
}

// Named nodes a schema holds, each walked once; references are not followed.
namespace {

void collectNames(const Schema& node, std::vector<std::string>& names) {
  switch (node.kind()) {
    case Schema::Kind::object:
      if (!node.name().empty()) names.push_back(node.name());
      for (const auto& p : node.properties()) collectNames(*p.schema, names);
      break;
    case Schema::Kind::choice:
      if (!node.name().empty()) names.push_back(node.name());
      break;
    case Schema::Kind::anyOf:
      if (!node.name().empty()) names.push_back(node.name());
      for (const auto& c : node.choices()) collectNames(c, names);
      break;
    case Schema::Kind::array:
      collectNames(node.items(), names);
      break;
    default:
      break;
  }
}

void collectReferences(const Schema& node, std::vector<std::string>& refs) {
  switch (node.kind()) {
    case Schema::Kind::reference:
      refs.push_back(node.name());
      break;
    case Schema::Kind::object:
      for (const auto& p : node.properties()) collectReferences(*p.schema, refs);
      break;
    case Schema::Kind::anyOf:
      for (const auto& c : node.choices()) collectReferences(c, refs);
      break;
    case Schema::Kind::array:
      collectReferences(node.items(), refs);
      break;
    default:
      break;
  }
}

std::string_view typeName(Schema::Kind kind) {
  switch (kind) {
    case Schema::Kind::string: return "string";
    case Schema::Kind::integer: return "integer";
    case Schema::Kind::number: return "number";
    case Schema::Kind::boolean: return "boolean";
    case Schema::Kind::object: return "object";
    case Schema::Kind::array: return "array";
    case Schema::Kind::choice: return "string";
    default: return "";
  }
}

// guide: the property's guide, which stands in for the node's own description.
base::Json encode(const Schema& node, const std::string* guide = nullptr) {
  base::Json out = base::Json::object();
  if (node.kind() == Schema::Kind::reference) {
    out["$ref"] = "#/$defs/" + node.name();
    if (guide && !guide->empty()) out["description"] = *guide;
    return out;
  }
  if (auto type = typeName(node.kind()); !type.empty()) out["type"] = type;
  const std::string& description = guide && !guide->empty() ? *guide : node.description();
  if (!description.empty()) out["description"] = description;
  switch (node.kind()) {
    case Schema::Kind::object: {
      base::Json properties = base::Json::object();
      base::Json required = base::Json::array();
      base::Json order = base::Json::array();
      for (const auto& p : node.properties()) {
        properties[p.name] = encode(*p.schema, &p.description);
        if (!p.optional) required.push_back(p.name);
        order.push_back(p.name);
      }
      out["properties"] = std::move(properties);
      out["required"] = std::move(required);
      out["x-order"] = std::move(order);
      out["additionalProperties"] = false;
      break;
    }
    case Schema::Kind::choice:
      out["enum"] = node.values();
      break;
    case Schema::Kind::array:
      out["items"] = encode(node.items());
      if (auto n = node.minimumElements()) out["minItems"] = *n;
      if (auto n = node.maximumElements()) out["maxItems"] = *n;
      break;
    case Schema::Kind::anyOf: {
      base::Json choices = base::Json::array();
      for (const auto& c : node.choices()) choices.push_back(encode(c));
      out["anyOf"] = std::move(choices);
      break;
    }
    default:
      break;
  }
  return out;
}

}  // namespace

GenerationSchema::GenerationSchema(Schema root) : root_(std::move(root)) {}

GenerationSchema::GenerationSchema(Schema root, std::vector<Schema> dependencies)
    : root_(std::move(root)) {
  std::vector<std::string> names;
  collectNames(root_, names);
  for (const auto& d : dependencies) collectNames(d, names);
  std::set<std::string> seen;
  for (const auto& n : names) {
    if (!seen.insert(n).second) throw std::invalid_argument("duplicateType(\"" + n + "\")");
  }
  std::vector<std::string> refs;
  collectReferences(root_, refs);
  for (const auto& d : dependencies) collectReferences(d, refs);
  for (const auto& r : refs) {
    if (!seen.count(r)) throw std::invalid_argument("undefinedReferences([\"" + r + "\"])");
  }
  for (auto& d : dependencies) {
    std::string name = d.name();
    dependencies_.emplace(std::move(name), std::move(d));
  }
}

base::Json GenerationSchema::jsonSchema() const {
  base::Json out = encode(root_);
  if (!dependencies_.empty()) {
    base::Json defs = base::Json::object();
    for (const auto& [name, node] : dependencies_) defs[name] = encode(node);
    out["$defs"] = std::move(defs);
  }
  return out;
}

void GenerationSchema::validate(const GeneratedContent& content) const {
  const base::Json& v = content.json();
  const Schema& node = root_;
  switch (node.kind()) {
    case Schema::Kind::string:
      content.text();
      return;
    case Schema::Kind::integer:
      content.integer();
      return;
    case Schema::Kind::number:
      content.number();
      return;
    case Schema::Kind::boolean:
      content.flag();
      return;
    case Schema::Kind::choice: {
      std::string value = content.text();
      for (const auto& allowed : node.values()) {
        if (allowed == value) return;
      }
      throw DecodingError::unexpectedRawValue(value, node.name());
    }
    case Schema::Kind::object: {
      if (!v.is_object()) throw DecodingError::wrongFormat();
      for (const auto& p : node.properties()) {
        if (!content.has(p.name)) {
          if (p.optional) continue;
          throw DecodingError::missing();
        }
        sub(*p.schema).validate(content.at(p.name));
      }
      return;
    }
    case Schema::Kind::array:
      for (const auto& e : content.elements()) sub(node.items()).validate(e);
      return;
    case Schema::Kind::anyOf:
      for (const auto& c : node.choices()) {
        try {
          sub(c).validate(content);
          return;
        } catch (const DecodingError&) {
        }
      }
      throw DecodingError::wrongFormat();
    case Schema::Kind::reference: {
      auto it = dependencies_.find(node.name());
      if (it == dependencies_.end()) throw DecodingError::wrongFormat();
      sub(it->second).validate(content);
      return;
    }
  }
}

GenerationSchema GenerationSchema::sub(const Schema& node) const {
  GenerationSchema s(node);
  s.dependencies_ = dependencies_;
  return s;
}

base::Json withoutOrder(base::Json schema) {
  if (schema.is_object()) {
    schema.erase("x-order");
    for (auto& [key, value] : schema.items()) value = withoutOrder(std::move(value));
  } else if (schema.is_array()) {
    for (auto& value : schema) value = withoutOrder(std::move(value));
  }
  return schema;
}

// ---- Prompts, options, transcripts ----------------------------------------------------------

base::Json GenerationOptions::toJson() const {
  base::Json out = base::Json::object();
  if (sampling) out["sampling"] = *sampling == Sampling::greedy ? "greedy" : "random";
  if (temperature) out["temperature"] = *temperature;
  if (maximumResponseTokens) out["maximumResponseTokens"] = *maximumResponseTokens;
  return out;
}

ToolDefinition ToolDefinition::of(const Tool& tool) {
  return {tool.name(), tool.description(), tool.parameters()};
}

base::Json ToolDefinition::toJson() const {
  return {{"name", name}, {"description", description}, {"parameters", parameters.jsonSchema()}};
}

std::string_view kindName(TranscriptEntry::Kind kind) {
  switch (kind) {
    case TranscriptEntry::Kind::instructions: return "instructions";
    case TranscriptEntry::Kind::prompt: return "prompt";
    case TranscriptEntry::Kind::toolCalls: return "toolCalls";
    case TranscriptEntry::Kind::toolOutput: return "toolOutput";
    case TranscriptEntry::Kind::response: return "response";
  }
  return "";
}

TranscriptEntry TranscriptEntry::instructions(std::vector<std::string> segments,
                                              std::vector<ToolDefinition> tools) {
  TranscriptEntry e;
  e.kind = Kind::instructions;
  e.id = base::uuid_string();
  e.segments = std::move(segments);
  e.tools = std::move(tools);
  return e;
}

TranscriptEntry TranscriptEntry::prompt(Prompt prompt, GenerationOptions options) {
  TranscriptEntry e;
  e.kind = Kind::prompt;
  e.id = base::uuid_string();
  e.segments = {std::move(prompt.text)};
  e.image = std::move(prompt.image);
  e.options = options;
  return e;
}

TranscriptEntry TranscriptEntry::response(std::string text, std::vector<std::string> assetIDs) {
  TranscriptEntry e;
  e.kind = Kind::response;
  e.id = base::uuid_string();
  e.segments = {std::move(text)};
  e.assetIDs = std::move(assetIDs);
  return e;
}

TranscriptEntry TranscriptEntry::toolCalls(std::vector<ToolCall> calls) {
  TranscriptEntry e;
  e.kind = Kind::toolCalls;
  e.id = base::uuid_string();
  e.calls = std::move(calls);
  return e;
}

TranscriptEntry TranscriptEntry::toolOutput(const ToolCall& call, std::string text) {
  TranscriptEntry e;
  e.kind = Kind::toolOutput;
  e.id = base::uuid_string();
  e.toolCallId = call.id;
  e.toolName = call.toolName;
  e.segments = {std::move(text)};
  return e;
}

std::string TranscriptEntry::text() const { return base::text::join(segments, "\n"); }

namespace {
std::string indented(std::string_view text) {
  return "  " + base::text::replace_all(text, "\n", "\n  ");
}
}  // namespace

std::string TranscriptEntry::rendering() const {
  std::string out;
  switch (kind) {
    case Kind::instructions: {
      out = "Instructions:\n" + indented(text());
      if (!tools.empty()) {
        std::vector<std::string> names;
        for (const auto& t : tools) names.push_back(t.name);
        out += "\n  tools: " + base::text::join(names, ", ");
      }
      break;
    }
    case Kind::prompt:
      out = "Prompt:\n" + indented(text());
      if (image) out += "\n  image: " + *image;
      break;
    case Kind::toolCalls: {
      out = "Tool calls:";
      for (const auto& c : calls) {
        out += "\n  " + c.toolName + " " + c.arguments.jsonString();
      }
      break;
    }
    case Kind::toolOutput:
      out = "Tool output (" + toolName + "):\n" + indented(text());
      break;
    case Kind::response:
      out = "Response:\n" + indented(text());
      break;
  }
  return out;
}

base::Json TranscriptEntry::toJson() const {
  base::Json out = {{"kind", kindName(kind)}};
  switch (kind) {
    case Kind::instructions: {
      out["text"] = text();
      base::Json names = base::Json::array();
      for (const auto& t : tools) names.push_back(t.name);
      out["tools"] = std::move(names);
      break;
    }
    case Kind::prompt:
      out["text"] = text();
      if (image) out["image"] = *image;
      break;
    case Kind::toolCalls: {
      base::Json list = base::Json::array();
      for (const auto& c : calls) {
        list.push_back({{"id", c.id}, {"name", c.toolName}, {"arguments", c.arguments.json()}});
      }
      out["calls"] = std::move(list);
      break;
    }
    case Kind::toolOutput:
      out["id"] = toolCallId;
      out["tool"] = toolName;
      out["text"] = text();
      break;
    case Kind::response:
      out["text"] = text();
      out["assetIDs"] = assetIDs;
      break;
  }
  return out;
}

// ---- Models ---------------------------------------------------------------------------------

namespace {
constexpr std::pair<Availability::Reason, std::string_view> kReasons[] = {
    {Availability::Reason::deviceNotEligible, "deviceNotEligible"},
    {Availability::Reason::appleIntelligenceNotEnabled, "appleIntelligenceNotEnabled"},
    {Availability::Reason::modelNotReady, "modelNotReady"},
};
}  // namespace

std::string Availability::description() const {
  for (auto& [r, name] : kReasons) {
    if (r == reason) return "unavailable(" + std::string(name) + ")";
  }
  return "available";
}

std::optional<Availability::Reason> Availability::reasonNamed(std::string_view name) {
  if (name == "available") return Reason::none;
  for (auto& [r, n] : kReasons) {
    if (n == name) return r;
  }
  return std::nullopt;
}

SystemLanguageModel::SystemLanguageModel(UseCase, Guardrails guardrails)
    : kind_(guardrails == Guardrails::permissiveContentTransformations ? Kind::permissive
                                                                       : Kind::standard) {}

SystemLanguageModel SystemLanguageModel::privateCloudCompute() {
  return SystemLanguageModel(Kind::privateCloudCompute);
}

std::string_view SystemLanguageModel::kindName() const { return modelName(kind_); }

std::string_view modelName(SystemLanguageModel::Kind kind) {
  using Kind = SystemLanguageModel::Kind;
  switch (kind) {
    case Kind::standard: return "default";
    case Kind::permissive: return "general-permissive";
    case Kind::privateCloudCompute: return "pcc";
  }
  return "";
}

Availability SystemLanguageModel::availability() const { return backend()->availability(kind_); }

std::optional<int> SystemLanguageModel::contextSize() const {
  if (!osVersion().atLeast(26, 4)) return std::nullopt;
  return backend()->contextSize();
}

std::optional<std::string> SystemLanguageModel::variant() const {
  if (!osVersion().atLeast(27)) return std::nullopt;
  return backend()->variant();
}

int SystemLanguageModel::tokenCount(const Transcript& entries) const {
  TokenSubject subject{.what = "entries", .text = {}};
  for (const auto& e : entries) {
    subject.text += e.text();
    for (const auto& c : e.calls) subject.text += c.toolName + c.arguments.jsonString();
    for (const auto& t : e.tools) subject.text += base::dump(t.toJson());
    subject.tools += static_cast<int>(e.tools.size());
    if (e.image) ++subject.images;
  }
  return backend()->tokenCount(kind_, subject);
}

int SystemLanguageModel::tokenCount(const std::vector<std::shared_ptr<Tool>>& tools) const {
  TokenSubject subject{.what = "tools", .text = {}};
  for (const auto& t : tools) subject.text += base::dump(ToolDefinition::of(*t).toJson());
  subject.tools = static_cast<int>(tools.size());
  return backend()->tokenCount(kind_, subject);
}

int SystemLanguageModel::tokenCount(const Prompt& prompt) const {
  TokenSubject subject{.what = "prompt", .text = prompt.text, .images = prompt.image ? 1 : 0};
  return backend()->tokenCount(kind_, subject);
}

// ---- Sessions -------------------------------------------------------------------------------

struct LanguageModelSession::Turn {
  std::string text;
  std::optional<base::Json> content;
  std::vector<std::string> assetIDs;
};

LanguageModelSession::LanguageModelSession(SystemLanguageModel model,
                                           std::vector<std::shared_ptr<Tool>> tools,
                                           std::optional<std::string> instructions)
    : model_(model), tools_(std::move(tools)) {
  if (instructions || !tools_.empty()) {
    std::vector<std::string> segments;
    if (instructions) segments.push_back(*instructions);
    std::vector<ToolDefinition> definitions;
    for (const auto& t : tools_) definitions.push_back(ToolDefinition::of(*t));
    transcript_.push_back(TranscriptEntry::instructions(std::move(segments), std::move(definitions)));
  }
}

LanguageModelSession::LanguageModelSession(SystemLanguageModel model,
                                           std::vector<std::shared_ptr<Tool>> tools,
                                           Transcript transcript)
    : model_(model), tools_(std::move(tools)), transcript_(std::move(transcript)) {}

void LanguageModelSession::prewarm(std::optional<Prompt>) { backend()->prewarm(model_.kind()); }

Transcript LanguageModelSession::transcript() const { return transcript_; }

std::vector<std::string> LanguageModelSession::runTools(const std::vector<ToolCall>& calls) {
  std::vector<std::string> outputs(calls.size());
  std::vector<std::exception_ptr> errors(calls.size());
  auto one = [&](std::size_t i) {
    const ToolCall& call = calls[i];
    try {
      std::shared_ptr<Tool> tool;
      for (const auto& t : tools_) {
        if (t->name() == call.toolName) {
          tool = t;
          break;
        }
      }
      if (!tool) throw std::runtime_error("no tool of that name is offered");
      tool->parameters().validate(call.arguments);
      outputs[i] = tool->call(call.arguments);
    } catch (const std::exception& e) {
      errors[i] = std::make_exception_ptr(ToolCallError(call.toolName, e.what()));
    } catch (...) {
      // Anything else thrown on a tool's own thread would end the process.
      errors[i] = std::make_exception_ptr(ToolCallError(call.toolName, "unknown error"));
    }
  };
  if (calls.size() == 1) {
    one(0);
  } else {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < calls.size(); ++i) threads.emplace_back(one, i);
    for (auto& t : threads) t.join();
  }
  for (const auto& e : errors) {
    if (e) std::rethrow_exception(e);
  }
  return outputs;
}

LanguageModelSession::Turn LanguageModelSession::run(
    const Prompt& prompt, const GenerationOptions& options, const GenerationSchema* schema,
    bool schemaInPrompt, const std::function<void(const std::string&)>* onSnapshot) {
  transcript_.push_back(TranscriptEntry::prompt(prompt, options));
  std::vector<ToolDefinition> definitions;
  for (const auto& t : tools_) definitions.push_back(ToolDefinition::of(*t));
  static const std::function<void(const std::string&)> ignore = [](const std::string&) {};
  for (;;) {
    ModelRequest request{.model = model_.kind(),
                         .transcript = &transcript_,
                         .tools = definitions,
                         .options = options,
                         .schema = schema,
                         .schemaInPrompt = schemaInPrompt,
                         .stream = onSnapshot != nullptr};
    ModelTurn turn = backend()->next(request, onSnapshot ? *onSnapshot : ignore);
    if (!turn.toolCalls.empty()) {
      for (auto& c : turn.toolCalls) {
        if (c.id.empty()) c.id = base::uuid_string();
      }
      transcript_.push_back(TranscriptEntry::toolCalls(turn.toolCalls));
      std::vector<std::string> outputs = runTools(turn.toolCalls);
      for (std::size_t i = 0; i < outputs.size(); ++i) {
        transcript_.push_back(TranscriptEntry::toolOutput(turn.toolCalls[i], std::move(outputs[i])));
      }
      continue;
    }
    std::string text = turn.content ? base::dump(*turn.content, {.compact = true,
                                                                 .ensure_ascii = false})
                                    : turn.text;
    transcript_.push_back(TranscriptEntry::response(std::move(text), turn.assetIDs));
    return {std::move(turn.text), std::move(turn.content), std::move(turn.assetIDs)};
  }
}

Response LanguageModelSession::respond(const Prompt& prompt, const GenerationOptions& options) {
  Turn t = run(prompt, options, nullptr, false, nullptr);
  return {std::move(t.text), std::move(t.assetIDs)};
}

Response LanguageModelSession::streamResponse(
    const Prompt& prompt, const GenerationOptions& options,
    const std::function<void(const std::string& snapshot)>& onSnapshot) {
  Turn t = run(prompt, options, nullptr, false, &onSnapshot);
  return {std::move(t.text), std::move(t.assetIDs)};
}

GeneratedContent LanguageModelSession::respond(const Prompt& prompt,
                                               const GenerationSchema& schema,
                                               bool includeSchemaInPrompt,
                                               const GenerationOptions& options) {
  Turn t = run(prompt, options, &schema, includeSchemaInPrompt, nullptr);
  if (!t.content) throw GenerationError(GenerationCase::decodingFailure, "no content was generated");
  GeneratedContent content(std::move(*t.content));
  try {
    schema.validate(content);
  } catch (const DecodingError& e) {
    throw GenerationError(GenerationCase::decodingFailure, e.what());
  }
  return content;
}

}  // namespace platform::fm
