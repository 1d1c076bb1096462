// Chrome's menus on the simulated Mac: its profiles and its page-script setting.
#include "mac/chrome_menus.h"

#include "base/clock.h"
#include "mac/test_desktop.h"
#include "platform/desktop/accessibility_trees.h"
#include "platform/desktop/workspace.h"

namespace mac::testing {
namespace {

namespace axsim = platform::ax::sim;

class ChromeMenus : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    base::set_clock(std::make_shared<base::SkippingClock>());
  }

  // Chrome with a View menu holding the developer item, and a Profiles menu of two profiles.
  pid_t launch_chrome(bool js_checked, bool js_enabled = true) {
    chrome = platform::sim::launch({0, "Google Chrome", "com.google.Chrome", "/Applications/Google Chrome.app"});
    bar = axsim::attach_menu_bar(
        chrome,
        {{.title = "Chrome", .items = {{.title = "About Google Chrome"}}},
         {.title = "View",
          .items = {{.title = "Developer",
                     .items = {{.title = "Allow JavaScript from Apple Events",
                                .enabled = js_enabled,
                                .checkable = true,
                                .checked = js_checked}}}}},
         {.title = "Profiles",
          .items = {{.title = "Work", .identifier = std::string(PROFILE_ITEM_ACTION)},
                    {.title = "\u200FHome", .identifier = std::string(PROFILE_ITEM_ACTION)},
                    {.title = "Edit\u2026", .identifier = "editProfile:"}}}});
    return chrome;
  }
  axsim::NodePtr js_item() { return axsim::titled(bar, "Allow JavaScript from Apple Events"); }

  pid_t chrome = 0;
  axsim::NodePtr bar;
};

TEST_F(ChromeMenus, ProfilesComeFromTheMenuOfProfileItems) {
  EXPECT_TRUE(chrome_profiles().empty()) << "Chrome is not running";
  launch_chrome(false);
  auto profiles = chrome_profiles();
  ASSERT_EQ(profiles.size(), 2u);
  EXPECT_EQ(profiles[0].name, "Work");
  EXPECT_EQ(profiles[1].name, "Home") << "direction marks go";
  EXPECT_EQ(profiles[1].item, axsim::titled(bar, "\u200FHome")->element());

  // Another application's menus, or Chrome's without profiles, give none.
  platform::sim::quit(chrome);
  chrome = platform::sim::launch({0, "Google Chrome", "com.google.Chrome", ""});
  axsim::attach_menu_bar(chrome, {{.title = "File", .items = {{.title = "New Window"}}}});
  EXPECT_TRUE(chrome_profiles().empty());
}

TEST_F(ChromeMenus, AllowingScriptsPressesTheItemOnlyWhenUnchecked) {
  EXPECT_FALSE(allow_chrome_js()) << "Chrome is not running";
  launch_chrome(true);
  EXPECT_TRUE(allow_chrome_js());
  EXPECT_TRUE(js_item()->performed.empty()) << "a checked item is never pressed: it would turn off";
  EXPECT_EQ(platform::sim::activations().back().first, chrome) << "its menus are read in front";

  platform::sim::quit(chrome);
  launch_chrome(false);
  EXPECT_TRUE(allow_chrome_js());
  EXPECT_EQ(js_item()->performed, std::vector<std::string>{"AXPress"});
}

TEST_F(ChromeMenus, ADisabledOrMissingItemIsNoSuccess) {
  launch_chrome(false, false);
  EXPECT_FALSE(allow_chrome_js());
  EXPECT_TRUE(js_item()->performed.empty());
  platform::sim::quit(chrome);
  chrome = platform::sim::launch({0, "Google Chrome", "com.google.Chrome", ""});
  axsim::attach_menu_bar(chrome, {{.title = "Affichage", .items = {{.title = "D\u00e9veloppeur"}}}});
  EXPECT_FALSE(allow_chrome_js());
}

}  // namespace
}  // namespace mac::testing
