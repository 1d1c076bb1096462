#include "vimbry/tools/places/weather.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "base/decimal.h"
#include "base/regex.h"
#include "base/text.h"
#include "platform/stores/calendar.h"
#include "platform/stores/date_formatter.h"
#include "vimbry/cards.h"
#include "vimbry/conversation.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools/endpoints.h"
#include "vimbry/tools/places/whereabouts.h"
#include "vimbry/web.h"

namespace vimbry::places {

namespace {

namespace fm = platform::fm;

struct CityArguments {
  std::optional<std::string> city;
  static fm::GenerationSchema schema() {
    return fm::GenerationSchema(fm::Schema::object(
        "Arguments", {fm::Schema::property("city", "The city's name alone, like Paris; none for where the user is",
                                           fm::Schema::string(), true)}));
  }
  static CityArguments from(const fm::GeneratedContent& content) { return {content.optionalText("city")}; }
};

struct Sky {
  int from;
  int to;
  std::string_view english;
  std::string_view hebrew;
};

constexpr Sky skies[] = {
    {0, 0, "clear", "בהיר"},          {1, 2, "partly cloudy", "מעונן חלקית"}, {3, 3, "overcast", "מעונן"},
    {45, 45, "fog", "ערפל"},          {48, 48, "fog", "ערפל"},               {51, 57, "drizzle", "טפטוף"},
    {61, 67, "rain", "גשם"},
    {80, 82, "rain", "גשם"},          {71, 77, "snow", "שלג"},               {85, 86, "snow", "שלג"},
    {95, 99, "thunderstorm", "סופת רעמים"},
};

std::optional<long long> wholeNumber(const base::Json& value) {
  if (value.is_number_integer()) return value.get<long long>();
  if (value.is_number_float()) {
    double number = value.get<double>();
    if (std::isfinite(number) && std::trunc(number) == number) return static_cast<long long>(number);
  }
  return std::nullopt;
}

const base::Json& member(const base::Json& object, std::string_view key) {
  static const base::Json none;
  if (!object.is_object()) return none;
  auto found = object.find(key);
  return found == object.end() ? none : *found;
}

const base::Json& element(const base::Json& list, std::size_t i) {
  static const base::Json none;
  return list.is_array() && i < list.size() ? list[i] : none;
}

// A number as the service wrote it ("21.3", "20"); "?" when it is missing.
std::string sent(const base::Json& value) {
  if (value.is_null()) return "?";
  if (value.is_string()) return value.get<std::string>();
  return base::dump(value);
}

const base::Json& objectOrEmpty(const base::Json& value) {
  static const base::Json empty = base::Json::object();
  return value.is_object() ? value : empty;
}

std::string windText(const base::Json& speed) {
  return say("wind", "רוח") + " " + sent(speed) + " " + say("km/h", "קמ\"ש");
}

std::string rainText(const base::Json& chance) { return sent(chance) + "% " + say("chance of rain", "סיכוי לגשם"); }

// The day "yyyy-MM-dd" written with the weekday and month in the message's language; the text
// as sent when it is no such day.
std::string dayTitle(const std::string& day) {
  static const base::Regex date(R"re(^([0-9]{4})-([0-9]{2})-([0-9]{2})$)re");
  auto parts = date.search(day);
  if (!parts) return day;
  const platform::Calendar calendar = platform::Calendar::current();
  std::optional<double> time = calendar.date(std::stoi(parts->group(1)), std::stoi(parts->group(2)),
                                             std::stoi(parts->group(3)), 0, 0);
  if (!time) return day;
  return platform::format_template(*time, "EEEEdMMM", inHebrew ? "he" : "en", calendar);
}

struct Position {
  double lat;
  double lon;
  std::string label;
};

// What the city search decided: the city's position and label, or the tool's answer (`ends`),
// or neither when the user's own words do not name the city, so where the user is answers.
struct CityFound {
  std::optional<Position> position{};
  std::optional<std::string> ends{};
};

std::vector<std::string> candidates(const std::string& city) {
  std::vector<std::string> names{city};
  std::vector<std::string> parts = base::text::split(city, ",");
  for (std::size_t i = 1; i < parts.size(); ++i) names.push_back(base::text::strip(parts[i]));
  return names;
}

// The first candidate the search knows decides.
CityFound citySearched(const std::string& city, const std::string& words) {
  for (const std::string& name : candidates(city)) {
    if (name.empty()) continue;
    auto answer = json(get(tools::endpoint(tools::Endpoint::openMeteoSearch) + "/v1/search",
                           {{"name", name}, {"count", "1"}, {"language", inHebrew ? "he" : "en"}}));
    if (!answer) continue;
    const base::Json& first = element(member(*answer, "results"), 0);
    if (!first.is_object()) continue;
    const base::Json& lat = member(first, "latitude");
    const base::Json& lon = member(first, "longitude");
    if (!lat.is_number() || !lon.is_number()) return {.ends = "No such city."};
    const std::string found = text(first, "name");
    if (!holds(words, city) && !(!found.empty() && holds(words, found))) return {};
    return {.position = Position{lat.get<double>(), lon.get<double>(), found + ", " + text(first, "country")}};
  }
  return {.ends = "No such city."};
}

class Weather final : public ToolOf<CityArguments> {
 public:
  std::string name() const override { return "getWeather"; }
  std::string description() const override {
    return "The weather now and the next 3 days' forecast, in a city or where the user is";
  }
  using ToolOf<CityArguments>::call;
  std::string call(const CityArguments& arguments) override {
    doing("Checking the weather…", "בודק את מזג האוויר…");
    return told([&]() -> std::string {
      static const base::Regex hereWords(R"re(\bhere\b|outside|my location|כאן|פה|אצלי|בחוץ)re", base::re::IGNORECASE);
      const std::string words = typed(userMessage.get());
      const std::string city = arguments.city.value_or("");
      const bool named = !base::text::strip(city).empty();
      std::optional<Position> position;
      if (named && !hereWords.contains(words)) {
        CityFound found = citySearched(city, words);
        if (found.ends) return *found.ends;
        position = found.position;
      }
      if (!position) {
        std::optional<Whereabouts> here = whereabouts();
        if (!here) return "Where the user is is unknown.";
        std::string label = here->place;
        if (named) label += say(" (where the user is now, not " + city + ")", " (המיקום של המשתמש עכשיו, לא " + city + ")");
        position = Position{here->lat, here->lon, label};
      }
      return forecast(*position);
    });
  }

