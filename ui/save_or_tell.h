#pragma once
// Saves made from a window the user is in. A failed write never ends the program: it is
// logged, and the user is told in an alert with the system's reason, since what they just set
// is not kept.
#include <exception>
#include <string>

#include "base/json.h"

namespace ui {

// The alert that says `title` (already through tr) with the error's reason under it, after
// the failure has gone to the log under `logged`. On the main thread.
void tell_not_saved(const std::string& title, const std::string& logged, const std::exception& error);

// save_config from a window: a failure is logged and told as "Could not save the settings".
// True when the settings were written. On the main thread.
bool save_config_or_tell(const base::Json& changes);

}  // namespace ui
