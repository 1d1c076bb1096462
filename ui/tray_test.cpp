#include "platform/desktop/key_codes.h"
#include "ui/tray.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <future>

#include "base/files.h"
#include "base/log.h"
#include "core/app_info.h"
#include "core/backend.h"
#include "core/hotkeys.h"
#include "core/controller.h"
#include "core/features.h"
#include "core/services.h"
#include "core/settings.h"
#include "mac/backend.h"
#include "mac/login_item.h"
#include "mac/test_desktop.h"
#include "platform/sim/application_run.h"
#include "platform/system/bundle.h"
#include "mac/tray.h"
#include "memory/meetings.h"
#include "platform/desktop/run_loop.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/alert.h"
#include "platform/kit/application.h"
#include "platform/kit/menu.h"
#include "platform/kit/status_item.h"
#include "platform/pictures/menu_picture.h"
#include "platform/system/system_programs.h"
#include "testing/eventually.h"
#include "ui/interface_language.h"
#include "ui/settings_window.h"
#include "platform/kit/app_driver.h"
#include "testing/fake_programs.h"
#include "testing/fake_windows.h"
#include "testing/gallery.h"
#include "platform/system/sim_dir.h"

namespace ui {
namespace {

using platform::sim::open_menu;

class TrayTest : public mac::testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    platform::sim::reset_status_bar();
    platform::sim::reset_menus();
    platform::sim::reset_alerts();
    platform::application::sim::reset_application();
    platform::application::sim::set_attach_terminal(false);
    ::setenv("KELBRIN_RESOURCES", home.path().c_str(), 1);  // no mark images: the text marks show
    // A refused connection: the update checks the timers start end at once.
    detail::_update_source().manifest_url = "https://127.0.0.1:1/version.json";
    clock = use_test_clock();
    core::save_config({{"welcomed", std::string(core::VERSION)}});
    core::Services services;
    services.toggle_dictation = [this](core::TextControl&, bool) { ++dictation_toggles; };
    services.open_chat = [this](core::TextControl&) { ++chats_opened; };
    control = core::TextControl::create(std::move(services));
    core::set_backend(mac::load_backend());
    base::log::set_sink([this](std::string_view line) {
      std::lock_guard lock(log_mu);
      logged += std::string(line) + "\n";
    });
  }
  void TearDown() override {
    if (main_thread.joinable()) {
      std::raise(SIGINT);
      while (!platform::sim::status_items().empty()) clock->advance(INTERRUPT_TICK);
      main_thread.join();
    }
    ::unsetenv("KELBRIN_RESOURCES");
    detail::_update_source() = {};
    core::set_backend(nullptr);
    base::log::set_sink({});
    DesktopTest::TearDown();
  }

  void start() {
    main_thread = std::thread([this] { run_tray(*control); });
    ASSERT_TRUE(::testing::eventually([] { return !platform::sim::status_items().empty(); }));
    while (!platform::main_run_loop().running()) std::this_thread::yield();
    settle();
    item = platform::sim::status_items().front();
  }
  // Waits until the main thread ran what was queued before (in any mode).
  void settle() {
    std::promise<void> done;
    platform::main_run_loop().perform([&] { done.set_value(); });
    done.get_future().wait();
  }
  // Waits until the main thread is back in its default mode: a closed menu's action has run.
  void settle_after_menu() {
    std::promise<void> done;
    platform::main_run_loop().perform([&] { done.set_value(); }, platform::DefaultRunLoopMode);
    done.get_future().wait();
  }
  template <class F>
  auto on_main(F fn) {
    std::promise<decltype(fn())> done;
    platform::main_run_loop().perform([&] {
      if constexpr (std::is_void_v<decltype(fn())>) {
        fn();
        done.set_value();
      } else {
        done.set_value(fn());
      }
    });
    return done.get_future().get();
  }
  // A single click, and the menu it shows once the double-click wait is over.
  platform::sim::OpenMenu menu_by_click() {
    platform::sim::click_status_item(item);
    settle();
    clock->advance(DOUBLE_CLICK);
    EXPECT_TRUE(::testing::eventually([] { return open_menu().has_value(); }));
    return *open_menu();
  }
  static std::size_t index_of(const std::vector<platform::MenuItem>& items, const std::string& title) {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (!items[i].separator && items[i].title == title) return i;
    ADD_FAILURE() << "no item " << title;
    return items.size();
  }
  // Picks an item of the Keep Mac Awake submenu from a fresh opening.
  void pick_awake(const std::string& title) {
    auto menu = menu_by_click();
    const auto awake = index_of(menu.items, "Keep Mac Awake");
    platform::sim::choose_submenu_item(awake, index_of(menu.items[awake].submenu->items, title));
    settle_after_menu();
  }
  // The ticks of Keep Mac Awake and its items, as the next opening shows them.
  std::vector<int> awake_ticks() {
    auto menu = menu_by_click();
    const auto& awake = menu.items[index_of(menu.items, "Keep Mac Awake")];
    std::vector<int> ticks{awake.state};
    for (const auto& i : awake.submenu->items)
      if (!i.separator) ticks.push_back(i.state);
    platform::sim::menu_key(platform::KEY_ESCAPE);
    settle_after_menu();
    return ticks;
  }
  std::string log_text() {
    std::lock_guard lock(log_mu);
    return logged;
  }

