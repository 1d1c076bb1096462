#include "platform/sim/terminal_screen.h"

#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "base/text.h"
#include "platform/desktop/accessibility.h"
#include "platform/desktop/accessibility_sim.h"
#include "platform/desktop/input_sources.h"
#include "platform/desktop/key_codes.h"
#include "platform/desktop/quartz_events.h"
#include "platform/desktop/run_loop.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/alert.h"
#include "platform/kit/menu.h"
#include "platform/kit/status_item.h"
#include "platform/kit/user_notification.h"
#include "platform/pictures/window_picture.h"
#include "platform/pictures/window_screen.h"
#include "platform/spelling/spell_checker.h"
#include "platform/system/sim_dir.h"

namespace platform::terminal {
namespace {

namespace text = base::text;
using namespace std::chrono_literals;

constexpr const char* HEBREW_LAYOUT = "com.apple.keylayout.Hebrew";
constexpr const char* KEY_HELP =
    "Type as on a US keyboard.  Ctrl-Z: \u2318Z   Tab, Shift-Tab: a suggestion   Ctrl-Space: English \u21C4 Hebrew   "
    "Alt+number: a window's button (hold Alt, type 1 then 5 for 15)   F9: the menu-bar item   F10: the latest notification   "
    "Ctrl-P: pictures of the windows   "
    "Ctrl-C or Ctrl-D: quit";

// F1 to F8: a modifier tapped twice, left then right Shift, Control, Option and Command.
struct FunctionKey {
  const char* sequence;  // what the terminal sends
  const char* name;      // the double tap's name
  int modifier;          // the modifier's key code
};
// F9 clicks the menu-bar item; F10 clicks the latest notification.
constexpr std::string_view STATUS_ITEM_KEY = "\x1b[20~";
constexpr std::string_view NOTIFICATION_KEY = "\x1b[21~";
constexpr FunctionKey FUNCTION_KEYS[] = {
    {"\x1bOP", "Left Shift", 56},     {"\x1bOQ", "Right Shift", 60},
    {"\x1bOR", "Left Control", 59},   {"\x1bOS", "Right Control", 62},
    {"\x1b[15~", "Left Option", 58},  {"\x1b[17~", "Right Option", 61},
    {"\x1b[18~", "Left Command", 55}, {"\x1b[19~", "Right Command", 54},
};

// What the last Ctrl-P wrote, for the screen.
std::mutex pictures_mu;
std::string pictures_written;

std::mutex help_mu;
std::function<std::string(int)> function_key_help;
std::function<bool()> work_pending;        // guarded by help_mu
std::function<bool()> suggestion_pending;  // guarded by help_mu

bool asks(const std::function<bool()>& hook) {
  std::function<bool()> pending;
  {
    std::lock_guard lock(help_mu);
    pending = hook;
  }
  return pending && pending();
}

bool pending_work() { return asks(work_pending); }

std::string function_keys_line() {
  std::function<std::string(int)> help;
  {
    std::lock_guard lock(help_mu);
    help = function_key_help;
  }
  std::string out;
  for (int i = 0; i < 8; ++i) {
    std::string what = help ? help(i) : std::string();
    out += "F" + std::to_string(i + 1) + " " + FUNCTION_KEYS[i].name + " \u00D72" +
           (what.empty() ? "" : ": " + what) + (i % 4 == 3 ? "\r\n" : "   ");
  }
  return out;
}

// The standard Hebrew layout over the US key positions.
std::optional<char32_t> hebrew_key(char32_t c) {
  static const std::u32string us = U"qwertyuiopasdfghjkl;'zxcvbnm,./";
  static const std::u32string he = U"/'\u05E7\u05E8\u05D0\u05D8\u05D5\u05DF\u05DD\u05E4"
                                   U"\u05E9\u05D3\u05D2\u05DB\u05E2\u05D9\u05D7\u05DC\u05DA"
                                   U"\u05E3,\u05D6\u05E1\u05D1\u05D4\u05E0\u05DE\u05E6\u05EA"
                                   U"\u05E5.";
  auto at = us.find(c);
  if (at == std::u32string::npos) return std::nullopt;
  return he[at];
}

struct FieldView {
  std::string app;
  std::optional<std::string> text;
  ax::Range selection{0, 0};
};

// The front application's focused field, as Accessibility shows it.
FieldView focused_field() {
  FieldView view;
  auto front = workspace::frontmost_application();
  if (!front) return view;
  view.app = front->localized_name;
  ax::Value focused;
  if (ax::copy_attribute_value(ax::create_application(front->pid), "AXFocusedUIElement",
                               focused) != ax::Error::Success)
    return view;
  const auto* element = focused.get<ax::Element>();
  if (!element) return view;
  ax::Value value, range;
  if (ax::copy_attribute_value(*element, "AXValue", value) == ax::Error::Success)
    if (const auto* s = value.get<std::string>()) view.text = *s;
  if (ax::copy_attribute_value(*element, "AXSelectedTextRange", range) == ax::Error::Success)
    if (const auto* r = range.get<ax::Range>()) view.selection = *r;
  return view;
}

std::string with_caret(const FieldView& view) {
  return terminal::with_caret(view.text.value_or(""), long(view.selection.location),
                              long(view.selection.length));
}

std::string source_name() {
  std::string id = tis::sim::current_id();
  if (id.find("Hebrew") != std::string::npos) return "Hebrew";
  if (id == tis::US_LAYOUT) return "U.S.";
  return id;
}

// A menu's items, one a line: ticked items marked, a submenu's item with an arrow, a styled
// title as its name and label.
std::string menu_lines(const std::vector<MenuItem>& items, std::size_t highlighted, bool active,
                       const std::string& indent) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    if (item.separator) {
      out += indent + "\u2500\u2500\u2500\u2500\r\n";
      continue;
    }
    std::string title = item.title;
    if (item.styled_title && !item.styled_title->label.empty())
      title = item.styled_title->name + "   " + item.styled_title->label;
    out += indent + (i == highlighted ? (active ? "\u25B8 " : "\u25B9 ") : "  ") +
           (item.state == 1 ? "\u2713 " : "") + title + (item.submenu ? "  \u203A" : "") +
           (item.enabled ? "" : " (off)") + "\r\n";
  }
  return out;
}

