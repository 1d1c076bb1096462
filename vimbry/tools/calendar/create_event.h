#pragma once
// The tool createEvent: one event added to the user's default calendar once the user allows
// it. Its result ends with the line "Event id: <id>", which the main program reads to take
// the event back later with deleteEvent; that line is English in both languages.
#include <memory>
#include <optional>
#include <string>

#include "platform/model/foundation_models.h"
#include "vimbry/tools.h"
#include "vimbry/tools/calendar/day_words.h"

namespace vimbry::calendar {

struct CreateEvent {
  struct Arguments {
    std::string title;
    When day = When::today;
    std::string time;
    std::optional<long long> minutes;
    std::optional<std::string> location;

    static platform::fm::GenerationSchema schema();
    static Arguments from(const platform::fm::GeneratedContent& content);
  };

  // Every refusal and error is a text.
  static std::string call(const Arguments& arguments);
};

// The last line of a result whose event was added.
std::string eventIdLine(const std::string& identifier);

std::shared_ptr<Tool> makeCreateEvent();

}  // namespace vimbry::calendar
