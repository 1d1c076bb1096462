#include "vimbry/cards.h"

#include <algorithm>

namespace vimbry {

namespace {
constexpr std::size_t maxCards = 25;
}

void card(Card card) {
  if (card.title.empty()) return;
  if (process().commandLine.has("--tool")) return;
  cards.with([&](std::vector<Card>& kept) {
    if (kept.size() >= maxCards) return;
    if (std::find(kept.begin(), kept.end(), card) != kept.end()) return;
    kept.push_back(std::move(card));
  });
}

std::string shownAsCards() {
  if (cards.get().empty()) return "";
  return inHebrew ? "\n(מוצג למשתמש ככרטיסים מתחת לתשובה שלך: ענה במשפט או שניים, בלי לפרט אותם שוב.)"
                  : "\n(Shown to the user as cards under your reply: answer in a sentence or two, "
                    "without listing them again.)";
}

base::Json toJson(const Card& card) {
  return {{"title", card.title},
          {"subtitle", card.subtitle},
          {"highlight", card.highlight},
          {"link", card.link},
          {"buttons", card.buttons}};
}

}  // namespace vimbry
