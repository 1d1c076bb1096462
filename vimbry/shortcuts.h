#pragma once
// Checks on the user's words before the model is asked: a trip to a saved place, the next
// meetings, a day's calendar and a price. They call the directions, calendar and quote tools
// themselves and either answer the message or add what they fetched to the prompt.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vimbry/chat_request.h"
#include "vimbry/tools.h"

namespace vimbry {

struct Trip {
  std::string place;                // a saved place's name: "work" or "home"
  std::optional<std::string> mode;  // driving, walking or transit
};

// What the checks ask of the calendar and place tools, given once at start by the program that
// has those tools. A question left unset is never asked: its check does not fire.
struct ShortcutQuestions {
  // The trip the typed words ask about, given the earlier user messages, newest first.
  std::function<std::optional<Trip>(std::string_view typedWords,
                                    const std::vector<std::string>& earlier)> savedTrip;
  // The address the pattern captures in the remembered facts.
  std::function<std::optional<std::string>(std::string_view addressPattern)> savedAddress;
  // The travel mode a remembered fact gives for the place.
  std::function<std::optional<std::string>(std::string_view place)> knownMode;
  // How many meetings ahead the question asks (1 for the next).
  std::function<std::optional<int>(std::string_view typedWords,
                                   const std::vector<std::string>& earlier)> meetingAsked;
  // The calendar's day word (its case name: today, tomorrow, thisWeek...).
  std::function<std::optional<std::string>(std::string_view typedWords,
                                           std::string_view previousMessage)> dayAsked;
  // The symbol whose price the typed words ask for.
  std::function<std::optional<std::string>(std::string_view typedWords)> quoteAsked;
  // How many upcoming events the calendar tool lists for "next".
  std::function<void(int)> setNextShown;
  // The price sentence the quote tool leaves after a call that found a price.
  std::function<void(std::string)> setQuoteSaid;
  std::function<std::string()> quoteSaid;
};

void setShortcutQuestions(ShortcutQuestions questions);

struct RoundWords {
  const Chat& chat;
  const std::string& typedWords;
  const Tools& offered;
};

// Runs the four checks in order. True when one of them has answered the message (or ended the
// round after an unmatched choice); otherwise the notes they made are appended to promptText.
// A tool's failure is thrown.
bool shortcutAnswered(const RoundWords& round, std::string& promptText);

}  // namespace vimbry
