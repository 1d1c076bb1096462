#pragma once
// The tool changeEvent: one of the user's meetings, found by a word of its title or a person
// in it, moved to another day or time (only the user's own, one occurrence of a series) or
// its invitation answered in Calendar. Nothing changes before the user allows it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/model/foundation_models.h"
#include "vimbry/tools.h"
#include "vimbry/tools/calendar/day_words.h"

namespace vimbry::calendar {

struct ChangeEvent {
  enum class Change { move, accept, maybe, decline };

  struct Arguments {
    std::string search;
    std::optional<When> day;
    Change change = Change::move;
    std::optional<When> newDay;
    std::optional<std::string> newTime;

    static platform::fm::GenerationSchema schema();
    static Arguments from(const platform::fm::GeneratedContent& content);
  };

  // Answers an invitation in Calendar's day view through System Events. Arguments: the
  // event's title, its start "HH:mm", the start's year, month and day, the My Status menu
  // item and the answer button's English name. Prints "ok", else one line saying why not.
  static const std::string_view script;

  // Every refusal and error is a text.
  static std::string call(const Arguments& arguments);
};

std::shared_ptr<Tool> makeChangeEvent();

}  // namespace vimbry::calendar
