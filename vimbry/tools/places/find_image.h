#pragma once
// The tool findImage: one picture of a subject from the public media archive, shown to the user
// under the reply.
#include <memory>

#include "vimbry/tools.h"

namespace vimbry::places {

std::shared_ptr<Tool> makeFindImage();

}  // namespace vimbry::places
