#pragma once
// What answers the simulated model framework's requests. The first use picks the backend
// from the environment:
//   KELBRIN_FM_SCRIPT  a JSON script of answers (fm_scripted.h), for tests;
//   KELBRIN_FM_URL     a local OpenAI-compatible model server (fm_forwarding.h);
//   neither            no model: every model reports "unavailable(deviceNotEligible)".
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/model/foundation_models.h"

namespace platform::fm {

// One request for the model's next turn within a response.
struct ModelRequest {
  SystemLanguageModel::Kind model = SystemLanguageModel::Kind::standard;
  const Transcript* transcript = nullptr;  // everything so far, the current prompt included
  std::vector<ToolDefinition> tools;
  GenerationOptions options;
  const GenerationSchema* schema = nullptr;  // guided generation
  bool schemaInPrompt = false;
  bool stream = false;

  const TranscriptEntry* prompt() const;  // the latest prompt entry
};

// The model's turn: tool calls to run, or the answer.
struct ModelTurn {
  std::vector<ToolCall> toolCalls;    // not empty: run these, then ask again
  std::string text;                   // the answer's text
  std::optional<base::Json> content;  // guided generation's content
  std::vector<std::string> assetIDs;
};

// What a token count is taken of: the texts' bytes, pictures and tool definitions.
struct TokenSubject {
  std::string_view what;  // "entries", "tools" or "prompt"
  std::string text;
  int images = 0;
  int tools = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual Availability availability(SystemLanguageModel::Kind model) = 0;
  virtual OSVersion osVersion() = 0;
  virtual int contextSize() = 0;
  virtual std::string variant() = 0;
  virtual int tokenCount(SystemLanguageModel::Kind model, const TokenSubject& subject) = 0;
  virtual void prewarm(SystemLanguageModel::Kind model) = 0;
  // Streams snapshots of the text (each the whole text so far) when the request streams;
  // throws GenerationError by the framework's cases.
  virtual ModelTurn next(const ModelRequest& request,
                         const std::function<void(const std::string&)>& onSnapshot) = 0;
};

// The backend in use; picked from the environment at first use (throws when the script
// named cannot be read).
std::shared_ptr<Backend> backend();
// Tests put a backend of their own in place; nullptr goes back to the environment's choice.
void setBackend(std::shared_ptr<Backend> backend);

// No model at all.
class UnavailableBackend : public Backend {
 public:
  Availability availability(SystemLanguageModel::Kind) override;
  OSVersion osVersion() override { return {}; }
  int contextSize() override { return 4096; }
  std::string variant() override { return "base"; }
  int tokenCount(SystemLanguageModel::Kind, const TokenSubject&) override;
  void prewarm(SystemLanguageModel::Kind) override {}
  ModelTurn next(const ModelRequest&, const std::function<void(const std::string&)>&) override;
};

}  // namespace platform::fm
