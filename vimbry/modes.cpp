#include "vimbry/modes.h"

#include "vimbry/dictation.h"
#include "vimbry/dictation_modules.h"
#include "vimbry/chat_round.h"
#include "vimbry/model_mode.h"
#include "vimbry/permissions.h"
#include "vimbry/stream_chat.h"
#include "vimbry/tools.h"
#include "vimbry/tools/places/whereabouts.h"
#include "vimbry/translate.h"

namespace vimbry {

Modes programModes() {
  Modes modes;
  modes.toolList = writeToolList;
  modes.toolRun = runOneTool;
  modes.installDictation = installDictationMode;
  modes.dictate = dictate;
  modes.permissions = writePermissions;
  modes.ask = [](const std::string& name) { writeAsk(name, places::whereabouts); };
  modes.translate = translate;
  modes.model = [] { onModel(ChatSteps{.streamedChat = streamChat, .answer = answer}); };
  return modes;
}

}  // namespace vimbry
