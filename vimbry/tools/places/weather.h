#pragma once
// The tool getWeather: the weather now and the next three days, for a city the user named or
// for where the user is, as lines for the model and cards for the user.
#include <memory>
#include <string>

#include "base/json.h"
#include "vimbry/tools.h"

namespace vimbry::places {

// A WMO weather code in words, in the message's language; a value that is no whole number
// (text included) is unknown.
std::string sky(const base::Json& code);

std::shared_ptr<Tool> makeWeather();

}  // namespace vimbry::places
