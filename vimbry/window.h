#pragma once
// The transcript an on-device session starts from, and how many of the oldest turns must go
// so that the transcript, the tools and the prompt leave the model room to answer.
#include <cstddef>
#include <functional>

#include "platform/model/foundation_models.h"
#include "vimbry/chat_request.h"
#include "vimbry/tools.h"

namespace vimbry {

// The instructions with the tools' definitions, then a prompt and a response for each turn of
// two texts after the `dropping` oldest turns (a turn of another length adds nothing).
platform::fm::Transcript conversation(const Chat& chat, const Tools& tools, std::size_t dropping);

// Whether that conversation, the tools and the prompt, counted on the model, stay 1000 tokens
// inside its window. Nothing is counted before the system can count (always true then).
bool fits(const Chat& chat, const Tools& tools, const platform::fm::Prompt& prompt,
          std::size_t dropping);

using Fits = std::function<bool(std::size_t dropping)>;

struct Fitting {
  std::size_t dropped = 0;  // oldest turns left out
  bool fits = true;         // false only when even dropping every turn leaves no room
};

// The fewest oldest turns of `count` to drop, by bisection; logs how many when any.
Fitting fitWindow(const Fits& fits, std::size_t count);

}  // namespace vimbry
