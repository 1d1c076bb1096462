#pragma once
// The on-device model every prompt, served prompt and chat message is answered with, and the
// options of every reply.
#include "platform/foundation_models.h"

namespace vimbry {

// The system model for the general use case with the guardrails that permit content
// transformations.
const platform::fm::SystemLanguageModel& model();

// Greedy sampling, no temperature, no limit on response tokens.
platform::fm::GenerationOptions steady();

}  // namespace vimbry