  std::shared_ptr<base::TestClock> clock;
  std::shared_ptr<core::TextControl> control;
  std::shared_ptr<platform::StatusItem> item;
  std::atomic<int> dictation_toggles{0}, chats_opened{0};
  std::mutex log_mu;
  std::string logged;
};

TEST_F(TrayTest, ASingleClickShowsTheMenuAQuarterSecondLateAndADoubleClickOpensTheSelection) {
  start();
  EXPECT_EQ(platform::application::activation_policy(),
            platform::application::ActivationPolicy::Accessory);
  auto main_menu = platform::application::main_menu();
  ASSERT_TRUE(main_menu && main_menu->items.size() == 1 && main_menu->items[0].submenu);
  EXPECT_EQ(main_menu->items[0].title, "Edit");
  std::string keys;
  for (const auto& command : main_menu->items[0].submenu->items) keys += command.key_equivalent;
  EXPECT_EQ(keys, "xcva");
  platform::sim::click_status_item(item);
  settle();
  clock->advance(DOUBLE_CLICK - 0.01);
  settle();
  EXPECT_FALSE(open_menu()) << "still waiting for a second click";
  clock->advance(0.01);
  ASSERT_TRUE(::testing::eventually([] { return open_menu().has_value(); }));
  const auto menu = *open_menu();
  std::vector<std::string> titles;
  for (const auto& i : menu.items) titles.push_back(i.separator ? "-" : i.title);
  EXPECT_EQ(titles, (std::vector<std::string>{
                        "Meetings\u2026", "Dictate\u2026", "-", "Chat with AI\u2026", "AI Commands",
                        "-", "Clipboard History\u2026", "Select Text from Screen\u2026", "-",
                        "Settings\u2026", "Pause", "Keep Mac Awake", "-",
                        "How to Use Orvessa\u2026", "Check for Updates\u2026", "-",
                        "Quit Orvessa"}));
  EXPECT_EQ(menu.items[index_of(menu.items, "Settings\u2026")].key_equivalent, ",");
  EXPECT_EQ(menu.items[index_of(menu.items, "Quit Orvessa")].key_equivalent, "q");
  platform::sim::menu_key(platform::KEY_ESCAPE);
  settle_after_menu();
  EXPECT_FALSE(item->menu) << "detached, so the next click reaches the delegate";

  // Two clicks within the wait: the selection (none here, so the chat), and no menu.
  platform::sim::click_status_item(item);
  platform::sim::click_status_item(item);
  settle();
  ASSERT_TRUE(::testing::eventually([&] { return chats_opened == 1; }));
  clock->advance(1);
  settle();
  EXPECT_FALSE(open_menu());

  // A right click opens the menu at once.
  platform::sim::click_status_item(item, true);
  ASSERT_TRUE(::testing::eventually([] { return open_menu().has_value(); }));
  platform::sim::menu_key(platform::KEY_ESCAPE);
}

