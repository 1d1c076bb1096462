#include "vimbry/modes.h"

#include "vimbry/model_mode.h"
#include "vimbry/tools.h"

namespace vimbry {

Modes programModes() {
  Modes modes;
  modes.toolList = writeToolList;
  modes.toolRun = runOneTool;
  modes.model = [] { onModel(ChatSteps{}); };
  return modes;
}

}  // namespace vimbry
