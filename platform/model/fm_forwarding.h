#pragma once
// The model answered by a local OpenAI-compatible server (chat completions), so a user with a
// model server of their own gets real answers on the simulated Mac.
//
//   KELBRIN_FM_URL      the server: "http://127.0.0.1:8080", ".../v1" or the whole
//                       ".../v1/chat/completions" address
//   KELBRIN_FM_MODEL    the model name sent (default "default")
//   KELBRIN_FM_CONTEXT  the model's window in tokens (default 4096)
//
// The transcript becomes messages (instructions as the system message, tool calls and their
// outputs as assistant tool_calls and tool messages), tools become functions with their
// schema, greedy sampling becomes temperature 0, a streamed answer's deltas become snapshots,
// and guided generation asks for a json_schema response format. Errors map to the framework's
// cases: an unreachable server or a 503 to assetsUnavailable, 429 to rateLimited, a context
// overflow to exceededContextWindowSize, a content filter to guardrailViolation.
#include <string>

#include "platform/model/foundation_models_backend.h"

namespace platform::fm {

class ForwardingBackend : public Backend {
 public:
  ForwardingBackend(std::string url, std::string model, int contextSize);
  static ForwardingBackend fromEnvironment(const std::string& url);

  Availability availability(SystemLanguageModel::Kind model) override;
  OSVersion osVersion() override { return {}; }
  int contextSize() override { return contextSize_; }
  std::string variant() override { return "base"; }
  int tokenCount(SystemLanguageModel::Kind model, const TokenSubject& subject) override;
  void prewarm(SystemLanguageModel::Kind) override {}
  ModelTurn next(const ModelRequest& request,
                 const std::function<void(const std::string&)>& onSnapshot) override;

  // The request body for a request (exposed for the record of what is sent).
  base::Json body(const ModelRequest& request) const;

 private:
  std::string url_;
  std::string model_;
  int contextSize_;
};

}  // namespace platform::fm
