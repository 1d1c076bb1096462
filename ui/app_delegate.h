#pragma once
// The application delegate's side that the windows reach: the Settings tab to show next and
// the action that opens Settings, which the menu bar sets when it starts. On the main thread.
#include <functional>
#include <string>

namespace ui {

struct AppDelegate {
  std::string settings_tab;
  std::function<void()> settings;  // settings:, none until the menu bar runs
};

AppDelegate& app_delegate();

}  // namespace ui
