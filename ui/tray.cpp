#include "ui/tray.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>

#include "base/clock.h"
#include "base/log.h"
#include "base/resources.h"
#include "core/app_info.h"
#include "core/backend.h"
#include "core/controller.h"
#include "core/hotkeys.h"
#include "core/settings.h"
#include "core/shortcuts.h"
#include "core/windows.h"
#include "mac/dispatch.h"
#include "mac/focused_field.h"
#include "mac/input_sources.h"
#include "mac/link_tap.h"
#include "mac/login_item.h"
#include "mac/notifications.h"
#include "mac/self_update.h"
#include "mac/shortcuts.h"
#include "mac/sleep_setting.h"
#include "mac/tips.h"
#include "mac/tray.h"
#include "memory/meetings.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/application.h"
#include "platform/kit/fonts.h"
#include "platform/kit/status_item.h"
#include "platform/kit/window.h"
#include "platform/sim/application_run.h"
#include "platform/system/bundle.h"
#include "platform/system/system_programs.h"
#include "ui/app_delegate.h"
#include "ui/clipboard_watcher.h"
#include "ui/interface_language.h"
#include "ui/meetings_window.h"
#include "ui/menu_items.h"
#include "ui/picture_text.h"
#include "ui/pictures.h"
#include "ui/settings_window.h"
#include "ui/snippets.h"
#include "ui/welcome.h"