 private:
  static std::string forecast(const Position& at) {
    static const base::Regex ending(R"re( \((where the user is now|המיקום של המשתמש עכשיו).*\)$)re");
    const base::Json answer =
        json(get(tools::endpoint(tools::Endpoint::openMeteoForecast) + "/v1/forecast",
                 {{"latitude", base::shortest_decimal(at.lat)},
                  {"longitude", base::shortest_decimal(at.lon)},
                  {"timezone", "auto"},
                  {"forecast_days", "3"},
                  {"current", "temperature_2m,weather_code,wind_speed_10m"},
                  {"daily", "weather_code,temperature_2m_max,temperature_2m_min,precipitation_probability_max"}}))
            .value_or(base::Json());
    const base::Json& whole = objectOrEmpty(answer);
    const base::Json& now = objectOrEmpty(member(whole, "current"));
    const base::Json& daily = objectOrEmpty(member(whole, "daily"));

    std::vector<std::string> lines{at.label + " " + say("now", "עכשיו") + ": " + sent(member(now, "temperature_2m")) +
                                   "°C, " + sky(member(now, "weather_code")) + ", " +
                                   windText(member(now, "wind_speed_10m"))};
    card({.title = ending.sub(at.label, ""),
          .subtitle = sky(member(now, "weather_code")) + ", " + windText(member(now, "wind_speed_10m")),
          .highlight = sent(member(now, "temperature_2m")) + "°C",
          .link = "",
          .buttons = {}});

    const base::Json& days = member(daily, "time");
    const bool listOfDays =
        days.is_array() && std::all_of(days.begin(), days.end(), [](const base::Json& d) { return d.is_string(); });
    for (std::size_t i = 0; listOfDays && i < days.size(); ++i) {
      const std::string day = days[i].get<std::string>();
      const std::string span = sent(element(member(daily, "temperature_2m_min"), i)) + "–" +
                               sent(element(member(daily, "temperature_2m_max"), i)) + "°C";
      const std::string daySky = sky(element(member(daily, "weather_code"), i));
      const std::string rain = rainText(element(member(daily, "precipitation_probability_max"), i));
      lines.push_back(day + ": " + span + ", " + daySky + ", " + rain);
      card({.title = dayTitle(day), .subtitle = daySky + ", " + rain, .highlight = span, .link = "", .buttons = {}});
    }
    return base::text::join(lines, "\n") + shownAsCards();
  }
};

}  // namespace

std::string sky(const base::Json& code) {
  if (std::optional<long long> number = wholeNumber(code)) {
    for (const Sky& s : skies) {
      if (*number >= s.from && *number <= s.to) return say(s.english, s.hebrew);
    }
  }
  return say("unknown", "לא ידוע");
}

std::shared_ptr<Tool> makeWeather() { return std::make_shared<Weather>(); }

}  // namespace vimbry::places