// The latest notifications delivered, oldest first.
constexpr std::size_t NOTES_SHOWN = 3;
std::vector<user_notifications::NotificationRequest> notes_shown() {
  auto all = user_notifications::sim::delivered();
  if (all.size() > NOTES_SHOWN) all.erase(all.begin(), all.end() - NOTES_SHOWN);
  return all;
}

// The desktop as lines of text; on the main thread, where the panels and the status item are
// written.
std::string draw() {
  std::string out = "Orvessa on the simulated Mac\r\n";
  std::string mark;
  for (const auto& item : sim::status_items())
    if (item->visible) mark += item->title.empty() ? "[" + item->image + "]" : item->title;
  out += "Menu bar: " + (mark.empty() ? std::string("-") : mark + "  (F9: click)") + "    Input: " +
         source_name() + "\r\n\r\n";
  FieldView view = focused_field();
  out += (view.app.empty() ? std::string("(no application)") : view.app) + "\r\n";
  out += view.text ? "  \u2502 " + text::replace_all(with_caret(view), "\n", "\r\n  \u2502 ")
                   : std::string("  (no text field has the keyboard)");
  out += "\r\n";
  out += terminal::draw_pop_ups();
  if (auto menu = sim::open_menu()) {
    out += "\r\n  \u250C menu (\u2191\u2193, \u2192 into a submenu, \u2190 out, Return, Esc)\r\n";
    out += menu_lines(menu->items, menu->highlighted, !menu->sub_highlighted, "  \u2502 ");
    const auto& open = menu->items[menu->highlighted];
    if (menu->sub_highlighted && open.submenu)
      out += menu_lines(open.submenu->items, *menu->sub_highlighted, true, "  \u2502     ");
  }
  for (const auto& note : notes_shown())
    out += "\r\nNotification: " + note.content.title + " \u2014 " + note.content.body;
  if (!notes_shown().empty()) out += "   (F10: click the latest)\r\n";
  for (const auto& alert : sim::shown_alerts())
    out += "\r\nNotice: " + alert.message_text + " \u2014 " + alert.informative_text + "\r\n";
  out += terminal::draw_windows();
  {
    std::lock_guard lock(pictures_mu);
    if (!pictures_written.empty())
      out += "\r\n" + text::replace_all(pictures_written, "\n", "\r\n");
  }
  out += "\r\n";
  out += KEY_HELP;
  out += "\r\n";
  out += function_keys_line();
  return out;
}

void write_out(const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(STDOUT_FILENO, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += std::size_t(n);
  }
}

// One decoded key of the terminal's bytes.
enum class Special { None, Quit, SwitchSource, Pictures, DoubleTap, Click, MenuBarClick };

