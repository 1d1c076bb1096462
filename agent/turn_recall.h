#pragma once
// What a chat turn finds in the user's memory before it asks the model: the question's kind
// (promises, notifications, open chats, a person, or a plain search) decides where to look,
// and the lines found become one block before the user's message, with a sentence telling the
// model how to use them.
#include <optional>
#include <string>
#include <vector>

#include "agent/tool_types.h"
#include "base/json.h"
#include "core/controller.h"

namespace agent {

struct RecallAsked {
  std::string message;                  // the message as it now stands
  std::string trip;                     // what goes before the time line (an earlier question)
  std::optional<std::string> previous;  // the previous turn's message, when the chat has turns
  std::string vendor;
  base::Json config = base::Json::object();
  bool hebrew = false;
};

struct Recalled {
  std::string block;               // the recalled block; empty when nothing is to be said
  std::vector<std::string> found;  // the lines in it
};

// Looks in the memory for the message, every slow step through the controller's Esc-abandonable
// wait; `partial` gets the status lines. Failures of the on-device gates and of a search count
// as nothing found.
Recalled recall_for(core::TextControl& c, const RecallAsked& asked, const Status& partial);

}  // namespace agent
