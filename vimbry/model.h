#pragma once
// The on-device model every prompt, served prompt and chat message is answered with, and the
// options of every reply.
#include <string_view>

#include "platform/model/foundation_models.h"

namespace vimbry {

// The system model for the general use case with the guardrails that permit content
// transformations.
const platform::fm::SystemLanguageModel& model();

// Greedy sampling, no temperature, no limit on response tokens.
platform::fm::GenerationOptions steady();

// One tool-less generation on the default model that reads the text into the schema's form
// (the schema given in the prompt), checked against the schema. What the model or the check
// throws passes through.
platform::fm::GeneratedContent readInto(const platform::fm::GenerationSchema& schema,
                                        std::string_view instructions, std::string_view text);

}  // namespace vimbry
