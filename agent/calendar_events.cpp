#include "agent/calendar_events.h"

#include "agent/apple_helper.h"

namespace agent {

std::optional<base::Json> calendar_events(double start, double end, bool ask) {
  ToolRunState state;
  const std::string text =
      _apple_tool("eventsJSON", {{"from", start}, {"to", end}, {"ask", ask}}, "", {}, {}, state);
  // A refusal or a failed run is plain text: the calendar counts as unreadable.
  std::optional<base::Json> events = base::try_parse_json(text);
  if (events && events->is_array()) return events;
  return std::nullopt;
}

std::string event_text(const base::Json& event, const char* key) {
  const auto found = event.find(key);
  return found != event.end() && found->is_string() ? found->get<std::string>() : "";
}

double event_number(const base::Json& event, const char* key) {
  const auto found = event.find(key);
  return found != event.end() && found->is_number() ? found->get<double>() : 0;
}

bool event_flag(const base::Json& event, const char* key) {
  const auto found = event.find(key);
  return found != event.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace agent
