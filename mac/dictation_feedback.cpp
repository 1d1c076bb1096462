#include "mac/dictation_feedback.h"

#include <string>

#include "mac/dispatch.h"
#include "platform/sound.h"
#include "platform/workspace.h"
#include "ui/interface_language.h"

namespace mac {

void chime(bool start) {
  if (auto sound = platform::Sound::soundNamed(start ? "Pop" : "Bottle")) sound->play();
}

void dictation_failed(std::optional<int> code) {
  detail::_on_main([code] {
    if (code == 3) {
      if (detail::_ask(ui::tr("Orvessa can't use the microphone"),
                       ui::tr("Allow Orvessa in System Settings > Privacy & Security > "
                              "Microphone, then try again."),
                       {ui::tr("Open Settings"), ui::tr("Cancel")}))
        platform::workspace::open_url(std::string(MICROPHONE_PANE));
      return;
    }
    detail::_ask(ui::tr("Dictation didn't start"),
                 ui::tr("Dictation needs macOS 26 and a microphone. On the first run its "
                        "language models download, so try again in a minute."),
                 {ui::tr("OK")});
  });
}

}  // namespace mac
