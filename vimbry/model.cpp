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

fm::GeneratedContent readInto(const fm::GenerationSchema& schema, std::string_view instructions,
                              std::string_view text) {
  fm::LanguageModelSession session(fm::SystemLanguageModel::defaultModel(), {}, std::string(instructions));
  fm::GeneratedContent content = session.respond({std::string(text)}, schema, true);
  schema.validate(content);
  return content;
}

}  // namespace vimbry
