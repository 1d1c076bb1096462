#pragma once
// The model as a script plays it, so tests (and the main program's tests) can drive the real
// helper program end to end. The script is one JSON object:
//
//   {
//     "availability": "available",      // or deviceNotEligible, appleIntelligenceNotEnabled,
//                                       // modelNotReady (default: available)
//     "pccAvailability": "deviceNotEligible",  // Private Cloud Compute (default as shown)
//     "os": "27",                       // "26.0", "26.4" or "27" (default 27)
//     "contextSize": 4096,              // the model's window (default 4096)
//     "variant": "base",                // the model's variant (default base)
//     "tokens": {"bytesPerToken": 4, "perImage": 0, "perTool": 0, "fail": ["tools"]},
//                                       // a count is ceil(UTF-8 bytes / bytesPerToken) plus
//                                       // the fixed costs; "fail" lists the counts that throw
//     "assetIDs": ["..."],              // the assets named by responses (default one id)
//     "record": "/path/requests.jsonl", // every request, count and prewarm, one JSON line each
//     "turns": [ ... ]                  // the model's turns, taken in order
//   }
//
// A turn answers the first request it matches and is then used up. It may carry
//   "match": {"prompt": <text the current prompt contains>, "schema": <schema name>,
//             "model": "default" | "general-permissive" | "pcc"}
// and one of
//   "text": <the answer>, or "snapshots": [<each the whole answer so far>, ...]
//   "toolCalls": [{"name": <tool>, "arguments": {...}}, ...]   (run side by side)
//   "content": <guided generation's JSON value>
//   "error": <a generation error's case>, "message": <its debug description>
//            (after the snapshots, when the turn has them)
// and "assetIDs" of its own, and two that make a slow or crashing model:
//   "delay": <seconds the turn waits before it answers>
//   "exit": <status>   the process ends with that status once the turn's snapshots are out
// A request that no turn matches fails with an error that says so.
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/model/foundation_models_backend.h"

namespace platform::fm {

class ScriptedBackend : public Backend {
 public:
  explicit ScriptedBackend(base::Json script);
  // Throws std::runtime_error when the file cannot be read or is not a JSON object.
  static std::shared_ptr<ScriptedBackend> fromFile(const std::filesystem::path& path);

  Availability availability(SystemLanguageModel::Kind model) override;
  OSVersion osVersion() override { return os_; }
  int contextSize() override { return contextSize_; }
  std::string variant() override { return variant_; }
  int tokenCount(SystemLanguageModel::Kind model, const TokenSubject& subject) override;
  void prewarm(SystemLanguageModel::Kind model) override;
  ModelTurn next(const ModelRequest& request,
                 const std::function<void(const std::string&)>& onSnapshot) override;

 private:
  void record(const base::Json& line);
  bool matches(const base::Json& turn, const ModelRequest& request) const;

  base::Json script_;
  OSVersion os_;
  int contextSize_ = 4096;
  std::string variant_ = "base";
  std::filesystem::path recordPath_;
  std::mutex mutex_;
  std::deque<base::Json> turns_;
};

}  // namespace platform::fm
