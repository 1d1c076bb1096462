#pragma once
// One chat turn: a message the user sent (or a scheduled run's message) taken to an answer
// that is shown, saved and, while the model works, steered by what the user types meanwhile.
// It runs as a job of the controller's worker, every blocking step through the Esc-abandonable
// wait, and reports to a chat interface: the back end's chat window, or the one a scheduled run
// brings.
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "core/backend_types.h"
#include "core/chat_ui.h"
#include "core/controller.h"

namespace agent {

// The turn of a message from the chat window, reported to the back end's chat window.
void chat_reply(core::TextControl& c, const core::ChatMessage& message);
// The turn reported to `ui`. A message that frames words of the user's own (a scheduled run's)
// passes them as `own_words`: what to look for in the memory is decided from them alone, never
// from the framing around them.
void chat_turn(core::TextControl& c, const core::ChatMessage& message, const std::shared_ptr<core::ChatUi>& ui,
               const std::optional<std::string>& own_words = std::nullopt);

// A failed model step as the user hears of it: the error for the trace ("filtered",
// "cancelled" or the failure's description) and the answer to show, none when nothing fits.
struct ModelFailure {
  std::string error;
  std::optional<std::string> answer;
};
ModelFailure model_failure(const std::exception_ptr& failure, const std::string& vendor, bool hebrew);

}  // namespace agent
