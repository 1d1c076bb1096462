#pragma once
// Everything that answers with the on-device model: the model check, --available, the prompt
// server, a one-off prompt, and the chat modes, which the chat round provides.
#include <functional>
#include <string_view>

namespace vimbry {

struct ChatSteps {
  std::function<void()> streamedChat;                   // --chat --stream
  std::function<void(std::string_view request)> answer;  // --chat: one Chat request
};

// Checks the model (status 2 with the availability when it cannot be used), then runs the
// mode the flags ask for. A failed one-off request ends with its description and status 1.
void onModel(const ChatSteps& chat);

}  // namespace vimbry
