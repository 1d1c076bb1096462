#pragma once
// One chat message on the on-device model and what happens when that run fails: given back at
// once after the user allowed an action, run once more without the conversation when the
// window overflowed, or handed to Private Cloud Compute when the model gave no answer.
#include <exception>

#include "platform/model/foundation_models.h"
#include "vimbry/cloud.h"
#include "vimbry/tools.h"

namespace vimbry {

// A message too long for the device with no cloud to take it. Its text follows inHebrew at the
// moment it is read.
class TooLong : public std::exception {
 public:
  const char* what() const noexcept override;
};

// The window was exceeded (by the error's description).
bool overflowed(const std::exception& error);
// The model refused or could not answer: a generation error of one of the cases that the cloud
// may still answer.
bool unanswered(const std::exception& error);

// A session on the on-device model; logs how many entries it starts from.
platform::fm::LanguageModelSession session(const Tools& tools, platform::fm::Transcript transcript);

// Fits the conversation into the window, answers on the device and climbs the ladder when the
// run fails. Returns once an answer is written; otherwise throws the one error the caller
// reports.
void onDevice(const MessageRun& run);

}  // namespace vimbry
