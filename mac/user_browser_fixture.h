#pragma once
// The user's browsers on the simulated Mac for a suite of tests: one real headless Chromium
// behind every test's Chrome and Safari (its start takes seconds), pages served from loopback,
// and a fresh desktop for each test.
#include <stdlib.h>

#include <filesystem>

#include "mac/chrome_menus.h"
#include "mac/test_desktop.h"
#include "platform/browser/browser_sim.h"
#include "platform/desktop/accessibility_trees.h"
#include "platform/desktop/workspace.h"
#include "testing/fixtures/web_server.h"

namespace mac::testing {

class UserBrowserTest : public DesktopTest {
 protected:
  static void SetUpTestSuite() {
    if (!platform::browsers::sim::chromium_installed()) return;
    char pattern[] = "/tmp/kelbrin-chromium-XXXXXX";
    shared_ = new std::filesystem::path(mkdtemp(pattern));
    setenv("KELBRIN_SIM_CHROMIUM_DIR", shared_->c_str(), 1);
    server_ = new ::testing::WebServer();
  }
  static void TearDownTestSuite() {
    if (!shared_) return;
    platform::browsers::sim::end_chromium(*shared_);
    unsetenv("KELBRIN_SIM_CHROMIUM_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(*shared_, ignored);
    delete server_;
    delete shared_;
    shared_ = nullptr;
  }
  void SetUp() override {
    if (!shared_) GTEST_SKIP() << "chromium is not installed";
    DesktopTest::SetUp();
  }

  static void serve(const std::string& path, const std::string& html) {
    server_->answer(path, {.body = html, .contentType = "text/html; charset=utf-8"});
  }
  static std::string url(const std::string& path) { return server_->url(path); }

  pid_t launch_browser(std::string_view name, bool allow_js = true) {
    const bool chrome = name == CHROME_NAME;
    platform::browsers::sim::set_allow_javascript(name, allow_js);
    return platform::sim::launch({0, std::string(name), chrome ? "com.google.Chrome" : "com.apple.Safari",
                                  "/Applications/" + std::string(name) + ".app"});
  }

  // Chrome with its menus: the page-script setting's item, which turns the setting on and
  // off as it is pressed, and a Profiles menu of two profiles.
  pid_t launch_chrome_with_menus(bool allow_js) {
    pid_t chrome = launch_browser(CHROME_NAME, allow_js);
    menus = platform::ax::sim::attach_menu_bar(
        chrome,
        {{.title = "View",
          .items = {{.title = "Developer",
                     .items = {{.title = "Allow JavaScript from Apple Events",
                                .checkable = true,
                                .checked = allow_js,
                                .on_press = [] {
                                  platform::browsers::sim::set_allow_javascript(
                                      CHROME_NAME, !platform::browsers::sim::allow_javascript(CHROME_NAME));
                                }}}}}},
         {.title = "Profiles",
          .items = {{.title = "Work", .identifier = std::string(PROFILE_ITEM_ACTION)},
                    {.title = "Home", .identifier = std::string(PROFILE_ITEM_ACTION)}}}});
    return chrome;
  }

  platform::ax::sim::NodePtr menus;
  static inline std::filesystem::path* shared_ = nullptr;
  static inline ::testing::WebServer* server_ = nullptr;
};

}  // namespace mac::testing
