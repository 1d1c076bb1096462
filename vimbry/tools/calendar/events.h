#pragma once
// The tool getEvents, and the ways of reading an event that the calendar and reminder tools
// share: the span of a day word, a search by words, the user's own answer to an invitation,
// where a meeting happens and the order events are listed in. The shared readers are in
// events.cpp; getEvents itself, whose line labels, cards and permission text the helper core's
// meeting and day shortcuts read, is in get_events.cpp.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/model/foundation_models.h"
#include "platform/stores/event_kit.h"
#include "vimbry/tools.h"
#include "vimbry/tools/calendar/day_words.h"

namespace vimbry::calendar {

using platform::eventkit::Event;

struct Events {
  struct Arguments {
    When when = When::next;
    std::optional<std::string> search;

    static platform::fm::GenerationSchema schema();
    static Arguments from(const platform::fm::GeneratedContent& content);
  };

  // The start of a day word's span and how many calendar days it runs; the span ends that
  // many days after the start in the user's current calendar.
  struct Span {
    double start = 0;
    int days = 0;
  };
  static Span range(When when);

  // The events, in their order, one of whose texts (the title, the attendees' names) holds a
  // word of the search once lower-cased. The caller lower-cases the search; words are split
  // at spaces, so an empty search matches nothing.
  static std::vector<Event> matching(const std::vector<Event>& events, std::string_view search);
  // The user's answer to an invitation ("accepted", "declined", "maybe", "not answered"), or
  // "" when the event is the user's own or does not invite them.
  static std::string reply(const Event& event);
  // Where the meeting happens and its join link, on one line; never empty.
  static std::string place(const Event& event);
  // By start, earliest first; events that start together keep the store's order.
  static std::vector<Event> inOrder(std::vector<Event> events);

  // The tool's body: the asked days' events, one line and one card each. An unreadable
  // calendar is a text, never an error.
  static std::string call(const Arguments& arguments);
};

// The text of the event's location without the white space around it; "" when it has none.
std::string trimmedLocation(const Event& event);

std::shared_ptr<Tool> makeGetEvents();

}  // namespace vimbry::calendar
