#include "platform/sim_desktop.h"

#include "platform/accessibility_sim.h"
#include "platform/account.h"
#include "platform/alert.h"
#include "platform/application.h"
#include "platform/carbon_hot_keys.h"
#include "platform/dragging.h"
#include "platform/input_sources.h"
#include "platform/menu.h"
#include "platform/open_panel.h"
#include "platform/panel.h"
#include "platform/pasteboard.h"
#include "platform/quartz_events.h"
#include "platform/run_loop.h"
#include "platform/screen.h"
#include "platform/screen_capture.h"
#include "platform/spell_checker.h"
#include "platform/status_item.h"
#include "platform/text_view.h"
#include "platform/window_server.h"
#include "platform/workspace.h"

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
