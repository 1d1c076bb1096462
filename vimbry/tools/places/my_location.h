#pragma once
// The tool getMyLocation: where the user is now, for the model.
#include <memory>

#include "vimbry/tools.h"

namespace vimbry::places {

std::shared_ptr<Tool> makeMyLocation();

}  // namespace vimbry::places
