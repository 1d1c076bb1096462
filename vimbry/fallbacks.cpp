#include "vimbry/fallbacks.h"

#include <string>

#include "vimbry/debug_log.h"
#include "vimbry/model.h"
#include "vimbry/reply.h"
#include "vimbry/state.h"
#include "vimbry/window.h"

namespace vimbry {

namespace fm = platform::fm;

namespace {

// Answers on the device from the conversation without its `dropping` oldest turns.
void runLeavingOut(const MessageRun& run, std::size_t dropping) {
  fm::LanguageModelSession s = session(run.tools, conversation(run.chat, run.tools, dropping));
  reply(s, run.prompt);
}

// The hand-over of a message too long for the device; the overflow being handled is thrown on
// when no route exists, so this is called only from inside its handler.
void tooLongToCloud(const MessageRun& run) {
  auto route = cloud();
  if (!route) throw;
  inCloud(*route, run, std::make_exception_ptr(TooLong{}));
}

}  // namespace

const char* TooLong::what() const noexcept {
  return inHebrew ? "זה ארוך מדי למודל של אפל במכשיר, ו-Private Cloud Compute לא זמין בגרסה הזו. נסה הודעה "
                    "קצרה יותר או צ'אט חדש."
                  : "This is too long for Apple's on-device model, and Private Cloud Compute isn't available "
                    "to this build. Try a shorter message or a new chat.";
}

bool overflowed(const std::exception& error) {
  std::string_view description = error.what();
  return description.find("exceededContextWindowSize") != std::string_view::npos ||
         description.find("leaves no room to generate") != std::string_view::npos;
}

bool unanswered(const std::exception& error) {
  auto* generation = dynamic_cast<const fm::GenerationError*>(&error);
  if (generation == nullptr) return false;
  switch (generation->errorCase()) {
    case fm::GenerationCase::assetsUnavailable:
    case fm::GenerationCase::guardrailViolation:
    case fm::GenerationCase::unsupportedLanguageOrLocale:
    case fm::GenerationCase::rateLimited:
    case fm::GenerationCase::refusal:
      return true;
    default:
      return false;
  }
}

fm::LanguageModelSession session(const Tools& tools, fm::Transcript transcript) {
  debugLog("session on SystemLanguageModel (on device), " + std::to_string(transcript.size()) + " entries");
  return fm::LanguageModelSession(model(), tools, std::move(transcript));
}

void onDevice(const MessageRun& run) {
  const std::size_t count = run.chat.turns.size();
  Fitting fitting =
      fitWindow([&](std::size_t n) { return fits(run.chat, run.tools, run.prompt, n); }, count);
  if (!fitting.fits) {
    // Even the prompt alone leaves no room: the cloud takes it without asking the device.
    if (auto route = cloud()) {
      inCloud(*route, run, std::make_exception_ptr(TooLong{}));
      return;
    }
  }
  const std::size_t n = fitting.dropped;
  try {
    runLeavingOut(run, n);
  } catch (const std::exception& error) {
    // Whatever the user allowed has happened: answering again could do it twice.
    if (acted) throw;
    if (overflowed(error)) {
      pictures.set({});
      if (n == count) {
        tooLongToCloud(run);
        return;
      }
      debugLog(std::string("on-device window exceeded, again without the conversation: ") + error.what());
      try {
        runLeavingOut(run, count);
      } catch (const std::exception& again) {
        if (acted || !overflowed(again)) throw;
        tooLongToCloud(run);
      }
      return;
    }
    if (unanswered(error)) {
      auto route = cloud();
      if (!route) throw;
      pictures.set({});
      debugLog(std::string("on-device model gave no answer, trying Private Cloud Compute: ") + error.what());
      inCloud(*route, run, std::current_exception());
      return;
    }
    throw;
  }
}

}  // namespace vimbry
