#include "platform/model/foundation_models_backend.h"

#include <cstdlib>
#include <mutex>

#include "platform/model/fm_forwarding.h"
#include "platform/model/fm_scripted.h"

namespace platform::fm {

const TranscriptEntry* ModelRequest::prompt() const {
  if (!transcript) return nullptr;
  for (auto it = transcript->rbegin(); it != transcript->rend(); ++it) {
    if (it->kind == TranscriptEntry::Kind::prompt) return &*it;
  }
  return nullptr;
}

namespace {

std::mutex chosenLock;
std::shared_ptr<Backend> chosen;

std::shared_ptr<Backend> fromEnvironment() {
  if (const char* script = std::getenv("KELBRIN_FM_SCRIPT"); script && *script) {
    return ScriptedBackend::fromFile(script);
  }
  if (const char* url = std::getenv("KELBRIN_FM_URL"); url && *url) {
    return std::make_shared<ForwardingBackend>(ForwardingBackend::fromEnvironment(url));
  }
  return std::make_shared<UnavailableBackend>();
}

}  // namespace

std::shared_ptr<Backend> backend() {
  std::lock_guard lock(chosenLock);
  if (!chosen) chosen = fromEnvironment();
  return chosen;
}

void setBackend(std::shared_ptr<Backend> backend) {
  std::lock_guard lock(chosenLock);
  chosen = std::move(backend);
}

Availability UnavailableBackend::availability(SystemLanguageModel::Kind) {
  return {Availability::Reason::deviceNotEligible};
}

int UnavailableBackend::tokenCount(SystemLanguageModel::Kind, const TokenSubject&) {
  throw GenerationError(GenerationCase::assetsUnavailable, "The model is not available.");
}

ModelTurn UnavailableBackend::next(const ModelRequest&,
                                   const std::function<void(const std::string&)>&) {
  throw GenerationError(GenerationCase::assetsUnavailable, "The model is not available.");
}

}  // namespace platform::fm