TEST_F(TrayTest, TheHelpersDictationModulesAreInstalledAtStart) {
  base::files::make_private_dir(platform::sim_dir());
  ::testing::FakePrograms programs(platform::sim_dir(), home.path() / "fakes");
  programs.add(core::VIMBRY().string(), {{}});
  start();
  ASSERT_TRUE(::testing::eventually([&] { return programs.runs().size() == 1; }));
  EXPECT_EQ(programs.runs()[0].argv, std::vector<std::string>{"--install-dictation"});
}

TEST_F(TrayTest, AClickWhileDictatingOnlyStopsIt) {
  start();
  control->dictation.set(std::make_shared<int>(1));
  platform::sim::click_status_item(item);
  platform::sim::click_status_item(item, true);
  settle();
  clock->advance(1);
  settle();
  EXPECT_EQ(dictation_toggles, 2);
  EXPECT_FALSE(open_menu());
}

TEST_F(TrayTest, TheMenuNamesTheDictationAsItStandsWhenItOpens) {
  start();
  control->dictation.set(std::make_shared<int>(1));
  platform::main_run_loop().perform([] { tray()->showMenu(); });
  ASSERT_TRUE(::testing::eventually([] { return open_menu().has_value(); }));
  auto menu = *open_menu();
  EXPECT_EQ(menu.items[1].title, "Stop Dictation");
  EXPECT_EQ(menu.items[1].tag, DICTATE_TAG);
  platform::sim::menu_key(platform::KEY_ESCAPE);
}

TEST_F(TrayTest, AICommandsListTheBuiltInsWithTheirShortcutsAndTheUsersCommands) {
  start();
  // After the start, which adds the tone commands.
  core::save_config({{"summarize_key", "off"}, {"english_key", "fn"}, {"revise_key", "alt_l"},
                     {"commands", base::Json::array()}});
  auto menu = menu_by_click();
  auto commands = menu.items[index_of(menu.items, "AI Commands")].submenu->items;
  platform::sim::menu_key(platform::KEY_ESCAPE);
  ASSERT_EQ(commands.size(), 8u);
  for (std::size_t i = 0; i < BUILT_IN.size(); ++i) {
    EXPECT_EQ(commands[i].title, BUILT_IN[i].name);
    EXPECT_EQ(commands[i].represented_object, BUILT_IN[i].setting);
    ASSERT_TRUE(commands[i].styled_title);
    EXPECT_TRUE(commands[i].key_equivalent.empty());
  }
  EXPECT_EQ(commands[0].styled_title->label, "") << "off";
  EXPECT_EQ(commands[1].styled_title->label, "") << "fn";
  EXPECT_EQ(commands[2].styled_title->label, core::hotkey_label("alt_l"));
  EXPECT_TRUE(commands[6].separator);
  EXPECT_EQ(commands[7].title, "Add AI Commands in Settings\u2026");
  // The labels line up at one right tab stop past the widest name.
  const double stop = commands[0].styled_title->tab_stop;
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(commands[i].styled_title->tab_stop, stop);
  EXPECT_GT(stop, 30);

  settle_after_menu();
  const std::string combo = "combo:1048576:40:\u2318K";
  core::save_config({{"commands", base::Json::array({{{"name", "Shorter"}, {"prompt", "Shorten it."},
                                                      {"key", combo}},
                                                     {{"name", "Formal"}, {"prompt", "Formal."}}})}});
  menu = menu_by_click();
  commands = menu.items[index_of(menu.items, "AI Commands")].submenu->items;
  ASSERT_EQ(commands.size(), 9u);
  EXPECT_TRUE(commands[6].separator);
  EXPECT_EQ(commands[7].title, "Shorter");
  EXPECT_EQ(commands[7].tag, 0);
  EXPECT_EQ(commands[7].styled_title->label, core::hotkey_label(combo));
  EXPECT_EQ(commands[8].tag, 1);
  EXPECT_EQ(commands[8].styled_title->label, "");
  platform::sim::menu_key(platform::KEY_ESCAPE);
}

