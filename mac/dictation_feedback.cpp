#include "mac/dictation_feedback.h"

#include <string>

#include "mac/dispatch.h"
#include "mac/interface.h"
#include "platform/desktop/workspace.h"
#include "platform/speech/sound.h"

namespace mac {

void chime(bool start) {
  if (auto sound = platform::Sound::soundNamed(start ? "Pop" : "Bottle")) sound->play();
}

void dictation_failed(std::optional<int> code) {
  _on_main([code] {
    if (code == 3) {
      if (_ask(tr("Orvessa can't use the microphone"),
                       tr("Allow Orvessa in System Settings > Privacy & Security > "
                              "Microphone, then try again."),
                       {tr("Open Settings"), tr("Cancel")}))
        platform::workspace::open_url(std::string(MICROPHONE_PANE));
      return;
    }
    _ask(tr("Dictation didn't start"),
                 tr("Dictation needs macOS 26 and a microphone. On the first run its "
                        "language models download, so try again in a minute."),
                 {tr("OK")});
  });
}

}  // namespace mac
