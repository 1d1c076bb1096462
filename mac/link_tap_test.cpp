// The Option-Shift-click tap on the simulated Mac: the mouse's events pass through it to the
// application under the pointer, and the links it looks for are Accessibility elements.
#include "mac/link_tap.h"

#include <atomic>

#include "mac/chrome_menus.h"
#include "mac/key_desktop.h"
#include "platform/desktop/accessibility_trees.h"
#include "platform/desktop/key_codes.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/menu.h"
#include "platform/system/system_programs.h"

namespace mac::testing {
namespace {

namespace q = platform::quartz;
namespace mouse = platform::quartz::sim;
namespace axsim = platform::ax::sim;
using platform::ax::Rect;

using platform::KEY_COMMAND;
using platform::KEY_OPTION;
using platform::KEY_SHIFT;
const std::string LINK = "https://example.com/story?id=7";

// A chat application in front: a message whose words are a link, plain text beside it, and a
// link inside a group the hit test stops at.
class LinkTap : public KeyDesktopTest {
 protected:
  void SetUp() override {
    KeyDesktopTest::SetUp();
    reset_link_tap();
    start_link_tap([this] { return paused.load(); });
    chat = platform::sim::launch({0, "Chatter", "com.example.chatter", ""});
    auto window = axsim::window("Dana", {0, 25, 800, 600});
    auto link = axsim::link("the story", Rect{100, 100, 80, 20});
    auto group = axsim::group();
    auto inner = axsim::link("a video", Rect{300, 300, 50, 20});
    {
      std::lock_guard lock(axsim::tree_lock());
      link->attr("AXURL", platform::ax::Url{LINK});
      link->children().front()->frame(100, 100, 80, 20);
      window->add(link);
      window->add(axsim::static_text("see you then", Rect{100, 200, 200, 20}));
      group->frame(280, 280, 100, 60);
      inner->attr("AXURL", platform::ax::Url{"http://example.com/video"});
      group->add(inner);
      window->add(group);
    }
    axsim::attach_window(chat, window);
    platform::workspace::activate(chat);
  }
  void TearDown() override {
    reset_link_tap();
    KeyDesktopTest::TearDown();
  }

  pid_t launch_chrome() {
    pid_t chrome = platform::sim::launch({0, "Google Chrome", "com.google.Chrome", ""});
    profiles_bar = axsim::attach_menu_bar(
        chrome, {{.title = "Profiles",
                  .items = {{.title = "Work", .identifier = std::string(PROFILE_ITEM_ACTION)},
                            {.title = "Home", .identifier = std::string(PROFILE_ITEM_ACTION)}}}});
    return chrome;
  }

  static void click_with(std::initializer_list<int> modifiers, double x, double y) {
    for (int m : modifiers) mouse::key(m, true);
    mouse::click(x, y, 0, true);
    mouse::click(x, y, 0, false);
    for (int m : modifiers) mouse::key(m, false);
  }
  static platform::sim::OpenMenu wait_for_menu() {
    std::optional<platform::sim::OpenMenu> menu;
    EXPECT_TRUE(wait_until([&] { return (menu = platform::sim::open_menu()).has_value(); }));
    return menu.value_or(platform::sim::OpenMenu{});
  }