TEST_F(TrayTest, PauseRetitlesItsItemAndShowsThePauseSymbol) {
  start();
  auto menu = menu_by_click();
  platform::sim::choose_menu_item(index_of(menu.items, "Pause"));
  ASSERT_TRUE(::testing::eventually([&] { return control->paused.load(); }));
  settle();
  EXPECT_EQ(item->image, "pause.circle");
  EXPECT_EQ(item->title, "");
  menu = menu_by_click();
  platform::sim::choose_menu_item(index_of(menu.items, "Resume"));
  ASSERT_TRUE(::testing::eventually([&] { return !control->paused.load(); }));
  settle();
  EXPECT_EQ(item->image, "");
  EXPECT_EQ(item->title, core::ICON) << "no mark images: the idle text";
}

TEST_F(TrayTest, KeepAwakeSwitchesEndingAndReapingTheOldChildAndUnticksOnASecondPick) {
  start();
  pick_awake("10 Minutes");
  auto runs = platform::sim::program_runs("caffeinate");
  ASSERT_TRUE(::testing::eventually([&] {
    runs = platform::sim::program_runs("caffeinate");
    return runs.size() == 1;
  }));
  const std::string pid = std::to_string(::getpid());
  EXPECT_EQ(runs[0], (std::vector<std::string>{"-di", "-w", pid, "-t", "600"}));
  // Keep Mac Awake, then the seven durations and the lid item.
  EXPECT_EQ(awake_ticks(), (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0}));
  const pid_t first = on_main([] { return tray()->awake->pid(); });

  pick_awake("1 Hour");
  EXPECT_EQ(::kill(first, 0), -1) << "the first child is gone, not left a zombie";
  EXPECT_EQ(errno, ESRCH);
  ASSERT_TRUE(::testing::eventually(
      [] { return platform::sim::program_runs("caffeinate").size() == 2; }));
  EXPECT_EQ(platform::sim::program_runs("caffeinate")[1],
            (std::vector<std::string>{"-di", "-w", pid, "-t", "3600"}));
  EXPECT_EQ(awake_ticks(), (std::vector<int>{1, 0, 0, 1, 0, 0, 0, 0, 0}));

  pick_awake("1 Hour");
  EXPECT_EQ(awake_ticks(), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0}));
  pick_awake("Forever");
  ASSERT_TRUE(::testing::eventually(
      [] { return platform::sim::program_runs("caffeinate").size() == 3; }));
  EXPECT_EQ(platform::sim::program_runs("caffeinate")[2],
            (std::vector<std::string>{"-di", "-w", pid}));
}

TEST_F(TrayTest, TheLidAsksOnlyWhenTurningOn) {
  start();
  platform::sim::answer_alert(1);  // Cancel
  pick_awake("Even with the Lid Closed");
  ASSERT_EQ(platform::sim::shown_alerts().size(), 1u);
  EXPECT_EQ(platform::sim::shown_alerts()[0].message_text, "Keep the Mac awake with the lid closed?");
  EXPECT_TRUE(platform::sim::program_runs("osascript").empty()) << "cancelled: no password prompt";
  EXPECT_EQ(awake_ticks().back(), 0);

  platform::sim::answer_alert(0);  // Keep Awake
  pick_awake("Even with the Lid Closed");
  EXPECT_EQ(platform::sim::shown_alerts().size(), 2u);
  EXPECT_EQ(awake_ticks(), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 1}));

  pick_awake("Even with the Lid Closed");
  EXPECT_EQ(platform::sim::shown_alerts().size(), 2u) << "turning off asks nothing";
  EXPECT_EQ(awake_ticks().back(), 0);
}

