#pragma once
// The tools openApp, which starts an application or brings it forward, and listOpenApps, which
// names the applications running with a Dock icon and the one in front.
#include <memory>

#include "vimbry/tools.h"

namespace vimbry::places {

std::shared_ptr<Tool> makeOpenApp();
std::shared_ptr<Tool> makeOpenApps();

}  // namespace vimbry::places
