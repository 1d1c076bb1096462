#pragma once
// The last touches a chat turn gives the model's answer before it is shown and saved: a bare
// JSON answer said in words, the on-device model's cards taken off its text, an English
// on-device answer to a Hebrew message translated, then the turn's cards and the pictures its
// tools found added at the end.
#include <string>
#include <vector>

#include "agent/cards.h"
#include "base/json.h"
#include "base/regex.h"
#include "core/controller.h"

namespace agent {

struct AnswerShaping {
  base::Json config = base::Json::object();  // the turn's settings and key, for the extra model calls
  std::string api_key;
  bool apple = false;   // the on-device model answered
  bool hebrew = false;  // the user's message is Hebrew
  std::vector<Card> cards;            // from showCards during the turn
  std::vector<std::string> pictures;  // file URLs of the pictures the helper's tools found
};

// The answer as shown; every model call through the controller's Esc-abandonable wait.
std::string shaped_answer(core::TextControl& c, std::string answer, const AnswerShaping& shaping);

// A Markdown picture link with the blanks before it.
const base::Regex& _IMAGES();

}  // namespace agent