// Alt held over a button's number: each digit comes as Esc and the digit; the digits gather in
// `digits` until another key comes (or, typed on the terminal, a pause).
constexpr std::size_t MOST_DIGITS = 4;
bool take_alt_digit(const std::string& bytes, std::size_t& i, std::string& digits) {
  if (i + 1 >= bytes.size() || bytes[i] != 0x1B || bytes[i + 1] < '0' || bytes[i + 1] > '9')
    return false;
  if (digits.size() < MOST_DIGITS) digits += bytes[i + 1];
  i += 2;
  return true;
}

// Presses the key window's button of the number the digits make, if any, and forgets them.
bool press_button(std::string& digits) {
  if (digits.empty()) return false;
  const int n = std::stoi(digits);
  digits.clear();
  main_run_loop().perform([n] { terminal::press_numbered_button(n); });
  return true;
}

// Enters the key that begins `bytes` at `i`, moving `i` past it.
Special enter_key(const std::string& bytes, std::size_t& i) {
  unsigned char c = static_cast<unsigned char>(bytes[i++]);
  auto press = [](int code) {
    if (!sim::menu_key(code)) quartz::sim::tap_key(code);  // a tracked menu takes its keys
  };
  if (c == 0x1B) {
    for (const auto& f : FUNCTION_KEYS) {
      std::string_view rest(f.sequence + 1);
      if (bytes.compare(i, rest.size(), rest) == 0) {
        i += rest.size();
        for (int tap = 0; tap < 2; ++tap) quartz::sim::tap_key(f.modifier);
        return Special::DoubleTap;
      }
    }
    if (bytes.compare(i, STATUS_ITEM_KEY.size() - 1, STATUS_ITEM_KEY.substr(1)) == 0) {
      i += STATUS_ITEM_KEY.size() - 1;
      for (const auto& item : sim::status_items())
        if (item->visible) {
          sim::click_status_item(item);
          break;
        }
      return Special::MenuBarClick;
    }
    if (bytes.compare(i, NOTIFICATION_KEY.size() - 1, NOTIFICATION_KEY.substr(1)) == 0) {
      i += NOTIFICATION_KEY.size() - 1;
      const auto notes = user_notifications::sim::delivered();
      if (!notes.empty())
        user_notifications::sim::click(notes.back().identifier,
                                       std::string(user_notifications::DefaultActionIdentifier));
      return Special::Click;
    }
    if (i + 1 < bytes.size() && bytes[i] == '[') {
      char dir = bytes[i + 1];
      int code = dir == 'A' ? 126 : dir == 'B' ? 125 : dir == 'C' ? 124 : dir == 'D' ? 123 : 0;
      if (code) {
        i += 2;
        press(code);
        return Special::None;
      }
      if (dir == 'Z') {  // Shift-Tab, which opens a suggestion's other choices
        i += 2;
        quartz::sim::key(platform::KEY_SHIFT, true);
        quartz::sim::tap_key(platform::KEY_TAB);
        quartz::sim::key(platform::KEY_SHIFT, false);
        return Special::None;
      }
    }
    press(platform::KEY_ESCAPE);
  } else if (c == '\r' || c == '\n') {
    press(platform::KEY_RETURN);
  } else if (c == 0x7F || c == 0x08) {
    quartz::sim::tap_key(platform::KEY_DELETE);
  } else if (c == '\t') {
    quartz::sim::tap_key(platform::KEY_TAB);
  } else if (c == 0x1A) {  // Ctrl-Z: Command-Z
    quartz::sim::key(platform::KEY_COMMAND, true);
    quartz::sim::tap_key(platform::KEY_Z);
    quartz::sim::key(platform::KEY_COMMAND, false);
  } else if (c == 0x00) {
    return Special::SwitchSource;
  } else if (c == 0x10) {  // Ctrl-P
    return Special::Pictures;
  } else if (c == 0x04) {
    return Special::Quit;
  } else if (c >= 0x20 && c < 0x7F) {
    quartz::sim::type(std::string(1, char(c)));
  }
  return Special::None;
}

// A picture of each open window of the program, written into the sim folder: the lines that
// name the files, "\n" after each. On the main thread.
std::string write_pictures() {
  std::string out;
  for (const auto& path : pictures::write_window_pictures(sim_dir() / "pictures"))
    out += "Picture: " + path.string() + "\n";
  return out.empty() ? "Picture: no window is open\n" : out;
}

void switch_source() {
  tis::sim::select_by_hand(source_name() == "Hebrew" ? tis::US_LAYOUT : HEBREW_LAYOUT);
}

