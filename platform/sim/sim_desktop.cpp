#include "platform/sim/sim_desktop.h"

#include "platform/desktop/accessibility_sim.h"
#include "platform/desktop/carbon_hot_keys.h"
#include "platform/desktop/input_sources.h"
#include "platform/desktop/pasteboard.h"
#include "platform/desktop/quartz_events.h"
#include "platform/desktop/run_loop.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/screen_capture.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/alert.h"
#include "platform/kit/application.h"
#include "platform/kit/dragging.h"
#include "platform/kit/menu.h"
#include "platform/kit/open_panel.h"
#include "platform/kit/panel.h"
#include "platform/kit/status_item.h"
#include "platform/kit/text_view.h"
#include "platform/kit/window_server.h"
#include "platform/spelling/spell_checker.h"
#include "platform/system/account.h"

namespace platform::sim {

void reset_desktop() {
  reset_main_run_loop();
  reset_workspace();
  ax::sim::reset();
  reset_windows();
  window_server::sim::reset();
  reset_account();
  reset_text_views();
  application::sim::reset_application();
  pasteboard::sim::reset();
  reset_alerts();
  reset_open_panels();
  set_screens({{0, 0, 1440, 900}});
  set_screen_capture_access(true);
  quartz::sim::reset();
  tis::sim::reset();
  carbon::sim::reset();
  reset_menus();
  reset_panels();
  reset_dragging();
  reset_status_bar();
  spell::sim::reset_spelling();
}

}  // namespace platform::sim