  pid_t chat = 0;
  std::atomic<bool> paused{false};
  axsim::NodePtr profiles_bar;
};

TEST_F(LinkTap, OptionShiftOnALinkOffersChromesProfilesAndOpensItInTheChosenOne) {
  launch_chrome();
  click_with({KEY_OPTION, KEY_SHIFT}, 120, 110);
  auto menu = wait_for_menu();
  ASSERT_EQ(menu.items.size(), 2u);
  EXPECT_EQ(menu.items[0].title, "Work");
  EXPECT_EQ(menu.items[1].title, "Home");
  platform::sim::choose_menu_item(1);
  ASSERT_TRUE(wait_until([] { return !platform::sim::program_runs("open").empty(); }));
  EXPECT_EQ(platform::sim::program_runs("open").back(), (std::vector<std::string>{"-a", "Google Chrome", LINK}));
  {
    std::lock_guard lock(axsim::tree_lock());
    EXPECT_EQ(axsim::titled(profiles_bar, "Home")->performed, std::vector<std::string>{"AXPress"});
    EXPECT_TRUE(axsim::titled(profiles_bar, "Work")->performed.empty());
  }
  EXPECT_TRUE(mouse::clicks_delivered().empty()) << "the press and its release were the tap's";
}

TEST_F(LinkTap, EscapeOpensNothing) {
  launch_chrome();
  click_with({KEY_OPTION, KEY_SHIFT}, 350, 300);  // the group's link, on its far edge
  wait_for_menu();
  platform::sim::menu_key(platform::KEY_ESCAPE);
  ASSERT_TRUE(wait_until([] { return !platform::sim::open_menu(); }));
  on_main([] {});
  EXPECT_TRUE(platform::sim::program_runs("open").empty());
}

TEST_F(LinkTap, PlainTextOrNoProfileGivesTheClickBackMarked) {
  launch_chrome();
  click_with({KEY_OPTION, KEY_SHIFT}, 150, 210);
  ASSERT_TRUE(wait_until([] { return mouse::clicks_delivered().size() == 2; }));
  auto clicks = mouse::clicks_delivered();
  EXPECT_EQ(clicks[0].type, q::LeftMouseDown);
  EXPECT_EQ(clicks[1].type, q::LeftMouseUp);
  for (const auto& c : clicks) {
    EXPECT_EQ(c.user_data, OURS);
    EXPECT_EQ(c.flags & MODIFIER_MASK, q::FlagMaskAlternate | q::FlagMaskShift) << "the modifiers it came with";
    EXPECT_EQ(std::pair(c.x, c.y), std::pair(150.0, 210.0));
  }
  EXPECT_FALSE(platform::sim::open_menu());

  // A link with Chrome not running: no profiles, so the click goes back too.
  platform::sim::quit(platform::workspace::running_applications_with_bundle_identifier("com.google.Chrome")[0].pid);
  click_with({KEY_OPTION, KEY_SHIFT}, 120, 110);
  ASSERT_TRUE(wait_until([] { return mouse::clicks_delivered().size() == 4; }));
  EXPECT_EQ(mouse::clicks_delivered()[2].user_data, OURS);
}

TEST_F(LinkTap, OtherClicksAndAPausedProgramPassUntouched) {
  launch_chrome();
  paused = true;
  click_with({KEY_OPTION, KEY_SHIFT}, 120, 110);
  paused = false;
  click_with({}, 120, 110);
  click_with({KEY_OPTION}, 120, 110);
  click_with({KEY_OPTION, KEY_SHIFT, KEY_COMMAND}, 120, 110);
  auto clicks = mouse::clicks_delivered();
  ASSERT_EQ(clicks.size(), 8u);
  for (const auto& c : clicks) EXPECT_EQ(c.user_data, 0);
  EXPECT_FALSE(platform::sim::open_menu());
}

TEST_F(LinkTap, ATapTheSystemTurnedOffIsOnAgainAndInstalledOnce) {
  auto tap = _link_tap();
  ASSERT_TRUE(tap);
  start_link_tap([] { return false; });
  EXPECT_EQ(_link_tap(), tap);
  reset_link_tap();
  axsim::set_trusted(false);
  start_link_tap([] { return false; });
  EXPECT_FALSE(_link_tap()) << "no tap without the permission";
  axsim::set_trusted(true);
  start_link_tap([] { return false; });
  tap = _link_tap();
  ASSERT_TRUE(tap);
  mouse::turn_off_tap(*tap, q::TapDisabledByTimeout);
  mouse::settle();
  EXPECT_TRUE(q::tap_is_enabled(*tap));
  launch_chrome();
  click_with({KEY_OPTION, KEY_SHIFT}, 120, 110);
  wait_for_menu();
  platform::sim::menu_key(platform::KEY_ESCAPE);
  ASSERT_TRUE(wait_until([] { return !platform::sim::open_menu(); }));
}

TEST_F(LinkTap, TheLinkUnderThePointer) {
  EXPECT_EQ(_link_at(120, 110), LINK) << "the link's words climb to the link";
  EXPECT_EQ(_link_at(179.5, 119.5), LINK);
  EXPECT_EQ(_link_at(349, 310), "http://example.com/video") << "the link itself";
  EXPECT_EQ(_link_at(350, 310), "http://example.com/video") << "the group around it, on its far edge";
  EXPECT_EQ(_link_at(350, 320), "http://example.com/video") << "its frame's corner";
  EXPECT_EQ(_link_at(351, 310), "") << "beside it in the group";
  {
    std::lock_guard lock(axsim::tree_lock());
    axsim::application(chat)->attr("AXManualAccessibility", true);  // no second look
  }
  EXPECT_EQ(_link_at(150, 210), "");
  EXPECT_EQ(_link_at(700, 500), "") << "the window itself";
  EXPECT_EQ(_link_at(900, 700), "") << "nothing there";
}

TEST_F(LinkTap, ALinkInAnUnbuiltTreeIsFoundAfterAskingForIt) {
  pid_t app = platform::sim::launch({0, "Electron Chat", "com.example.electron", ""});
  axsim::wakes_on(app, "AXManualAccessibility");
  auto window = axsim::window("Chat", {0, 25, 800, 600});
  auto page = axsim::web_area("Chat", "https://chat.example.com/");
  auto link = axsim::link("docs", Rect{40, 40, 60, 20});
  {
    std::lock_guard lock(axsim::tree_lock());
    page->frame(0, 25, 800, 600);
    link->attr("AXURL", platform::ax::Url{"https://docs.example.com/"});
    page->add(link);
    window->add(page);
  }
  axsim::attach_window(app, window);
  platform::workspace::activate(app);
  EXPECT_EQ(_link_at(50, 50), "https://docs.example.com/");
  auto writes = axsim::application(app)->writes;
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].first, "AXManualAccessibility");
  // On the page but off the link: the web area's own address is never the link's.
  EXPECT_EQ(_link_at(400, 400), "");
}

}  // namespace
}  // namespace mac::testing
