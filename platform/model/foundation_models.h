#pragma once
// The on-device language model framework: models and their availability, sessions with tools
// and transcripts, whole or streamed answers, guided generation with generation schemas,
// generated content, token counts and the framework's errors.
//
// The simulated Mac has no model of its own: every request goes to a backend
// (foundation_models_backend.h): a script for tests, a local OpenAI-compatible server, or none.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace platform::fm {

// ---- System -------------------------------------------------------------------------------

struct OSVersion {
  int major = 27;
  int minor = 0;
  bool atLeast(int major_, int minor_ = 0) const {
    return major > major_ || (major == major_ && minor >= minor_);
  }
};

// The simulated system's version (27.0 unless the backend says otherwise).
OSVersion osVersion();
// The version as the system describes it, e.g. "Version 27.0 (Build 27A1)".
std::string osVersionString();

// ---- Errors -------------------------------------------------------------------------------

// The framework's generation errors, by case.
enum class GenerationCase {
  exceededContextWindowSize,
  assetsUnavailable,
  guardrailViolation,
  unsupportedGuide,
  unsupportedLanguageOrLocale,
  decodingFailure,
  rateLimited,
  concurrentRequests,
  refusal,
};

std::string_view caseName(GenerationCase c);
std::optional<GenerationCase> caseNamed(std::string_view name);

// Its description starts with the case's name: callers recognise a failure by it.
class GenerationError : public std::runtime_error {
 public:
  GenerationError(GenerationCase c, const std::string& debugDescription);
  GenerationCase errorCase() const { return case_; }
  const std::string& debugDescription() const { return debug_; }

 private:
  GenerationCase case_;
  std::string debug_;
};

// A tool the model called failed (its arguments did not decode, or the tool threw).
class ToolCallError : public std::runtime_error {
 public:
  ToolCallError(const std::string& toolName, const std::string& underlying);
  const std::string& toolName() const { return tool_; }

 private:
  std::string tool_;
};

// Generated content that does not fit the type it is read as. The texts are the system's own
// decoding descriptions.
class DecodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  static DecodingError missing();
  static DecodingError wrongFormat();
  static DecodingError unexpectedRawValue(std::string_view value, std::string_view typeName);
};

// ---- Generated content ----------------------------------------------------------------------

// A value the model generated: a JSON value. The accessors throw DecodingError when a key is
// missing or a value has another type.
class GeneratedContent {
 public:
  GeneratedContent() = default;
  explicit GeneratedContent(base::Json value) : value_(std::move(value)) {}
  // Reads JSON text; DecodingError::wrongFormat when it is not JSON.
  static GeneratedContent fromJSON(std::string_view json);

  const base::Json& json() const { return value_; }
  std::string jsonString() const;  // compact, non-ASCII kept as UTF-8

  bool has(std::string_view key) const;  // a property present and not null
  GeneratedContent at(std::string_view key) const;
  std::string text() const;
  long long integer() const;
  double number() const;
  bool flag() const;
  std::vector<GeneratedContent> elements() const;

  std::string text(std::string_view key) const { return at(key).text(); }
  std::optional<std::string> optionalText(std::string_view key) const;
  long long integer(std::string_view key) const { return at(key).integer(); }
  std::optional<long long> optionalInteger(std::string_view key) const;
  double number(std::string_view key) const { return at(key).number(); }
  std::optional<double> optionalNumber(std::string_view key) const;
  bool flag(std::string_view key) const { return at(key).flag(); }
  std::optional<bool> optionalFlag(std::string_view key) const;

 private:
  base::Json value_;
};

// ---- Generation schemas ---------------------------------------------------------------------

// One node of a generation schema: the shape of a generable record or choice (static, as a
// tool's arguments declare it) or of a dynamic schema built at run time.
class Schema {
 public:
  enum class Kind { string, integer, number, boolean, object, array, choice, anyOf, reference };

  struct Property {
    std::string name;
    std::string description;  // the guide the model reads
    std::shared_ptr<const Schema> schema;
    bool optional = false;
  };

  static Schema string(std::string description = "");
  static Schema integer(std::string description = "");
  static Schema number(std::string description = "");
  static Schema boolean(std::string description = "");
  // A record of named properties, in order.
  static Schema object(std::string name, std::vector<Property> properties,
                       std::string description = "");
  static Schema array(Schema items, std::optional<int> minimumElements = std::nullopt,
                      std::optional<int> maximumElements = std::nullopt,
                      std::string description = "");
  // One of a fixed list of strings; its values are its raw values.
  static Schema choice(std::string name, std::vector<std::string> values,
                       std::string description = "");
  // One of several schemas.
  static Schema anyOf(std::string name, std::vector<Schema> choices, std::string description = "");
  // A named schema among a GenerationSchema's dependencies.
  static Schema reference(std::string name);

