#include "vimbry/shortcuts.h"

#include "base/json.h"
#include "base/regex.h"
#include "base/text.h"
#include "vimbry/conversation.h"
#include "vimbry/debug_log.h"
#include "vimbry/output.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools/places/travel_modes.h"

namespace vimbry {

namespace fm = platform::fm;

namespace {

ShortcutQuestions& questions() {
  static ShortcutQuestions q;
  return q;
}

// A shortcut's answer has the form of a model's reply in the same mode.
void answerWith(const std::string& text) {
  if (process().commandLine.has("--stream")) {
    writeLine(text);
  } else {
    writeOut(text + "\n");
  }
}

std::string called(std::string_view toolName, base::Json arguments) {
  std::shared_ptr<Tool> tool = toolNamed(toolName);
  if (!tool) throw std::runtime_error("No tool named " + std::string(toolName) + ".");
  return tool->call(fm::GeneratedContent(std::move(arguments)));
}

std::string modeWords(const std::string& mode) {
  if (mode == "driving") return say("by car, with traffic now", "ברכב, לפי התנועה עכשיו");
  if (mode == "transit") return say("by public transport", "בתחבורה ציבורית");
  return say("on foot", "ברגל");
}

// The mode of the choice the user picked in a streamed chat; nothing for any other answer.
std::optional<std::string> askedMode() {
  base::Json question = {{"confirm",
                          {{"title", say("How are you going?", "איך תגיע?")},
                           {"details", ""},
                           {"choices", places::travelChoiceLabels()}}}};
  std::optional<std::string> line = exchange(question);
  if (!line) return std::nullopt;
  return places::travelChoiceMode(*line);
}

enum class Outcome { none, answered, noted };

Outcome trip(const RoundWords& round, std::string& promptText) {
  const ShortcutQuestions& q = questions();
  if (!q.savedTrip) return Outcome::none;
  std::optional<Trip> asked = q.savedTrip(round.typedWords, round.chat.earlierMessages());
  if (!asked) return Outcome::none;
  userMessage.set(round.chat.message);
  debugLog("shortcut: a trip to " + asked->place + ", " + asked->mode.value_or("mode not said"));
  const bool work = asked->place == "work";

  std::optional<std::string> address;
  for (const auto& row : savedPlaces) {
    if (row.name == asked->place && q.savedAddress) address = q.savedAddress(row.address);
  }
  if (!address) {
    answerWith(work ? say("What's your work address?", "מה כתובת העבודה שלך?")
                    : say("What's your home address?", "מה כתובת הבית שלך?"));
    return Outcome::answered;
  }
  std::optional<std::string> mode = asked->mode;
  if (!mode && q.knownMode) mode = q.knownMode(asked->place);
  if (!mode) {
    if (!process().commandLine.has("--stream")) {
      answerWith(say("How are you going: by car, public transport or on foot?",
                     "איך תגיע: ברכב, בתחבורה ציבורית או ברגל?"));
      return Outcome::answered;
    }
    mode = askedMode();
    if (!mode) return Outcome::answered;  // nothing written: the user picked no choice
  }

  std::string route = called("getDirections", {{"to", asked->place}, {"mode", *mode}});
  debugLog("shortcut's Directions -> " + route);
  static const base::Regex figures(R"re((\d+) (?:min|דקות), ([\d.]+) (?:km|ק"מ))re");
  if (auto m = figures.search(route)) {
    answerWith(inHebrew ? (work ? "לעבודה" : "הביתה") + std::string(" ") + modeWords(*mode) + ": " +
                              m->group(1) + " דקות (" + m->group(2) + " ק\"מ)"
                        : (work ? "Work" : "Home") + std::string(" ") + modeWords(*mode) + ": " +
                              m->group(1) + " min (" + m->group(2) + " km)");
    return Outcome::answered;
  }
  promptText += inHebrew ? "\n\n(המסלול " + std::string(work ? "לעבודה" : "הביתה") +
                               ", חושב עכשיו; ענה לפיו:\n" + route + ")"
                         : "\n\n(The route " + std::string(work ? "to work" : "home") +
                               ", worked out just now; answer from it:\n" + route + ")";
  return Outcome::noted;
}

Outcome nextMeeting(const RoundWords& round) {
  const ShortcutQuestions& q = questions();
  if (!q.meetingAsked) return Outcome::none;
  std::optional<int> asked = q.meetingAsked(round.typedWords, round.chat.earlierMessages());
  if (!asked) return Outcome::none;
  const std::size_t n = static_cast<std::size_t>(*asked);
  if (q.setNextShown) q.setNextShown(*asked + 3);
  std::string listing = called("getEvents", {{"when", "next"}});
  std::vector<std::string> kept;
  for (const auto& line : base::text::split(listing, "\n")) {
    if (!line.starts_with("(")) kept.push_back(line);
  }
  debugLog("shortcut: meeting " + std::to_string(n) + " ahead, Events -> " + quotedList(kept));

  const std::string nextLabel = say("Next: ", "הבאה: ");
  std::size_t head = 0;
  while (head < kept.size() && !kept[head].starts_with(nextLabel)) ++head;
  cards.with([&](std::vector<Card>& shown) {
    std::size_t at = head + n - 1;
    std::vector<Card> one;
    if (at < shown.size()) one.push_back(shown[at]);
    shown = std::move(one);
  });
  static const base::Regex english("^(Next|Later): ");
  static const base::Regex hebrewLabel("^(הבאה|אחר כך): ");
  const base::Regex& label = inHebrew ? hebrewLabel : english;
  std::vector<std::string> listed;
  for (std::size_t i = head; i < kept.size(); ++i) listed.push_back(label.sub(kept[i], "", 1));

  if (listed.size() < n) {
    if (!kept.empty() && kept.front().starts_with("Orvessa")) {
      answerWith(kept.front());
    } else if (n == 1) {
      answerWith(say("No meetings in the next two weeks.", "אין פגישות בשבועיים הקרובים."));
    } else {
      answerWith(say("No more meetings after it in the next two weeks.",
                     "אין עוד פגישות אחריה בשבועיים הקרובים."));
    }
    return Outcome::answered;
  }
  answerWith((n == 1 ? say("Your next meeting: ", "הפגישה הבאה שלך: ") : say("After it: ", "אחריה: ")) +
             listed[n - 1]);
  return Outcome::answered;
}

void day(const RoundWords& round, std::string& promptText) {
  const ShortcutQuestions& q = questions();
  if (!q.dayAsked) return;
  std::optional<std::string> when = q.dayAsked(round.typedWords, round.chat.previousMessage());
  if (!when) return;
  std::string listing = called("getEvents", {{"when", *when}});
  debugLog("shortcut: the calendar for " + *when + ", Events -> " + listing);
  promptText += say("\n\n(The user's calendar for that, read just now; answer from it, keeping every "
                    "meeting's location and clickable join link; if neither is given, say so:\n",
                    "\n\n(היומן של המשתמש לזה, נקרא עכשיו; ענה לפיו וכלול לכל פגישה את המיקום וקישור "
                    "ההצטרפות הלחיץ; אם שניהם חסרים, ציין זאת:\n") +
                listing + ")";
}

Outcome price(const RoundWords& round, std::string& promptText) {
  const ShortcutQuestions& q = questions();
  std::shared_ptr<Tool> quote;
  for (const auto& tool : round.offered) {
    if (tool->name() == "getQuote") quote = tool;
  }
  if (!quote || !q.quoteAsked) return Outcome::none;
  std::optional<std::string> symbol = q.quoteAsked(round.typedWords);
  if (!symbol) return Outcome::none;
  if (q.setQuoteSaid) q.setQuoteSaid("");
  std::string priceText = quote->call(fm::GeneratedContent(base::Json{{"symbol", *symbol}}));
  debugLog("shortcut: the price of " + *symbol + ", Quote -> " + priceText);
  std::string said = q.quoteSaid ? q.quoteSaid() : "";
  if (!said.empty() && base::text::split_ws(round.typedWords).size() <= 10) {
    answerWith(said);
    return Outcome::answered;
  }
  promptText += say("\n\n(The price, looked up just now; answer from it in a sentence, its numbers in "
                    "digits as given, never as JSON:\n",
                    "\n\n(המחיר, נבדק עכשיו; ענה לפיו במשפט, המספרים בספרות כפי שהם, לעולם לא "
                    "כ-JSON:\n") +
                priceText + ")";
  return Outcome::noted;
}

}  // namespace

void setShortcutQuestions(ShortcutQuestions q) { questions() = std::move(q); }

bool shortcutAnswered(const RoundWords& round, std::string& promptText) {
  if (trip(round, promptText) == Outcome::answered) return true;
  if (nextMeeting(round) == Outcome::answered) return true;
  day(round, promptText);
  return price(round, promptText) == Outcome::answered;
}

}  // namespace vimbry