namespace ui {
namespace {

namespace app = platform::application;

Tray* _tray = nullptr;  // main thread
std::atomic<bool> _interrupted{false};

extern "C" void on_interrupt(int) { _interrupted = true; }

// The menu's fonts: names in the standard menu font, shortcut labels smaller and greyer.
const platform::Font MENU_FONT{14, "regular", ""};
const platform::Font LABEL_FONT{12, "regular", ""};
constexpr const char* LABEL_COLOR = "secondaryLabelColor";
constexpr double LABEL_GAP = 30;

// Runs on a daemon thread of its own, holding the controller, so the main thread never waits
// for Accessibility.
void open_by_selection_aside(core::TextControl& control) {
  std::thread([held = control.shared_from_this()] {
    try {
      held->open_by_selection();
    } catch (const std::exception& e) {
      base::log::failed("Opening the selection", e);
    }
  }).detach();
}

// The helper's dictation modules, installed in the background; whatever comes of it is its
// own business. The child is waited for on a thread of its own so it never lingers unreaped.
void install_dictation() {
  base::ProcessOptions options;
  options.argv = {platform::program_path(core::VIMBRY().string()), "--install-dictation"};
  options.discard_stderr = true;
  std::shared_ptr<base::Child> child;
  try {
    child = std::make_shared<base::Child>(options);
  } catch (const base::ProcessError&) {
    return;
  }
  std::thread([child] {
    child->read_all_stdout();
    child->wait();
  }).detach();
}

// Emoticon snippets and tone commands, each on its own: a failed write leaves the other to be
// done.
void seed_clipboard() {
  for (auto [what, seed] : {std::pair{"Adding the emoticon snippets", &_add_emoticons},
                            std::pair{"Adding the tone commands", &_add_tones}}) {
    try {
      seed();
    } catch (const std::exception& e) {
      base::log::failed(what, e);
    }
  }
}

// A main menu with the Edit commands, so that their Command keys work in the program's own
// text fields.
std::shared_ptr<platform::Menu> edit_menu() {
  auto edit = std::make_shared<platform::Menu>();
  for (const auto& [title, key] : {std::pair{"Cut", "x"}, std::pair{"Copy", "c"},
                                   std::pair{"Paste", "v"}, std::pair{"Select All", "a"}}) {
    platform::MenuItem command;
    command.title = title;
    command.key_equivalent = key;
    edit->items.push_back(command);
  }
  platform::MenuItem holder;
  holder.title = "Edit";
  holder.submenu = edit;
  auto main = std::make_shared<platform::Menu>();
  main->items.push_back(holder);
  return main;
}

void hot_key_pass() {
  std::string front;
  try {
    front = mac::front_app();
  } catch (const std::exception&) {
  }
  mac::sync_hot_keys(mac::paused(), !front.empty() && core::is_off_app(front));
}

// Set once, the first time the installed application runs from where it was installed: a user
// who turns the login item off later is not overruled.
void login_item_once() {
  if (!mac::packaged()) return;
  if (core::setting_on("login_item")) return;
  if (platform::main_bundle_path().starts_with("/Volumes/")) return;
  mac::set_launch_at_login(true);
  core::save_config_or_log({{"login_item", true}});
}

}  // namespace

std::function<void()>& settings_opener() {
  static auto* opener = new std::function<void()>;
  return *opener;
}

Tray* tray() { return _tray; }

Tray::Tray(core::TextControl& control, std::shared_ptr<platform::StatusItem> item)
    : status_item(std::move(item)), control_(control) {
  menu = std::make_shared<platform::Menu>();
  auto& m = menu->items;
  m.push_back(this->item("Meetings\u2026", &Tray::meetings));
  m.push_back(this->item("Dictate\u2026", &Tray::dictate, DICTATE_TAG));
  m.push_back(separator());
  m.push_back(this->item("Chat with AI\u2026", &Tray::chat));
  auto commands = this->item("AI Commands", nullptr, COMMANDS_TAG);
  commands.submenu = std::make_shared<platform::Menu>();
  m.push_back(commands);
  m.push_back(separator());
  m.push_back(this->item("Clipboard History\u2026", &Tray::clipboard));
  m.push_back(this->item("Select Text from Screen\u2026", &Tray::grabText));
  m.push_back(separator());
  m.push_back(this->item("Settings\u2026", &Tray::settings, 0, ","));
  m.push_back(this->item("Pause", &Tray::togglePause));
  auto awake_item = this->item("Keep Mac Awake", nullptr, AWAKE_TAG);
  awake_item.submenu = std::make_shared<platform::Menu>();
  for (const auto& [title, seconds] : AWAKE_TIMES)
    awake_item.submenu->items.push_back(this->item(std::string(title), &Tray::keepAwake, seconds));
  awake_item.submenu->items.push_back(separator());
  awake_item.submenu->items.push_back(
      this->item("Even with the Lid Closed", &Tray::lidAwake, LID_TAG));
  m.push_back(awake_item);
  m.push_back(separator());
  m.push_back(this->item("How to Use Orvessa\u2026", &Tray::welcome));
  m.push_back(this->item("Check for Updates\u2026", &Tray::checkUpdates));
  m.push_back(separator());
  m.push_back(this->item("Quit Orvessa", &Tray::quit, 0, "q"));
  const bool right_to_left = rtl();
  menu->right_to_left = right_to_left;
  for (auto& i : m)
    if (i.submenu) i.submenu->right_to_left = right_to_left;
}

Tray::~Tray() { end_awake(); }

platform::MenuItem Tray::item(const std::string& english,
                              void (Tray::*action)(const platform::MenuItem&), int tag,
                              const std::string& key) {
  platform::MenuItem made;
  made.title = tr(english);
  made.represented_object = english;
  made.tag = tag;
  made.key_equivalent = key;
  if (action) made.action = [this, action](const platform::MenuItem& sender) { (this->*action)(sender); };
  return made;
}

// ---- The menu's actions

void Tray::meetings(const platform::MenuItem&) { show_meetings(); }

void Tray::dictate(const platform::MenuItem&) { control_.toggle_dictation(); }

void Tray::chat(const platform::MenuItem&) { control_.open_chat(); }

void Tray::clipboard(const platform::MenuItem&) { core::backend().windows().show_clipboard(); }

void Tray::grabText(const platform::MenuItem&) {
  auto open_window_on = [held = control_.shared_from_this()](const std::string& text) {
    held->queue_read(text);
  };
  core::backend().windows().grab_text(open_window_on);
}

void Tray::settings(const platform::MenuItem&) {
  if (settings_opener()) settings_opener()();
}

void Tray::welcome(const platform::MenuItem&) { show_welcome(); }

void Tray::checkUpdates(const platform::MenuItem&) {
  mac::check_for_update(true, detail::_update_source());
}

void Tray::runBuiltIn(const platform::MenuItem& sender) {
  for (auto& action : core::actions(control_))
    if (action.setting == sender.represented_object) {
      action.run();
      return;
    }
}

void Tray::runCommand(const platform::MenuItem& sender) { control_.run_command(sender.tag); }

void Tray::togglePause(const platform::MenuItem&) {
  const bool paused = !control_.paused;
  control_.paused = paused;
  for (auto& i : menu->items)
    if (i.action && (i.represented_object == "Pause" || i.represented_object == "Resume")) {
      i.represented_object = paused ? "Resume" : "Pause";
      i.title = tr(i.represented_object);
    }
  mac::set_idle_symbol(paused ? PAUSED_SYMBOL : IDLE_MARK);
  mac::show_icon();
}

// ---- The status item

void Tray::iconClicked() {
  if (control_.dictation.get()) {
    control_.toggle_dictation();  // stops it
    return;
  }
  if (app::current_event_type() == app::EventType::rightMouseUp) {
    showMenu();
    return;
  }
  if (waiting) {
    waiting->invalidate();
    waiting.reset();
    open_by_selection_aside(control_);
    return;
  }
  waiting = platform::main_run_loop().schedule_timer(
      std::min(app::double_click_interval(), DOUBLE_CLICK), false, [this] { showMenu(); });
}

void Tray::showMenu() {
  waiting.reset();
  if (auto* dictate_item = menu->item_with_tag(DICTATE_TAG)) {
    dictate_item->represented_object = control_.dictation.get() ? "Stop Dictation" : "Dictate\u2026";
    dictate_item->title = tr(dictate_item->represented_object);
  }
  tickAwake();
  fillCommands();
  status_item->menu = menu;
  status_item->perform_click();
  status_item->menu.reset();
}

void Tray::fillCommands() {
  auto* commands = menu->item_with_tag(COMMANDS_TAG);
  if (!commands) return;
  auto& rows = commands->submenu->items;
  rows.clear();
  struct Row {
    std::string name, key, represented;
    long index;
  };
  const auto s = core::settings();
  std::vector<Row> built_in, own;
  for (const auto& command : BUILT_IN)
    built_in.push_back({tr(std::string(command.name)),
                        core::setting_text(*s, command.setting), std::string(command.setting), 0});
  if (s->contains("commands") && (*s)["commands"].is_array()) {
    long index = 0;
    for (const auto& command : (*s)["commands"]) {
      own.push_back({core::setting_text(command, "name"), core::setting_text(command, "key"), "",
                     index});
      ++index;
    }
  }
  auto label_of = [](const std::string& key) {
    return key.empty() || key == "off" || key == "fn" ? std::string() : tr(core::hotkey_label(key));
  };
  double widest_name = 0, widest_label = 0;
  for (const auto* list : {&built_in, &own})
    for (const auto& row : *list) {
      widest_name = std::max(widest_name, platform::fonts::width(row.name, MENU_FONT));
      widest_label = std::max(widest_label, platform::fonts::width(label_of(row.key), LABEL_FONT));
    }
  const double tab_stop = widest_name + LABEL_GAP + widest_label;
  auto styled = [&](const Row& row, void (Tray::*action)(const platform::MenuItem&), int tag) {
    platform::MenuItem made = item(row.name, action, tag);
    made.title = row.name;
    made.represented_object = row.represented;
    made.styled_title = platform::StyledMenuTitle{row.name, MENU_FONT, label_of(row.key),
                                                  LABEL_FONT, LABEL_COLOR, tab_stop};
    return made;
  };
  for (const auto& row : built_in) rows.push_back(styled(row, &Tray::runBuiltIn, 0));
  rows.push_back(separator());
  if (own.empty()) {
    rows.push_back(item("Add AI Commands in Settings\u2026", &Tray::settings));
    return;
  }
  for (const auto& row : own) rows.push_back(styled(row, &Tray::runCommand, int(row.index)));
}

// ---- Keep Mac Awake

void Tray::end_awake() {
  if (!awake) return;
  // Ended and reaped before anything else starts, so no keep-awake child lingers.
  if (awake->running()) awake->kill(SIGTERM);
  awake->wait();
  awake.reset();
}

void Tray::keepAwake(const platform::MenuItem& sender) {
  const bool was_ticked = sender.state == 1;
  end_awake();
  if (!was_ticked) {
    base::ProcessOptions options;
    options.argv = {platform::program_path("/usr/bin/caffeinate"), "-di", "-w",
                    std::to_string(::getpid())};
    if (sender.tag > 0) {
      options.argv.push_back("-t");
      options.argv.push_back(std::to_string(sender.tag));
    }
    options.discard_stderr = true;
    try {
      awake = std::make_unique<base::Child>(options);
      awake_tag = sender.tag;
    } catch (const base::ProcessError& e) {
      base::log::failed("Keeping the Mac awake", e);
    }
  }
  tickAwake();
}

void Tray::tickAwake() {
  const bool running = awake && awake->running();
  const bool lid_state = mac::sleep_disabled();
  auto* awake_item = menu->item_with_tag(AWAKE_TAG);
  if (!awake_item) return;
  awake_item->state = running || lid_state ? 1 : 0;
  for (auto& duration : awake_item->submenu->items) {
    if (duration.separator) continue;
    duration.state = duration.tag == LID_TAG ? lid_state : running && duration.tag == awake_tag;
  }
}

void Tray::lidAwake(const platform::MenuItem&) {
  const bool wanted = !mac::sleep_disabled();
  if (wanted &&
      !mac::_ask(
          tr("Keep the Mac awake with the lid closed?"),
          tr("It won't sleep at all until you turn this off or quit Orvessa, even in a bag, where "
             "it can get hot and drain the battery. macOS asks for your password to allow it."),
          {tr("Keep Awake"), tr("Cancel")}))
    return;
  if (mac::set_sleep_disabled(wanted)) lid = wanted;
  tickAwake();
}

void Tray::lid_off() {
  if (lid && mac::sleep_disabled()) mac::set_sleep_disabled(false);
}

// ---- Quitting

void Tray::quit(const platform::MenuItem&) {
  if (control_.meeting.get() &&
      !mac::_ask(tr("A meeting is being recorded"),
                         tr("Quit anyway? What was heard so far is kept, and summarized the next "
                            "time Orvessa opens."),
                         {tr("Quit"), tr("Cancel")}))
    return;
  wind_down();
  app::terminate();
}

void Tray::wind_down() {
  if (wound_down_) return;
  wound_down_ = true;
  memory::meetings::stop_meeting(control_, true);
  lid_off();
}

// ---- The application delegate

bool Tray::should_handle_reopen() {
  // Without the icon, opening the program again is the only way into Settings.
  if (_icon_hidden(*status_item)) settings({});
  return true;
}

void Tray::did_become_active() {
  if (!app::modal_window()) return;
  platform::main_run_loop().schedule_timer(
      0.05, false,
      [] {
        auto modal = app::modal_window();
        if (!modal) return;
        auto key = platform::application::key_window();
        if (key && key != modal) return;
        modal->make_key_and_order_front();
      },
      platform::ModalPanelRunLoopMode);
}

bool _icon_hidden(const platform::StatusItem& status_item) {
  const auto& place = status_item.place;
  if (!place.has_window || !status_item.visible) return true;
  if (!place.occlusion_visible) return true;
  const auto& left = place.auxiliary_top_left;
  const auto& right = place.auxiliary_top_right;
  if (right.width <= 0 || right.height <= 0) return false;
  // Behind the notch: between the menu bar's two parts, measured from the screen's left edge.
  const double centre = place.center_x - place.screen.x;
  return centre > left.x + left.width && centre < right.x;
}

namespace detail {

mac::UpdateSource& _update_source() {
  static auto* source = new mac::UpdateSource;
  return *source;
}

void where(int pass) {
  if (!_tray) return;
  const bool hidden = _icon_hidden(*_tray->status_item);
  base::log::line(hidden ? "Menu bar icon: hidden" : "Menu bar icon: shown");
  if (!hidden) return;
  if (pass == 1) {
    platform::main_run_loop().schedule_timer(HIDDEN_ICON_SECOND_LOOK, false, [] { where(2); });
    return;
  }
  if (core::setting_on("told_icon_hidden")) return;
  core::save_config_or_log({{"told_icon_hidden", true}});
  if (mac::_ask(
          tr("Orvessa's icon is hidden"),
          tr("The menu bar is full, and Orvessa's icon is behind the camera notch. Turn off some "
             "icons in System Settings \u2192 Menu Bar, then hold \u2318 and drag Orvessa's icon "
             "next to the clock. Until then, open Orvessa again from Applications to get to its "
             "Settings."),
          {tr("Open Menu Bar Settings"), tr("OK")}))
    platform::workspace::open_url(std::string(MENU_BAR_PANE));
}

void quit_now() {
  if (_tray) _tray->wind_down();
  mac::remove_status_item();
  app::terminate();
}

}  // namespace detail

void run_tray(core::TextControl& control) {
  auto& loop = platform::main_run_loop();
  // 1. A menu-bar application; outside its bundle, the icon beside the program.
  app::set_activation_policy(app::ActivationPolicy::Accessory);
  if (!mac::packaged()) app::set_application_icon((base::resources_dir() / "orvessa.icns").string());
  // 2. to 5.
  mac::watch_layout();
  app::set_main_menu(edit_menu());
  mac::attach_control(control);
  install_dictation();
  // 6. The delegate and the status item.
  auto status_item = mac::make_status_item();
  Tray delegate(control, status_item);
  _tray = &delegate;
  status_item->action = [] {
    if (_tray) _tray->iconClicked();
  };
  app::set_delegate({.should_handle_reopen = [](bool) { return _tray ? _tray->should_handle_reopen() : true; },
                     .did_become_active = [] {
                       if (_tray) _tray->did_become_active();
                     },
                     // The terminal's end and the Dock's Quit end the application without a
                     // word to the menu: the run's end is where they are seen.
                     .will_terminate = [] {
                       if (_tray) _tray->wind_down();
                     }});
  app_delegate().settings = [] {
    if (_tray) _tray->settings({});
  };
  // Settings is this module's own window; a test may have put another opener in its place.
  const bool own_settings = !settings_opener();
  if (own_settings) settings_opener() = open_settings;
  // 7. to 12. Every timer in the default mode only, so none fires under a modal dialog.
  std::vector<std::shared_ptr<platform::RunLoop::Timer>> timers;
  timers.push_back(loop.schedule_timer(HIDDEN_ICON_FIRST_LOOK, false, [] { detail::where(1); }));
  auto check = [] { mac::check_for_update(false, detail::_update_source()); };
  timers.push_back(loop.schedule_timer(UPDATE_FIRST_CHECK, false, check));
  timers.push_back(loop.schedule_timer(UPDATE_EVERY, true, check));
  timers.push_back(loop.schedule_timer(INTERRUPTED_OFFER, false, [&control] { offer_interrupted(control); }));
  timers.push_back(loop.schedule_timer(WARM_VISION_AFTER, false, _warm_vision));
  seed_clipboard();
  mac::start_link_tap([] { return mac::paused(); });
  timers.push_back(loop.schedule_timer(HOT_KEY_TICK, true, hot_key_pass));
  if (welcome_due()) timers.push_back(loop.schedule_timer(WELCOME_DELAY, false, [] { show_welcome(); }));
  // 13. to 16.
  login_item_once();
  timers.push_back(loop.schedule_timer(CLIPBOARD_TICK, true, [] {
    if (!mac::paused()) watch_clipboard();
  }));
  auto tips_stop = std::make_shared<base::Event>();
  std::thread tips([tips_stop] { mac::tips_loop(tips_stop); });
  mac::watch_notes();
  // 17. and 18. The interrupt, handled on the main thread within a quarter of a second; a
  // termination signal (a logout, `kill`) is the same way out.
  _interrupted = false;
  auto* interrupt_before = std::signal(SIGINT, on_interrupt);
  auto* termination_before = std::signal(SIGTERM, on_interrupt);
  timers.push_back(loop.schedule_timer(INTERRUPT_TICK, true, [] {
    if (_interrupted.exchange(false)) detail::quit_now();
  }));
  // 19.
  app::run();
  std::signal(SIGINT, interrupt_before);
  std::signal(SIGTERM, termination_before);
  tips_stop->set();
  tips.join();
  for (auto& timer : timers) timer->invalidate();
  app::set_delegate({});
  app_delegate().settings = nullptr;
  if (own_settings) settings_opener() = nullptr;
  _tray = nullptr;
  mac::remove_status_item();
  // The caller's controller may go once the run is over; nothing may reach it through here.
  mac::detach_control();
}

}  // namespace ui
