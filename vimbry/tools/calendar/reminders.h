#pragma once
// The tool reminders: lists the user's open reminders, adds one (due on a day and at a time
// with an alarm then, and/or ringing on arriving at a place found on the map) or marks one
// done. It acts without asking; a reminder saved counts as an action of the message.
#include <memory>
#include <optional>
#include <string>

#include "platform/model/foundation_models.h"
#include "vimbry/tools.h"
#include "vimbry/tools/calendar/day_words.h"

namespace vimbry::calendar {

struct Reminders {
  enum class Action { list, add, complete };

  struct Arguments {
    Action action = Action::list;
    std::optional<std::string> title;
    std::optional<When> day;
    std::optional<std::string> time;
    std::optional<std::string> place;

    static platform::fm::GenerationSchema schema();
    static Arguments from(const platform::fm::GeneratedContent& content);
  };

  // Every refusal and error is a text.
  static std::string call(const Arguments& arguments);
};

std::shared_ptr<Tool> makeReminders();

}  // namespace vimbry::calendar
