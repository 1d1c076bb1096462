#include "vimbry/model.h"

namespace vimbry {

namespace fm = platform::fm;

const fm::SystemLanguageModel& model() {
  static const fm::SystemLanguageModel chatModel(
      fm::UseCase::general, fm::Guardrails::permissiveContentTransformations);
  return chatModel;
}

fm::GenerationOptions steady() {
  fm::GenerationOptions options;
  options.sampling = fm::GenerationOptions::Sampling::greedy;
  return options;
}

}  // namespace vimbry
