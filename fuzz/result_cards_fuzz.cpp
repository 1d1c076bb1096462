// A model's answer as it arrives, read for its cards the way the chat window, the saved chats
// and the task pages read it: the cards block taken out and its cards read, the answer with
// its cards as text, and the test for a raw JSON answer with its flattening into lines.
// (Answers of the on-device model also go through apple_cards, which fetches the cards'
// pictures, so it is left to the tests with their own server.)
#include <cstddef>
#include <cstdint>
#include <string>

#include "agent/cards.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  auto [words, cards] = agent::cards_in(answer);
  for (const auto& card : cards) (void)card.json();
  (void)agent::cards_block(cards);
  (void)agent::cards_text(answer);
  if (agent::raw_json(answer)) (void)agent::json_lines(answer);
  return 0;
}
