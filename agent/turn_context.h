#pragma once
// What one chat turn hands the tool handlers it runs: its settings and key, the way to ask the
// user, the language to word things in, the message sent to the model and the state the
// handlers share for the turn. Made once a turn; the handlers are closures over it.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/cards.h"
#include "agent/tool_types.h"
#include "base/guarded.h"
#include "base/json.h"

namespace agent {

// What the handlers and the helper's tool runs note for the rest of the turn.
struct TurnFacts {
  bool fetched = false;               // outside words (pages, mail, files, found messages) are in
  std::vector<Card> cards;            // shown under the answer
  std::vector<std::string> pictures;  // file URLs of pictures a helper tool returned
  std::vector<std::string> found;     // lines found for the answer, shown with it, each once
  std::vector<std::string> picked;    // the user's answers to the turn's questions, "" for none
  base::Json own = base::Json::object();  // keys a handler keeps for itself during the turn
};
// Tool threads of one round read and write it side by side.
using TurnState = base::Guarded<TurnFacts>;

struct TurnContext {
  base::Json config = base::Json::object();  // the settings as the turn loaded them
  std::string api_key;
  std::string vendor;
  bool hebrew = false;    // the user's message is Hebrew: every status and question is too
  OnConfirm confirm;      // empty when nobody can be asked: what needs consent is refused
  bool attended = false;  // someone sits in front of the chat
  bool uses_apps = false;  // the turn may use other applications
  std::string message;     // the message as sent to the model
  std::string typed;       // the user's own message: what they said, without what recall added
  std::vector<std::string> earlier;  // the user's messages of the chat's earlier turns
  std::string chat_id;
  std::shared_ptr<TurnState> state = std::make_shared<TurnState>();
  // Whether the user stopped the turn (Esc, or another chat opened); empty: never stopped.
  std::function<bool()> stopped;
  // Notes the turn's chat as one where file, Mail and Notes tools ran, so that its later turns
  // keep offering them; empty: nothing to note.
  std::function<void()> ran_workflow;
  // The live transcript of the meeting being recorded now; empty: nothing is being recorded.
  std::function<std::optional<std::filesystem::path>()> recording;

  // Outside words are in the turn from now on.
  void note_fetched() const {
    state->with([](TurnFacts& facts) { facts.fetched = true; });
  }

  // The user's own message, or the one sent to the model when the turn has no other.
  const std::string& said() const { return typed.empty() ? message : typed; }

  // The English or the Hebrew wording, by the language of the user's message.
  std::string say(std::string_view english, std::string_view hebrew_text) const {
    return std::string(hebrew ? hebrew_text : english);
  }
  std::string lang() const { return hebrew ? "he" : "en"; }
};
// How the handlers of a turn hold it: each closure keeps it alive while it may still run.
using SharedTurn = std::shared_ptr<const TurnContext>;

// The answer a checkpoint leaves for a turn the program did not live to finish.
inline std::string INTERRUPTED(bool hebrew) {
  return hebrew ? "*הופסק: Orvessa נסגר לפני שסיים. כתוב \"המשך\" כדי להמשיך.*"
                : "*Interrupted: Orvessa quit before this was done. Say \"go on\" to continue.*";
}

// Said under the answer when the chats file could not take the chat, with the reason: what is
// only in the window is gone once the program quits.
inline std::string NOT_KEPT(bool hebrew, const std::string& reason) {
  return hebrew ? "*לא נשמר: לא הצלחתי לשמור את הצ'אט הזה (" + reason + "), והוא ייעלם כש-Orvessa ייסגר.*"
                : "*Not kept: this chat could not be saved (" + reason + "), so it is gone once Orvessa quits.*";
}

}  // namespace agent