bool word_end(char c) {
  return c == ' ' || c == '\r' || c == '\n' || c == 0x1A || c == '.' || c == ',' || c == '?' ||
         c == '!';
}

double cpu_seconds() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Waits until the program has finished with the last key: the focused field has kept its text
// and the process has been all but idle for `quiet`; at most `limit`.
void wait_idle(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  constexpr auto STEP = 25ms;
  constexpr double BUSY = 0.2;  // share of one processor that counts as working
  auto start = std::chrono::steady_clock::now();
  auto last_text = focused_field().text;
  double last_cpu = cpu_seconds();
  auto since = start;
  while (std::chrono::steady_clock::now() - start < limit) {
    std::this_thread::sleep_for(STEP);
    quartz::sim::settle();
    auto now_text = focused_field().text;
    double now_cpu = cpu_seconds();
    auto now = std::chrono::steady_clock::now();
    bool busy = now_cpu - last_cpu > BUSY * std::chrono::duration<double>(STEP).count();
    last_cpu = now_cpu;
    if (now_text != last_text || busy) {
      last_text = now_text;
      since = now;
    } else if (now - since >= quiet) {
      return;
    }
  }
}

// Whether the program still works on what the keys started. Work that ends as this looks may
// have left a key or a call on its way to the main thread (a held Return let go, which sends
// the chat message that starts an answer): once the router and the main thread have run what
// was queued, the program is asked again.
// A Tab takes the suggestion the keys before it are about to bring: it waits for the suggestion
// to show, as a typist waits for the ghost text.
void await_suggestion() {
  constexpr auto LONGEST = 5s;
  for (auto start = std::chrono::steady_clock::now();
       asks(suggestion_pending) && std::chrono::steady_clock::now() - start < LONGEST;)
    std::this_thread::sleep_for(10ms);
  wait_idle(200ms, 10000ms);
}

// The menu-bar item's menu opens once a double click can no longer come, a moment after the
// click, and the keys after the click are for it.
void await_menu() {
  constexpr auto LONGEST = 1s;
  for (auto start = std::chrono::steady_clock::now();
       !sim::open_menu() && std::chrono::steady_clock::now() - start < LONGEST;)
    std::this_thread::sleep_for(10ms);
}

bool working() {
  if (pending_work()) return true;
  quartz::sim::settle();
  std::promise<void> ran;
  main_run_loop().perform([&] { ran.set_value(); });
  ran.get_future().wait();
  return pending_work();
}

// How long Alt rests before the digits typed under it make a button's number.
constexpr int NUMBER_PAUSE_MS = 600;

struct termios saved_terminal;
std::atomic<bool> terminal_changed{false};
void restore_terminal() {
  if (terminal_changed.exchange(false)) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    write_out("\x1b[?25h\r\n");
  }
}

void quit_on_main(const std::function<void()>& quit) { main_run_loop().perform(quit); }

// The text editor prepare_desktop started, if it did.
std::atomic<pid_t> demo_editor{0};

// The program's own start-up, which opens windows of its own a moment in (the walkthrough on a
// first start, half a second in), lasts about this long.
constexpr auto START_UP = 1500ms;

// Piped keys are for the text field: a window the program opened in front of it on its own,
// before the first key, is left behind it.
void front_the_text_field(std::chrono::steady_clock::time_point started) {
  std::this_thread::sleep_until(started + START_UP);
  wait_idle(200ms, 10000ms);
  const pid_t editor = demo_editor.load();
  auto front = workspace::frontmost_application();
  if (editor && front && front->pid == ::getpid()) workspace::activate(editor);
}

}  // namespace

void prepare_desktop() {
  tis::sim::set_layout_map(HEBREW_LAYOUT, hebrew_key);
  tis::sim::set_enabled({tis::US_LAYOUT, HEBREW_LAYOUT});
  if (focused_field().text) return;
  pid_t pid = sim::launch({0, "TextEdit", "com.apple.TextEdit",
                           "/System/Applications/TextEdit.app"});
  workspace::activate(pid);
  demo_editor = pid;
  quartz::sim::set_line_breaking_app(pid);
  auto window = ax::sim::Node::make("AXWindow");
  window->frame(200, 150, 800, 500);
  auto field = ax::sim::TextField::make("", "AXTextArea");
  field->frame(220, 200, 760, 420);
  {
    std::lock_guard lock(ax::sim::tree_lock());
    window->add(field);
  }
  ax::sim::attach(pid, window);
  ax::sim::focus(pid, field);
}