  static Property property(std::string name, std::string description, Schema schema,
                           bool optional = false);

  Kind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  const std::string& description() const { return description_; }
  const std::vector<Property>& properties() const { return properties_; }
  const std::vector<std::string>& values() const { return values_; }
  const std::vector<Schema>& choices() const { return choices_; }
  const Schema& items() const { return *items_; }
  std::optional<int> minimumElements() const { return minItems_; }
  std::optional<int> maximumElements() const { return maxItems_; }

 private:
  friend class GenerationSchema;
  static Schema make(Kind kind, std::string description);
  Kind kind_ = Kind::string;
  std::string name_;
  std::string description_;
  std::vector<Property> properties_;
  std::vector<std::string> values_;
  std::vector<Schema> choices_;
  std::shared_ptr<const Schema> items_;
  std::optional<int> minItems_;
  std::optional<int> maxItems_;
};

// The schema of what a generation may produce: a root node and the named nodes it refers to.
//
// Its JSON Schema encoding, the one form used for tool lists and for servers:
//   record:  {"type":"object","description":?,"properties":{<name>:{...,"description":<guide>}},
//             "required":[<non-optional names>],"x-order":[<all names, in order>],
//             "additionalProperties":false}
//   choice:  {"type":"string","description":?,"enum":[<values, in order>]}
//   array:   {"type":"array","description":?,"items":{...},"minItems":?,"maxItems":?}
//   any of:  {"description":?,"anyOf":[{...},...]}
//   string, integer, number, boolean: {"type":<that>,"description":?}
//   reference: {"$ref":"#/$defs/<name>"}, the named nodes under the root's "$defs".
// "x-order" is the framework's own key; a caller that passes the schema to another server
// strips it (withoutOrder).
class GenerationSchema {
 public:
  GenerationSchema() = default;
  explicit GenerationSchema(Schema root);
  // Throws std::invalid_argument when two named nodes share a name or a reference names no
  // dependency.
  GenerationSchema(Schema root, std::vector<Schema> dependencies);

  const Schema& root() const { return root_; }
  const std::string& name() const { return root_.name(); }
  base::Json jsonSchema() const;

  // Checks the content against the schema; throws DecodingError with the system's texts.
  void validate(const GeneratedContent& content) const;

 private:
  GenerationSchema sub(const Schema& node) const;  // a node checked with these dependencies
  Schema root_;
  std::map<std::string, Schema, std::less<>> dependencies_;
};

base::Json withoutOrder(base::Json schema);

// ---- Tools ----------------------------------------------------------------------------------

// A tool the model may call during a response.
class Tool {
 public:
  virtual ~Tool() = default;
  virtual std::string name() const = 0;
  virtual std::string description() const = 0;
  virtual GenerationSchema parameters() const = 0;
  // Runs the tool on arguments the model generated; throws on failure.
  virtual std::string call(const GeneratedContent& arguments) = 0;
};

// ---- Prompts, options, transcripts ----------------------------------------------------------

struct Prompt {
  std::string text;
  std::optional<std::string> image = std::nullopt;  // path of a picture attached (macOS 27 on)
};

struct GenerationOptions {
  enum class Sampling { greedy, random };
  std::optional<Sampling> sampling;
  std::optional<double> temperature;
  std::optional<int> maximumResponseTokens;
  base::Json toJson() const;
};

struct ToolDefinition {
  std::string name;
  std::string description;
  GenerationSchema parameters;
  static ToolDefinition of(const Tool& tool);
  base::Json toJson() const;  // {"name","description","parameters"}
};

struct ToolCall {
  std::string id;
  std::string toolName;
  GeneratedContent arguments;
};

struct TranscriptEntry {
  enum class Kind { instructions, prompt, toolCalls, toolOutput, response };
  Kind kind = Kind::prompt;
  std::string id;
  std::vector<std::string> segments;       // instructions, prompt, tool output, response text
  std::vector<ToolDefinition> tools;       // instructions: the tools offered
  std::optional<std::string> image;        // prompt: the attached picture
  GenerationOptions options;               // prompt
  std::vector<ToolCall> calls;             // toolCalls
  std::string toolCallId;                  // toolOutput: the call it answers
  std::string toolName;                    // toolOutput
  std::vector<std::string> assetIDs;       // response: the model assets that made it

