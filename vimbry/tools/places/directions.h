#pragma once
// The tool getDirections: how long it takes to get somewhere now, from where the user is, and
// the route opened in Maps when asked. It knows the user's saved home and work and how they
// travel from the remembered facts, and asks the model to find out rather than guess a mode.
// The main program reads the minutes between ": " and " min" (" דקות") and strips the closing
// ". Maps was not opened." (". המפות לא נפתחו."), so those forms are fixed.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/model/foundation_models.h"
#include "vimbry/tools.h"

namespace vimbry::places {

struct Directions {
  struct Arguments {
    std::string to;
    std::optional<std::string> mode;  // a value of directionsModes
    std::optional<bool> showMap;

    static platform::fm::GenerationSchema schema();
    static Arguments from(const platform::fm::GeneratedContent& content);
  };

  // The tool's body: every failure inside it becomes text.
  static std::string call(const Arguments& arguments);
  // The travel time to the place `to` with the arguments' mode, and Maps opened on showMap.
  static std::string route(const Arguments& arguments, std::string_view to);
};

std::shared_ptr<Tool> makeDirections();

}  // namespace vimbry::places
