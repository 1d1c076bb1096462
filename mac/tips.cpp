#include "mac/tips.h"

#include <thread>

#include "base/log.h"
#include "core/controller.h"
#include "mac/notifications.h"
#include "mac/tray.h"
#include "mac/ui_hooks.h"
#include "memory/told_once.h"

namespace mac {

void tip(const std::string& key, const std::string& text) {
  std::thread([key, text] {
    try {
      auto* control = mac::control();
      if (control && control->paused) return;
      if (!memory::nudge_on("tips") || !memory::nudge_once("tip:" + key)) return;
      _post("💡 " + tr("Tip"), text);
    } catch (const std::exception& e) {
      base::log::failed("A tip", e);
    }
  }).detach();
}

}  // namespace mac
