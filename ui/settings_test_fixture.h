#pragma once
// The Settings dialog of the tests: opened on the real settings file, keychain stand-in and
// snippets file of a temporary home, with the main run loop on a thread of the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/files.h"
#include "core/backend.h"
#include "core/settings.h"
#include "mac/api_key.h"
#include "mac/test_desktop.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/alert.h"
#include "platform/kit/app_driver.h"
#include "platform/kit/application.h"
#include "platform/kit/menu.h"
#include "platform/security/keychain.h"
#include "platform/sim/application_run.h"
#include "testing/eventually.h"
#include "testing/fake_backend.h"
#include "ui/app_delegate.h"
#include "ui/interface_language.h"
#include "ui/settings_window.h"

namespace ui::testing_settings {

namespace app = platform::application;
using platform::sim::on_main;

class SettingsDialog : public mac::testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    platform::sim::reset_alerts();
    platform::sim::reset_menus();
    platform::sim::reset_workspace();
    app::sim::reset_application();
    app::sim::set_attach_terminal(false);
    const char* chosen = std::getenv("KELBRIN_KEYCHAIN");
    secret_service = chosen != nullptr && std::string_view(chosen) == "secret-service";
    if (!secret_service) ::setenv("KELBRIN_KEYCHAIN", "file", 1);
    platform::keychain::remove(std::string(mac::KEYCHAIN_SERVICE));
    // No remote servers unless a test lists some: their status is checked once shown.
    base::Json offered = base::Json::array();
    for (const auto& server : core::BUILT_IN_MCP) offered.push_back(std::string(server.url));
    core::save_config({{"mcp_servers", base::Json::array()}, {"mcp_added", offered}});
    backend = std::make_shared<testing::FakeBackend>();
    core::set_backend(backend);
    start_main_thread();
  }
  void TearDown() override {
    if (dialog()) close("Cancel");
    stop_main_thread();
    core::set_backend(nullptr);
    platform::keychain::remove(std::string(mac::KEYCHAIN_SERVICE));
    if (!secret_service) ::unsetenv("KELBRIN_KEYCHAIN");
    app_delegate().settings_tab.clear();
    DesktopTest::TearDown();
  }

  std::shared_ptr<SettingsWindow> dialog() {
    std::shared_ptr<SettingsWindow> w;
    on_main([&] { w = settings_window(); });
    return w;
  }
  // Settings opened as the menu opens it; returns once it runs modally.
  std::shared_ptr<SettingsWindow> open(const std::string& tab = "") {
    on_main([&] { app_delegate().settings_tab = tab; });
    platform::main_run_loop().perform([] { open_settings(); }, platform::DefaultRunLoopMode);
    std::shared_ptr<SettingsWindow> w;
    EXPECT_TRUE(::testing::eventually([&] {
      on_main([&] { w = app::modal_window() ? settings_window() : nullptr; });
      return w != nullptr;
    }));
    return w;
  }
  // Presses Save or Cancel and waits until the dialog has done what follows.
  void close(const std::string& button) {
    on_main([&] { platform::sim::find_button(settings_window()->panel, tr(button))->perform_click(); });
    ASSERT_TRUE(::testing::eventually([&] { return dialog() == nullptr; }));
  }
  // Edits the open dialog on the main thread.
  void edit(const std::function<void(SettingsWindow&)>& change) {
    on_main([&] { change(*settings_window()); });
  }
  std::string file(const std::filesystem::path& path) {
    return base::files::read(path).value_or("(none)");
  }
  std::string api_key() {
    auto found = platform::keychain::find(std::string(mac::KEYCHAIN_SERVICE));
    return found ? found->password : "(none)";
  }
  std::filesystem::path SETTINGS() { return home.path() / ".kelbrin.json"; }

  bool secret_service = false;
  std::shared_ptr<testing::FakeBackend> backend;
};

}  // namespace ui::testing_settings
