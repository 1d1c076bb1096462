#pragma once
// The hidden tool eventsJSON: the calendar as data for the main program (time to leave,
// meeting notices, free time, the day's log). Its compact JSON array is a wire format: every
// key and value form is fixed, and any access problem reads as an empty calendar, "[]".
#include <memory>
#include <optional>
#include <string>

#include "platform/model/foundation_models.h"
#include "vimbry/tools.h"

namespace vimbry::calendar {

struct EventsJSON {
  struct Arguments {
    // The window's ends, epoch seconds: the keys "from" and "to" (from() names the reader).
    double start = 0;
    double end = 0;
    std::optional<bool> ask;  // the user may be asked for calendar access now

    static platform::fm::GenerationSchema schema();
    static Arguments from(const platform::fm::GeneratedContent& content);
  };

  static std::string call(const Arguments& arguments);
};

std::shared_ptr<Tool> makeEventsJSON();

}  // namespace vimbry::calendar