// Every way out puts the lid setting back: the menu's Quit, the interrupt, a termination signal,
// and the application terminated otherwise (the terminal's Ctrl-D, the Dock's Quit).
enum class WayOut { menu_quit, interrupt, termination_signal, terminate };
class WaysOut : public TrayTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(WaysOut, EachPutsTheLidSettingBack) {
  start();
  platform::sim::answer_alert(0);
  pick_awake("Even with the Lid Closed");
  const std::vector<std::string> off{"-a", "disablesleep", "1"}, back_on{"-a", "disablesleep", "0"};
  auto runs = platform::sim::program_runs("pmset");
  ASSERT_NE(std::find(runs.begin(), runs.end(), off), runs.end());
  switch (GetParam()) {
    case WayOut::menu_quit: {
      auto menu = menu_by_click();
      platform::sim::choose_menu_item(index_of(menu.items, "Quit Orvessa"));
      break;
    }
    case WayOut::interrupt:
    case WayOut::termination_signal:
      std::raise(GetParam() == WayOut::interrupt ? SIGINT : SIGTERM);
      while (!platform::sim::status_items().empty()) clock->advance(INTERRUPT_TICK);
      break;
    case WayOut::terminate:
      platform::application::terminate();
      break;
  }
  main_thread.join();
  runs = platform::sim::program_runs("pmset");
  EXPECT_EQ(runs.back(), back_on);
  EXPECT_EQ(std::count(runs.begin(), runs.end(), back_on), 1) << "put back once";
}

INSTANTIATE_TEST_SUITE_P(Tray, WaysOut,
                         ::testing::Values(WayOut::menu_quit, WayOut::interrupt, WayOut::termination_signal,
                                           WayOut::terminate),
                         [](const auto& info) {
                           switch (info.param) {
                             case WayOut::menu_quit: return "MenuQuit";
                             case WayOut::interrupt: return "Interrupt";
                             case WayOut::termination_signal: return "TerminationSignal";
                             case WayOut::terminate: return "Terminate";
                           }
                           return "";
                         });

TEST_F(TrayTest, QuitWhileRecordingAsksAndCancelKeepsItRunning) {
  start();
  control->meeting.set(std::make_shared<memory::meetings::Recording>());
  platform::sim::answer_alert(1);  // Cancel
  auto menu = menu_by_click();
  platform::sim::choose_menu_item(index_of(menu.items, "Quit Orvessa"));
  ASSERT_TRUE(::testing::eventually([] { return platform::sim::shown_alerts().size() == 1; }));
  settle();
  EXPECT_EQ(platform::sim::shown_alerts()[0].message_text, "A meeting is being recorded");
  EXPECT_TRUE(platform::main_run_loop().running());
  EXPECT_FALSE(platform::sim::status_items().empty());
  control->meeting.set(nullptr);
}

TEST_F(TrayTest, AnInterruptAsksNothingAndRemovesTheStatusItemFirst) {
  start();
  std::raise(SIGINT);
  while (!platform::sim::status_items().empty()) clock->advance(INTERRUPT_TICK);
  main_thread.join();
  EXPECT_TRUE(platform::sim::shown_alerts().empty());
  EXPECT_EQ(mac::control(), nullptr) << "the ended run leaves no way to the controller";
}

TEST_F(TrayTest, TheHiddenIconNoticeComesOnTheSecondPassOnlyAndOnce) {
  start();
  on_main([&] { item->place.has_window = false; });
  clock->advance(HIDDEN_ICON_FIRST_LOOK);
  ASSERT_TRUE(::testing::eventually(
      [&] { return log_text().find("Menu bar icon: hidden") != std::string::npos; }));
  settle();
  EXPECT_TRUE(platform::sim::shown_alerts().empty()) << "the first pass only looks again";
  platform::sim::answer_alert(0);
  clock->advance(HIDDEN_ICON_SECOND_LOOK);
  ASSERT_TRUE(::testing::eventually([] { return platform::sim::shown_alerts().size() == 1; }));
  EXPECT_EQ(platform::sim::shown_alerts()[0].message_text, "Orvessa's icon is hidden");
  ASSERT_TRUE(::testing::eventually([] { return !platform::sim::opened_urls().empty(); }));
  EXPECT_EQ(platform::sim::opened_urls().back(), MENU_BAR_PANE);
  EXPECT_TRUE(core::setting_on("told_icon_hidden"));
  on_main([] { detail::where(2); });
  EXPECT_EQ(platform::sim::shown_alerts().size(), 1u) << "never again";
}

