#include "vimbry/model_mode.h"

#include <exception>

#include "vimbry/input.h"
#include "vimbry/model.h"
#include "vimbry/output.h"
#include "vimbry/prompt.h"
#include "vimbry/serve.h"
#include "vimbry/state.h"

namespace vimbry {

namespace fm = platform::fm;

namespace {

void checkModel() {
  fm::Availability availability;
  try {
    availability = fm::SystemLanguageModel::defaultModel().availability();
  } catch (const std::exception& e) {
    fail(e.what(), 1);  // a model script that cannot be read
  }
  if (!availability.isAvailable()) {
    fail("Apple Intelligence is not available: " + availability.description(), 2);
  }
}

}  // namespace

void onModel(const ChatSteps& chat) {
  const CommandLine& args = process().commandLine;
  checkModel();
  if (args.has("--available")) return;
  const bool streamedChat = args.has("--chat") && args.has("--stream");
  // The first message must not wait for the model to load.
  if (streamedChat) fm::LanguageModelSession(model()).prewarm();
  if (args.has("--serve")) {
    serve();
    return;
  }
  std::string request = streamedChat ? std::string() : readAll();
  if (streamedChat) {
    if (!chat.streamedChat) fail("--chat --stream is not part of this build", 2);
    chat.streamedChat();
    return;
  }
  try {
    if (args.has("--chat")) {
      if (!chat.answer) fail("--chat is not part of this build", 2);
      chat.answer(request);
    } else {
      answerPrompt(request);
    }
  } catch (const std::exception& e) {
    fail(e.what(), 1);
  }
}

}  // namespace vimbry
