#include "vimbry/tools/calendar/events_json.h"

#include <cmath>

#include "base/json.h"
#include "base/text.h"
#include "platform/stores/event_kit.h"
#include "vimbry/tools/calendar/events.h"

namespace vimbry::calendar {

namespace {

namespace fm = platform::fm;
namespace eventkit = platform::eventkit;

constexpr std::size_t mostAttendees = 12;
constexpr std::size_t notesCut = 300;

// The main program reads a whole second as a whole number, as the platform's encoder writes it.
base::Json seconds(double time) {
  constexpr double exactIntegers = 9007199254740992.0;  // 2^53
  if (std::trunc(time) == time && std::fabs(time) < exactIntegers) return static_cast<long long>(time);
  return time;
}

std::string withoutMailto(std::string_view address) { return base::text::replace_all(address, "mailto:", ""); }

// The scheme as written, case kept.
bool mailAddress(std::string_view address) { return address.starts_with("mailto:"); }

// Without `ask` the recorded state alone decides: the user is never asked in passing.
bool mayRead(eventkit::EventStore& store, bool ask) {
  if (!ask) {
    return eventkit::EventStore::authorizationStatus(eventkit::EntityType::event) ==
           platform::privacy::Authorization::fullAccess;
  }
  try {
    return store.requestFullAccessToEvents();
  } catch (const std::exception&) {
    return false;
  }
}

base::Json objectOf(const Event& event) {
  base::Json attendees = base::Json::array();
  base::Json emails = base::Json::array();
  bool declined = false;
  bool meSeen = false;
  for (const auto& attendee : event.attendees) {
    if (attendee.isCurrentUser) {
      if (!meSeen) declined = attendee.participantStatus == eventkit::ParticipantStatus::declined;
      meSeen = true;
      continue;
    }
    if (attendees.size() < mostAttendees) {
      attendees.push_back(attendee.name ? *attendee.name : withoutMailto(attendee.url));
    }
    if (emails.size() < mostAttendees && mailAddress(attendee.url)) emails.push_back(withoutMailto(attendee.url));
  }
  return {{"id", event.eventIdentifier},
          {"title", event.title},
          {"allDay", event.isAllDay},
          {"start", seconds(event.startDate)},
          {"end", seconds(event.endDate)},
          {"location", event.location.value_or("")},
          {"url", event.URL.value_or("")},
          {"notes", base::text::grapheme_prefix(event.notes.value_or(""), notesCut)},
          {"free", event.availability == eventkit::Availability::free},
          {"declined", declined},
          {"attendees", std::move(attendees)},
          {"emails", std::move(emails)}};
}

class EventsJSONTool final : public ToolOf<EventsJSON::Arguments> {
 public:
  std::string name() const override { return "eventsJSON"; }
  std::string description() const override { return "The calendar's events between two times, as JSON"; }
  using ToolOf<EventsJSON::Arguments>::call;
  std::string call(const EventsJSON::Arguments& arguments) override { return EventsJSON::call(arguments); }
};

}  // namespace

fm::GenerationSchema EventsJSON::Arguments::schema() {
  return fm::GenerationSchema(fm::Schema::object(
      "Arguments", {fm::Schema::property("from", "", fm::Schema::number()), fm::Schema::property("to", "", fm::Schema::number()),
                    fm::Schema::property("ask", "", fm::Schema::boolean(), true)}));
}

EventsJSON::Arguments EventsJSON::Arguments::from(const fm::GeneratedContent& content) {
  return {content.number("from"), content.number("to"), content.optionalFlag("ask")};
}

std::string EventsJSON::call(const Arguments& arguments) {
  eventkit::EventStore store;
  if (!mayRead(store, arguments.ask.value_or(false))) return "[]";
  base::Json array = base::Json::array();
  for (const Event& event : Events::inOrder(store.events(arguments.start, arguments.end))) {
    array.push_back(objectOf(event));
  }
  return base::dump(array, {.compact = true, .ensure_ascii = false, .escape_slash = true});
}

std::shared_ptr<Tool> makeEventsJSON() { return std::make_shared<EventsJSONTool>(); }

}  // namespace vimbry::calendar