TEST_F(TrayTest, TheIconIsHiddenBehindTheNotchOrWhenCovered) {
  platform::StatusItem shown;
  shown.visible = true;
  EXPECT_FALSE(_icon_hidden(shown));
  platform::StatusItem covered = shown;
  covered.place.occlusion_visible = false;
  EXPECT_TRUE(_icon_hidden(covered));
  platform::StatusItem notched = shown;
  notched.place.screen = {1440, 0, 1512, 982};  // a second screen, right of the first
  notched.place.auxiliary_top_left = {0, 950, 660, 32};
  notched.place.auxiliary_top_right = {852, 950, 660, 32};
  notched.place.center_x = 1440 + 700;
  EXPECT_TRUE(_icon_hidden(notched));
  notched.place.center_x = 1440 + 900;
  EXPECT_FALSE(_icon_hidden(notched));
  notched.place.center_x = 1440 + 852;
  EXPECT_FALSE(_icon_hidden(notched)) << "strictly between the two areas";
}

TEST_F(TrayTest, AModalAlertHoldsEveryTimer) {
  start();
  on_main([&] { item->place.has_window = false; });
  // The lid's question stays up while time passes.
  auto menu = menu_by_click();
  const auto awake = index_of(menu.items, "Keep Mac Awake");
  platform::sim::choose_submenu_item(awake, 8);
  ASSERT_TRUE(::testing::eventually([] { return platform::sim::alert_up(); }));
  clock->advance(HIDDEN_ICON_FIRST_LOOK + 1);
  settle();
  EXPECT_EQ(log_text().find("Menu bar icon"), std::string::npos);
  platform::sim::answer_alert(1);
  ASSERT_TRUE(::testing::eventually(
      [&] { return log_text().find("Menu bar icon: hidden") != std::string::npos; }));
}

TEST_F(TrayTest, TheLoginItemIsTurnedOnOnceAndNeverFromADiskImage) {
  platform::sim::set_main_bundle_executable_path("/Volumes/Orvessa/Orvessa.app/Contents/MacOS/Orvessa");
  start();
  EXPECT_FALSE(core::setting_on("login_item"));
  std::raise(SIGINT);
  while (!platform::sim::status_items().empty()) clock->advance(INTERRUPT_TICK);
  main_thread.join();

  platform::sim::set_main_bundle_executable_path("/Applications/Orvessa.app/Contents/MacOS/Orvessa");
  start();
  EXPECT_TRUE(core::setting_on("login_item"));
  EXPECT_TRUE(mac::launches_at_login());
  std::raise(SIGINT);
  while (!platform::sim::status_items().empty()) clock->advance(INTERRUPT_TICK);
  main_thread.join();

  mac::set_launch_at_login(false);  // the user turns it off
  start();
  EXPECT_FALSE(mac::launches_at_login()) << "not overruled";
  platform::sim::set_main_bundle_executable_path(std::nullopt);
}

TEST_F(TrayTest, ClipboardHistoryAndTextFromTheScreenOpenThroughTheProgramsWindows) {
  auto windows = ::testing::FakeWindows::make();
  core::backend().set_windows(windows);
  std::vector<std::optional<std::string>> opened_on;
  core::Features features;
  features.read_selection = [&](core::TextControl&, const std::optional<std::string>& given,
                                const std::optional<std::string>&) { opened_on.push_back(given); };
  control = core::TextControl::create({}, features);  // no worker: the test runs its jobs
  start();
  auto menu = menu_by_click();
  platform::sim::choose_menu_item(index_of(menu.items, "Clipboard History\u2026"));
  settle_after_menu();
  EXPECT_EQ(windows->recorder().count("show_clipboard"), 1);

  menu = menu_by_click();
  platform::sim::choose_menu_item(index_of(menu.items, "Select Text from Screen\u2026"));
  settle_after_menu();
  ASSERT_EQ(windows->recorder().count("grab_text"), 1);
  // The text read from the dragged area opens the text window on it, as a selection would.
  auto found = windows->recorder().callback<void(const std::string&)>(core::Op::grab_text);
  ASSERT_TRUE(found);
  found("Words on the screen");
  ASSERT_EQ(control->task_queue->size(), 1u);
  (*control->task_queue->take(0))();
  EXPECT_EQ(opened_on, (std::vector<std::optional<std::string>>{"Words on the screen"}));
}

