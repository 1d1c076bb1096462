#pragma once
// Private Cloud Compute for a message the on-device model cannot take: the framework's own
// model when the program is entitled to it, else Apple's local model server (fm serve), which
// the user is offered to start in Terminal.
#include <exception>
#include <optional>
#include <string>

#include "base/json.h"
#include "platform/model/foundation_models.h"
#include "vimbry/chat_request.h"
#include "vimbry/tools.h"

namespace vimbry {

enum class Cloud { framework, fm };

// What one chat message is answered from, on the device or in the cloud.
struct MessageRun {
  const Chat& chat;
  const Tools& tools;
  const platform::fm::Prompt& prompt;  // with the picture, when the message has one
  const std::string& promptText;       // the prompt's text alone
};

// The usable route for the current message; looked up (and the server offered) at most once
// per message, logged as "Private Cloud Compute: <route> (entitled: <b>)".
std::optional<Cloud> cloud();
// The next message looks the route up afresh.
void forgetCloud();

// The local model server's port.
int fmPort();
// Whether the server answers /health with "pcc" available. Never throws.
bool fmReady();
// Asks the user, then writes the start script and opens it in Terminal. The answer does not
// count as an action the user allowed for the message.
bool startFm();
// Up to 40 checks half a second apart for the server to come up.
bool fmStarted();

// The chat-completion messages: the instructions, each earlier turn of two texts, then the
// prompt text.
base::Json fmMessages(const Chat& chat, const std::string& promptText);
// One streamed chat completion through the server, written like an on-device reply.
void viaFm(const base::Json& messages);

// Answers the message through the route. On failure throws `failing`, except on the framework
// route after the user allowed an action, where the route's own error is thrown.
void inCloud(Cloud route, const MessageRun& run, std::exception_ptr failing);

}  // namespace vimbry
