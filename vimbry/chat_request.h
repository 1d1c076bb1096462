#pragma once
// One chat message as the main program sends it: the conversation's instructions, the earlier
// turns, the composed message, and optionally a picture and tools that the main program runs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vimbry/remote_tools.h"

namespace vimbry {

struct Chat {
  std::string instructions;
  std::vector<std::vector<std::string>> turns;  // oldest first, each [message, reply]
  std::string message;
  std::optional<std::string> image;  // absolute path of a PNG file
  std::vector<RemoteSpec> remote;

  // Throws the system's decoding error when a required key is missing or null, or a value
  // has another type; other keys are ignored and null counts as absent in optional ones.
  static Chat decode(std::string_view bytes);

  // The first text of the last turn; empty without turns or when the last turn is empty.
  std::string previousMessage() const;
  // The first text of each turn, newest first, turns without a text skipped.
  std::vector<std::string> earlierMessages() const;
};

}  // namespace vimbry