TEST_F(TrayTest, ReopeningWhileTheIconIsHiddenOpensSettings) {
  int opened = 0;
  settings_opener() = [&] { ++opened; };
  start();
  platform::application::sim::reopen();
  settle();
  EXPECT_EQ(opened, 0);
  on_main([&] { item->visible = false; });
  platform::application::sim::reopen();
  settle();
  EXPECT_EQ(opened, 1);
  settings_opener() = nullptr;
}

TEST_F(TrayTest, SavingAnotherLanguageInSettingsRetitlesTheMenuResumeAndStopDictationIncluded) {
  start();
  auto menu = menu_by_click();
  platform::sim::choose_menu_item(index_of(menu.items, "Pause"));
  ASSERT_TRUE(::testing::eventually([&] { return control->paused.load(); }));
  settle_after_menu();
  control->dictation.set(std::make_shared<int>(1));
  platform::main_run_loop().perform([] { tray()->showMenu(); });
  ASSERT_TRUE(::testing::eventually([] { return open_menu().has_value(); }));
  platform::sim::menu_key(platform::KEY_ESCAPE);
  settle_after_menu();
  platform::main_run_loop().perform([] { tray()->settings({}); }, platform::DefaultRunLoopMode);
  ASSERT_TRUE(::testing::eventually([&] {
    return on_main([] { return settings_window() && platform::application::modal_window(); });
  }));
  on_main([] {
    auto dialog = settings_window();
    dialog->language->sim_pick(1);
    platform::sim::find_button(dialog->panel, "Save")->perform_click();
  });
  ASSERT_TRUE(::testing::eventually([&] { return on_main([] { return !settings_window(); }); }));
  on_main([] {
    const auto& items = tray()->menu->items;
    EXPECT_TRUE(tray()->menu->right_to_left);
    for (const auto& [english, index] : {std::pair{"Resume", 10}, std::pair{"Stop Dictation", 1},
                                         std::pair{"Settings\u2026", 9}}) {
      EXPECT_EQ(items[index].represented_object, english);
      EXPECT_EQ(items[index].title, tr(english));
      EXPECT_NE(items[index].title, english) << "in Hebrew now";
    }
    const auto& awake = *items[11].submenu;
    EXPECT_TRUE(awake.right_to_left);
    EXPECT_EQ(awake.items.front().title, tr("10 Minutes"));
    EXPECT_NE(awake.items.front().title, "10 Minutes");
  });
  core::save_config({{"language", "en"}});
}

// The menu-bar menu open, drawn into the gallery in the language given.
class TrayMenuPicture : public TrayTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    TrayTest::SetUp();
    ::unsetenv("KELBRIN_RESOURCES");  // the pinned fonts, which the picture is drawn in
  }
};

TEST_P(TrayMenuPicture, TheMenuOpenIsDrawnInTheInterfaceLanguage) {
  core::save_config({{"language", GetParam()}});
  start();
  const auto open = menu_by_click();
  const auto picture = on_main([&] {
    platform::Menu shown;
    shown.items = open.items;
    shown.right_to_left = tray()->menu->right_to_left;
    return platform::pictures::draw_menu(shown, open.highlighted, 2);
  });
  ::testing::add_to_gallery(std::string("menu-bar-menu-") + GetParam() + ".png", picture);
  const double width = picture.pixels_wide / 2.0;
  bool settings_shown = false;
  for (const auto& line : picture.record.lines)
    if (line.text == tr("Settings\u2026")) {
      settings_shown = true;
      // The titles start at the menu's leading edge: the right in Hebrew.
      if (rtl())
        EXPECT_GT(line.box.x, width / 2);
      else
        EXPECT_LT(line.box.x, width / 2);
    }
  EXPECT_TRUE(settings_shown);
  platform::sim::menu_key(platform::KEY_ESCAPE);
  settle_after_menu();
  core::save_config({{"language", "en"}});
}

INSTANTIATE_TEST_SUITE_P(Languages, TrayMenuPicture, ::testing::Values("en", "he"));

}  // namespace
}  // namespace ui
