#pragma once
// Writing the model's answer on standard output: streamed as lines of the reply so far, or
// whole as plain text, with the pictures the tools fetched behind it.
#include <string>
#include <vector>

#include "platform/model/foundation_models.h"

namespace vimbry {

// Answers the prompt in the session and writes the answer; logs the entries the answer added
// to the transcript, also when it fails. The model's errors pass through unchanged.
void reply(platform::fm::LanguageModelSession& session, const platform::fm::Prompt& prompt);

// The debug log's description of the model that made a response, from its asset identifiers.
std::string modelUsed(const std::vector<std::string>& assetIDs);

// "\n\n![](<url>)" for each picture of this message, in order; empty without pictures.
std::string picturesMarkdown();

}  // namespace vimbry
