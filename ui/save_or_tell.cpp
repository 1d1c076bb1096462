#include "ui/save_or_tell.h"

#include "base/log.h"
#include "core/settings.h"
#include "mac/dispatch.h"
#include "ui/interface_language.h"

namespace ui {

void tell_not_saved(const std::string& title, const std::string& logged, const std::exception& error) {
  base::log::failed(logged, error);
  // The system's own reason, as the update check shows its failure: a folder in the file's
  // place or a full disk is something the user can mend.
  mac::_ask(title, error.what(), {tr("OK")});
}

bool save_config_or_tell(const base::Json& changes) {
  try {
    core::save_config(changes);
    return true;
  } catch (const std::exception& e) {
    tell_not_saved(tr("Could not save the settings"), "Saving the settings", e);
    return false;
  }
}

}  // namespace ui