void set_function_key_help(std::function<std::string(int index)> help) {
  std::lock_guard lock(help_mu);
  function_key_help = std::move(help);
}

void set_work_pending(std::function<bool()> pending) {
  std::lock_guard lock(help_mu);
  work_pending = std::move(pending);
}

void set_suggestion_pending(std::function<bool()> pending) {
  std::lock_guard lock(help_mu);
  suggestion_pending = std::move(pending);
}

void detach_screen() { restore_terminal(); }

void attach_screen(std::function<void()> quit) {
  prepare_desktop();
  if (::tcgetattr(STDIN_FILENO, &saved_terminal) == 0) {
    struct termios raw = saved_terminal;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);  // the interrupt key stays the interrupt
    raw.c_iflag &= ~tcflag_t(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
      terminal_changed = true;
      std::atexit(restore_terminal);
      write_out("\x1b[?25l");
    }
  }
  auto last = std::make_shared<std::string>();
  main_run_loop().schedule_timer(
      0.1, true,
      [last] {
        std::string screen = draw();
        if (screen == *last) return;
        *last = screen;
        write_out("\x1b[H\x1b[2J" + screen);
      },
      RunLoopCommonModes);
  std::thread([quit] {
    char buf[64];
    std::string digits;
    for (;;) {
      // A button's number is complete once Alt has rested a moment.
      struct pollfd in {STDIN_FILENO, POLLIN, 0};
      if (!digits.empty() && ::poll(&in, 1, NUMBER_PAUSE_MS) == 0) press_button(digits);
      ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) break;
      std::string bytes(buf, std::size_t(n));
      bool stop = false;
      for (std::size_t i = 0; i < bytes.size() && !stop;) {
        if (take_alt_digit(bytes, i, digits)) continue;
        press_button(digits);
        Special s = enter_key(bytes, i);
        if (s == Special::SwitchSource) switch_source();
        if (s == Special::Pictures)
          main_run_loop().perform([] {
            std::string written = write_pictures();
            std::lock_guard lock(pictures_mu);
            pictures_written = std::move(written);
          });
        stop = s == Special::Quit;
      }
      if (stop) break;
    }
    restore_terminal();
    quit_on_main(quit);
  }).detach();
}

void attach_pipe(std::function<void()> quit) {
  const auto started = std::chrono::steady_clock::now();
  prepare_desktop();
  std::thread([quit, started] {
    std::string bytes;
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) break;
      bytes.append(buf, std::size_t(n));
    }
    // Give the program time to start listening before the first key; keys typed in one burst
    // are a script, which expects the system's spell checker to have loaded.
    spell::sim::wait_until_loaded();
    front_the_text_field(started);
    std::string digits;
    for (std::size_t i = 0; i < bytes.size() || !digits.empty();) {
      if (take_alt_digit(bytes, i, digits)) continue;
      // A press may open the window the next keys are for.
      if (press_button(digits)) {
        wait_idle(200ms, 10000ms);
        continue;
      }
      char c = bytes[i];
      if (c == '\t') await_suggestion();
      Special s = enter_key(bytes, i);
      if (s == Special::Quit) break;
      if (s == Special::SwitchSource) switch_source();
      if (s == Special::Pictures) {
        wait_idle(200ms, 10000ms);
        std::promise<std::string> written;
        main_run_loop().perform([&] { written.set_value(write_pictures()); });
        write_out(written.get_future().get());
      }
      quartz::sim::settle();
      // A double tap runs a shortcut and a click opens a menu or a window, which the next keys
      // may be for.
      if (s == Special::MenuBarClick) await_menu();
      if (word_end(c) || s == Special::DoubleTap || s == Special::Click ||
          s == Special::MenuBarClick)
        wait_idle(200ms, 10000ms);
      else std::this_thread::sleep_for(15ms);
    }
    wait_idle(300ms, 10000ms);
    // A chat answer on its way from a model takes no processor time here, and may take a while.
    for (auto start = std::chrono::steady_clock::now();
         working() && std::chrono::steady_clock::now() - start < 60s;)
      std::this_thread::sleep_for(25ms);
    wait_idle(300ms, 10000ms);
    write_out(focused_field().text.value_or("") + "\n");
    std::promise<std::string> windows;
    main_run_loop().perform([&] { windows.set_value(terminal::draw_windows()); });
    std::string panels = windows.get_future().get();
    if (!panels.empty()) write_out(text::replace_all(panels, "\r\n", "\n"));
    quit_on_main(quit);
  }).detach();
}

}  // namespace platform::terminal
