#include "vimbry/tools/places/my_location.h"

#include "base/decimal.h"
#include "vimbry/conversation.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools/places/whereabouts.h"

namespace vimbry::places {

namespace {

namespace fm = platform::fm;

// The model reads the answer in English whatever the message's language.
class MyLocation final : public ToolOf<NoArguments> {
 public:
  std::string name() const override { return "getMyLocation"; }
  std::string description() const override { return "Where the user is now: their address and coordinates"; }
  using ToolOf<NoArguments>::call;
  std::string call(const NoArguments&) override {
    doing("Finding where you are…", "מאתר את המיקום שלך…");
    return told([] {
      std::optional<Whereabouts> here = whereabouts();
      if (!here) return std::string("Where the user is is unknown.");
      std::string said = here->place + " (" + base::shortest_decimal(here->lat) + ", " +
                         base::shortest_decimal(here->lon) + ")";
      if (here->rough) said += ", roughly: by IP address, as Location Services are not allowed for Orvessa";
      return said;
    });
  }
};

}  // namespace

std::shared_ptr<Tool> makeMyLocation() { return std::make_shared<MyLocation>(); }

}  // namespace vimbry::places
