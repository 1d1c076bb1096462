#pragma once
// What a chat turn reports to: the reply so far, the final answer with the lines it used, and
// the questions it must ask the user. The chat window implements it through the back end; a
// scheduled run brings an unattended one of its own.
#include <memory>
#include <optional>
#include <string>

#include "core/backend_types.h"

namespace core {

class ChatUi {
 public:
  virtual ~ChatUi() = default;

  // Shows the text in place of the previous partial. Called from the turn's threads, tool
  // threads among them; must not block.
  virtual void chat_partial(const std::string& text) = 0;
  // The final answer (none when none came back) and the recalled lines given to the model;
  // once a turn, from the turn's own thread.
  virtual void chat_reply(const std::optional<std::string>& answer, const Texts& used) = 0;
  // Whether chat_confirm can reach anyone at all.
  virtual bool can_confirm() const = 0;
  // Blocks until the user answers: true, false, "always" or the chosen choice's text. False
  // when nobody answers.
  virtual ConfirmAnswer chat_confirm(const ConfirmRequest& request) = 0;
  // A run without a user may use applications.
  virtual bool apps() const { return false; }
  // A scheduled run's interface: nobody sits in front of it, whatever it answers.
  virtual bool unattended() const { return false; }
};

// The chat window of the back end as a ChatUi. An answer that is none reaches the back end's
// chat_reply as an empty text, which the window shows as its own "no answer" text.
std::shared_ptr<ChatUi> backend_chat_ui();

}  // namespace core
