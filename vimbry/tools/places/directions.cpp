#include "vimbry/tools/places/directions.h"

#include <cmath>

#include <fmt/format.h>

#include "base/regex.h"
#include "base/text.h"
#include "platform/stores/map_kit.h"
#include "vimbry/conversation.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools/places/saved_places.h"
#include "vimbry/tools/places/travel_modes.h"
#include "vimbry/tools/places/whereabouts.h"

namespace vimbry::places {

namespace {

namespace fm = platform::fm;
namespace mapkit = platform::mapkit;

constexpr double searchRegionMetres = 100'000;

mapkit::TransportType transportFor(const std::optional<std::string>& mode) {
  if (mode == "walking") return mapkit::TransportType::walking;
  if (mode == "transit") return mapkit::TransportType::transit;
  return mapkit::TransportType::automobile;
}

// The saved place the message or the destination names: each place is tried on the user's own
// words first, then on `to`, work before home.
const SavedPlace* placeAsked(std::string_view to) {
  const std::string words = typed(userMessage.get());
  for (const SavedPlace& place : savedPlaces) {
    if (placeNamed(place, words) || placeNamed(place, to)) return &place;
  }
  return nullptr;
}

std::string noModeText() {
  std::vector<std::string> labels = travelChoiceLabels();
  return say("How the user goes is unknown. Ask them with askUser (" + base::text::join(labels, " | ") +
                 "), remember their answer with rememberAboutUser (\"Goes to work by bus\"), then call this again "
                 "with it.",
             "לא ידוע איך המשתמש מגיע. שאל אותו עם askUser (" + base::text::join(labels, " | ") +
                 "), זכור את התשובה עם rememberAboutUser, ואז קרא לכלי שוב איתה.");
}

// The words of a place: its pieces between spaces, hyphens, commas and slashes.
std::vector<std::string> wordsOf(std::string_view to) {
  static const base::Regex separators("[ \\-,/]");
  std::vector<std::string> words;
  for (auto& piece : separators.split(to)) {
    if (!piece.empty()) words.push_back(std::move(piece));
  }
  return words;
}

// The place itself, its first two words, its first word, then the user's whole message: the
// first search that finds anything gives the destination.
std::optional<mapkit::MapItem> destination(std::string_view to, const std::optional<Whereabouts>& here) {
  const std::vector<std::string> words = wordsOf(to);
  std::vector<std::string> queries{std::string(to)};
  queries.push_back(words.size() >= 2 ? words[0] + " " + words[1] : words.empty() ? "" : words[0]);
  queries.push_back(words.empty() ? "" : words[0]);
  queries.push_back(typed(userMessage.get()));
  for (const std::string& query : queries) {
    if (query.empty()) continue;
    mapkit::LocalSearchRequest request{.naturalLanguageQuery = query};
    if (here && !here->rough) {
      request.region = mapkit::MKCoordinateRegionMakeWithDistance({here->lat, here->lon}, searchRegionMetres,
                                                                  searchRegionMetres);
    }
    try {
      auto items = mapkit::local_search(request);
      if (!items.empty()) return items.front();
    } catch (const std::exception&) {
      // a failed search finds nothing; the next query is tried
    }
  }
  return std::nullopt;
}

std::string travelTime(const std::string& name, const mapkit::ETA& eta) {
  // Cut toward zero; the kilometres keep a point whatever the user's locale.
  const std::string minutes = fmt::format("{:.0f}", std::trunc(eta.expectedTravelTime / 60));
  const std::string km = fmt::format("{:.1f}", eta.distance / 1000);
  return say(name + ": " + minutes + " min, " + km + " km from here",
             name + ": " + minutes + " דקות, " + km + " ק\"מ מכאן");
}

// Maps is opened on the main thread; the simulated Mac has no main thread of its own in the
// helper, so the step runs where the tool runs.
bool openedInMaps(const mapkit::MapItem& item, mapkit::TransportType mode) { return mapkit::open_in_maps(item, mode); }

}  // namespace

fm::GenerationSchema Directions::Arguments::schema() {
  std::vector<std::string> modes(directionsModes.begin(), directionsModes.end());
  return fm::GenerationSchema(fm::Schema::object(
      "Arguments",
      {fm::Schema::property("to", "The place or address to get to", fm::Schema::string()),
       fm::Schema::property("mode", "How the user goes: only as they said, or as you know they go; none if neither",
                            fm::Schema::choice("Mode", modes), true),
       fm::Schema::property("showMap", "True if the user wants the route shown in Maps", fm::Schema::boolean(),
                            true)}));
}

Directions::Arguments Directions::Arguments::from(const fm::GeneratedContent& content) {
  return {content.text("to"), content.optionalText("mode"), content.optionalFlag("showMap")};
}

std::string Directions::call(const Arguments& arguments) {
  const SavedPlace* place = placeAsked(arguments.to);
  Arguments settled = arguments;
  if (!settled.mode) {
    settled.mode = place ? knownMode(place->name) : knownMode(std::nullopt);
    if (!settled.mode) return noModeText();
  }
  doing("Working out the route…", "מחשב את המסלול…");
  if (!place) return route(settled, arguments.to);
  if (auto address = savedAddress(place->address)) return route(settled, *address);
  if (place->name == "work") {
    return say("The user's work address is not saved. Ask for it, and remember their answer.",
               "כתובת העבודה של המשתמש לא שמורה. בקש אותה, וזכור את התשובה.");
  }
  // The message mentions home, but the place asked for is another.
  if (!arguments.to.empty() && !placeNamed(*place, arguments.to)) return route(settled, arguments.to);
  return say("The user's home address is not saved. Ask for it, and remember their answer.",
             "כתובת הבית של המשתמש לא שמורה. בקש אותה, וזכור את התשובה.");
}

std::string Directions::route(const Arguments& arguments, std::string_view to) {
  std::optional<Whereabouts> here;
  try {
    here = whereabouts();
  } catch (const std::exception&) {
    // no position: no search region, and the route starts where MapKit places the user
  }
  std::optional<mapkit::MapItem> item = destination(to, here);
  if (!item) return say("No place called " + std::string(to) + " found.", "לא נמצא מקום בשם " + std::string(to) + ".");

  const mapkit::TransportType mode = transportFor(arguments.mode);
  std::optional<mapkit::Coordinate> source;
  if (here) source = mapkit::Coordinate{here->lat, here->lon};
  const std::string name = item->name.empty() ? std::string(to) : item->name;
  std::string said;
  try {
    said = travelTime(name, mapkit::calculate_eta(source, *item, mode));
  } catch (const std::exception&) {
    said = say(name + ": the travel time is unknown, Maps gave none. Do not guess one",
               name + ": זמן הנסיעה לא ידוע, המפות לא החזירו אותו. אל תנחש");
  }
  // A failed open says so, in the closing form the main program strips.
  if (arguments.showMap.value_or(false) && openedInMaps(*item, mode)) {
    return said + say(". The route is open in Maps.", ". המסלול פתוח במפות.");
  }
  return said + say(". Maps was not opened.", ". המפות לא נפתחו.");
}

namespace {

class DirectionsTool final : public ToolOf<Directions::Arguments> {
 public:
  std::string name() const override { return "getDirections"; }
  std::string description() const override {
    return "How long it takes to get to a place now, with live traffic, and Apple Maps' directions to it. From where "
           "the user is, found by this tool itself: never ask the user where they are";
  }
  using ToolOf<Directions::Arguments>::call;
  std::string call(const Directions::Arguments& arguments) override { return Directions::call(arguments); }
};

}  // namespace

std::shared_ptr<Tool> makeDirections() { return std::make_shared<DirectionsTool>(); }

}  // namespace vimbry::places