  static TranscriptEntry instructions(std::vector<std::string> segments,
                                      std::vector<ToolDefinition> tools = {});
  static TranscriptEntry prompt(Prompt prompt, GenerationOptions options = {});
  static TranscriptEntry response(std::string text, std::vector<std::string> assetIDs = {});
  static TranscriptEntry toolCalls(std::vector<ToolCall> calls);
  static TranscriptEntry toolOutput(const ToolCall& call, std::string text);

  std::string text() const;       // the segments joined by line feeds
  std::string rendering() const;  // readable, several lines
  base::Json toJson() const;
};

std::string_view kindName(TranscriptEntry::Kind kind);

using Transcript = std::vector<TranscriptEntry>;

// ---- Models ---------------------------------------------------------------------------------

enum class UseCase { general, contentTagging };
enum class Guardrails { standard, permissiveContentTransformations };

struct Availability {
  enum class Reason { none, deviceNotEligible, appleIntelligenceNotEnabled, modelNotReady };
  Reason reason = Reason::none;
  bool isAvailable() const { return reason == Reason::none; }
  // "available", or "unavailable(<reason>)" naming the case.
  std::string description() const;
  static std::optional<Reason> reasonNamed(std::string_view name);
};

class SystemLanguageModel {
 public:
  enum class Kind { standard, permissive, privateCloudCompute };

  SystemLanguageModel(UseCase useCase = UseCase::general,
                      Guardrails guardrails = Guardrails::standard);
  static SystemLanguageModel defaultModel() { return SystemLanguageModel(); }
  // Private Cloud Compute (macOS 27 on; only with its entitlement).
  static SystemLanguageModel privateCloudCompute();

  Kind kind() const { return kind_; }
  // "default", "general-permissive" or "pcc": how scripts and servers name the model.
  std::string_view kindName() const;

  Availability availability() const;
  // The model's window in tokens, from macOS 26.4 on.
  std::optional<int> contextSize() const;
  // The model's variant as the platform prints it, from macOS 27 on.
  std::optional<std::string> variant() const;

  // Token counts; they throw when the model cannot count.
  int tokenCount(const Transcript& entries) const;
  int tokenCount(const std::vector<std::shared_ptr<Tool>>& tools) const;
  int tokenCount(const Prompt& prompt) const;

 private:
  explicit SystemLanguageModel(Kind kind) : kind_(kind) {}
  Kind kind_;
};

// "default", "general-permissive" or "pcc".
std::string_view modelName(SystemLanguageModel::Kind kind);

// ---- Sessions -------------------------------------------------------------------------------

struct Response {
  std::string content;
  std::vector<std::string> assetIDs;
};

// One conversation with the model. Each response runs the tool loop: when the model calls
// tools they run (side by side when it calls several at once), their calls and outputs join
// the transcript, and the model is asked again until it answers.
class LanguageModelSession {
 public:
  LanguageModelSession(SystemLanguageModel model, std::vector<std::shared_ptr<Tool>> tools = {},
                       std::optional<std::string> instructions = std::nullopt);
  LanguageModelSession(SystemLanguageModel model, std::vector<std::shared_ptr<Tool>> tools,
                       Transcript transcript);

  void prewarm(std::optional<Prompt> promptPrefix = std::nullopt);

  Response respond(const Prompt& prompt, const GenerationOptions& options = {});
  // onSnapshot gets the whole reply so far each time it grows.
  Response streamResponse(const Prompt& prompt, const GenerationOptions& options,
                          const std::function<void(const std::string& snapshot)>& onSnapshot);
  // Guided generation: content that fits the schema.
  GeneratedContent respond(const Prompt& prompt, const GenerationSchema& schema,
                           bool includeSchemaInPrompt = true,
                           const GenerationOptions& options = {});

  // Every entry so far, the failed response's entries included.
  Transcript transcript() const;
  const SystemLanguageModel& model() const { return model_; }

 private:
  struct Turn;
  Turn run(const Prompt& prompt, const GenerationOptions& options, const GenerationSchema* schema,
           bool schemaInPrompt, const std::function<void(const std::string&)>* onSnapshot);
  std::vector<std::string> runTools(const std::vector<ToolCall>& calls);

  SystemLanguageModel model_;
  std::vector<std::shared_ptr<Tool>> tools_;
  Transcript transcript_;
};

}  // namespace platform::fm
