#include "vimbry/shortcut_questions.h"

#include "vimbry/message_reset.h"
#include "vimbry/tools.h"
#include "vimbry/tools/calendar/calendar_questions.h"
#include "vimbry/tools/calendar/day_words.h"
#include "vimbry/tools/places/quote_words.h"
#include "vimbry/tools/places/saved_places.h"

namespace vimbry {

namespace {

bool hasTool(std::string_view name) { return toolNamed(name) != nullptr; }

}  // namespace

ShortcutQuestions programQuestions() {
  ShortcutQuestions q;
  q.savedTrip = [](std::string_view typed, const std::vector<std::string>& earlier) -> std::optional<Trip> {
    if (!hasTool("getDirections")) return std::nullopt;
    auto trip = places::savedTrip(typed, earlier);
    if (!trip) return std::nullopt;
    return Trip{trip->place, trip->mode};
  };
  q.savedAddress = places::savedAddress;
  q.knownMode = [](std::string_view place) { return places::knownMode(place); };
  q.meetingAsked = [](std::string_view typed, const std::vector<std::string>& earlier) -> std::optional<int> {
    if (!hasTool("getEvents")) return std::nullopt;
    return calendar::meetingAsked(typed, earlier);
  };
  q.dayAsked = [](std::string_view typed, std::string_view previous) -> std::optional<std::string> {
    if (!hasTool("getEvents")) return std::nullopt;
    auto when = calendar::dayAsked(typed, previous);
    if (!when) return std::nullopt;
    return std::string(calendar::name(*when));
  };
  q.quoteAsked = places::quoteAsked;
  q.setNextShown = [](int n) { calendar::nextShown = n; };
  q.setQuoteSaid = [](std::string said) { places::quoteSaid.set(std::move(said)); };
  q.quoteSaid = [] { return places::quoteSaid.get(); };
  return q;
}

void useProgramQuestions() {
  setShortcutQuestions(programQuestions());
  onEachMessage([] { calendar::nextShown = calendar::usualNextShown; });
}

}  // namespace vimbry
