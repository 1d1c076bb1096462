#include "vimbry/message_reset.h"

#include <vector>

#include "vimbry/cloud.h"
#include "vimbry/state.h"

namespace vimbry {

namespace {
std::vector<std::function<void()>>& resets() {
  static std::vector<std::function<void()>> registered;
  return registered;
}
}  // namespace

void onEachMessage(std::function<void()> reset) { resets().push_back(std::move(reset)); }

void resetMessage() {
  pictures.set({});
  cards.set({});
  acted = false;
  fetched = false;
  forgetCloud();
  for (const auto& reset : resets()) reset();
}

}  // namespace vimbry
