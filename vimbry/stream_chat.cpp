#include "vimbry/stream_chat.h"

#include <exception>

#include "vimbry/cards.h"
#include "vimbry/chat_round.h"
#include "vimbry/input.h"
#include "vimbry/message_reset.h"
#include "vimbry/output.h"
#include "vimbry/state.h"

namespace vimbry {

void streamChat() {
  while (auto line = readLine()) {
    resetMessage();
    try {
      answer(*line);
    } catch (const std::exception& e) {
      writeLine({{"error", e.what()}});
    }
    std::vector<Card> made = cards.get();
    if (!made.empty()) {
      base::Json list = base::Json::array();
      for (const auto& c : made) list.push_back(toJson(c));
      writeLine({{"cards", std::move(list)}});
    }
    writeLine({{"end", true}});
  }
}

}  // namespace vimbry
