#pragma once
// The modes this program provides, one for each slot of the dispatch.
#include "vimbry/dispatch.h"

namespace vimbry {

Modes programModes();

}  // namespace vimbry
