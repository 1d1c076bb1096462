#include "vimbry/state.h"

#include "base/text.h"
#include "platform/system/bundle.h"

namespace vimbry {

Shared<std::string> userMessage;
Shared<std::optional<std::string>> chatImage;
Shared<std::vector<std::string>> pictures;
Shared<std::vector<Card>> cards;
std::atomic<bool> inHebrew{false};
std::atomic<bool> acted{false};
std::atomic<bool> fetched{false};
std::mutex remoteLock;

namespace {
Process& current() {
  static Process p;
  return p;
}
}  // namespace

bool insideBundle(std::string_view executablePath) {
  return executablePath.find("Orvessa.app/") != std::string_view::npos ||
         executablePath.find("Kelbrin.app/") != std::string_view::npos;
}

std::vector<std::string> wordsFrom(const CommandLine& commandLine) {
  std::vector<std::string> words;
  auto value = commandLine.value("--words");
  if (!value) return words;
  for (auto& piece : base::text::split(*value, "\n")) {
    if (!piece.empty()) words.push_back(std::move(piece));
  }
  return words;
}

void begin(CommandLine commandLine) {
  Process& p = current();
  p.insideApp = insideBundle(platform::main_bundle_executable_path());
  p.meeting = commandLine.has("--meeting");
  p.words = wordsFrom(commandLine);
  p.commandLine = std::move(commandLine);
  userMessage.set("");
  chatImage.set(std::nullopt);
  pictures.set({});
  cards.set({});
  inHebrew = false;
  acted = false;
  fetched = false;
}

const Process& process() { return current(); }

}  // namespace vimbry
