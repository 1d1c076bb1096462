#include "platform/desktop/quartz_events.h"

#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "base/clock.h"
#include "base/text.h"
#include "platform/desktop/accessibility_sim.h"
#include "platform/desktop/input_sources.h"
#include "platform/desktop/key_codes.h"
#include "platform/desktop/pasteboard.h"
#include "platform/desktop/run_loop.h"
#include "platform/desktop/workspace.h"

namespace platform::quartz {

class Tap {
 public:
  Tap(std::uint64_t m, TapCallback cb) : mask(m), callback(std::move(cb)) {}
  std::uint64_t mask;
  TapCallback callback;
  std::atomic<bool> enabled{true};
};

namespace {

constexpr std::uint64_t MODIFIERS =
    FlagMaskShift | FlagMaskControl | FlagMaskAlternate | FlagMaskCommand;

// A modifier key: the device-independent flag it sets and its own device bit.
struct ModifierKey {
  int keycode;
  std::uint64_t flag;
  std::uint64_t device;
};
constexpr ModifierKey MODIFIER_KEYS[] = {
    {KEY_RIGHT_COMMAND, FlagMaskCommand, DeviceRightCommand},   {KEY_COMMAND, FlagMaskCommand, DeviceLeftCommand},
    {KEY_SHIFT, FlagMaskShift, DeviceLeftShift},        {KEY_CAPS_LOCK, FlagMaskAlphaShift, 0},
    {KEY_OPTION, FlagMaskAlternate, DeviceLeftAlternate}, {KEY_CONTROL, FlagMaskControl, DeviceLeftControl},
    {KEY_RIGHT_SHIFT, FlagMaskShift, DeviceRightShift},       {KEY_RIGHT_OPTION, FlagMaskAlternate, DeviceRightAlternate},
    {KEY_RIGHT_CONTROL, FlagMaskControl, DeviceRightControl},   {KEY_FUNCTION, FlagMaskSecondaryFn, 0},
};

const ModifierKey* modifier_key(int keycode) {
  for (const ModifierKey& m : MODIFIER_KEYS)
    if (m.keycode == keycode) return &m;
  return nullptr;
}

// One routing job: an event to pass through the taps, or a tap to turn off.
struct Item {
  EventRef event;
  std::shared_ptr<Tap> turned_off;
  EventType reason = TapDisabledByTimeout;
};

struct Router {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<Item> queue;
  std::uint64_t queued = 0, routed = 0;  // events numbered in the order posted
  bool busy = false;
  bool stopping = false;
  std::thread thread;
  std::vector<std::shared_ptr<Tap>> taps;
  std::uint64_t keyboard_flags = 0;  // the device bits of the modifiers held, and their flags
  std::pair<double, double> pointer{0, 0};
  std::function<void(const Event&)> own_key_dispatch;  // kept across resets: it is the program's
  // When the keyboard or the mouse was last used (monotonic seconds); none since the start,
  // which the first look then takes as the last use.
  std::optional<double> last_input;
  std::vector<Event> delivered;
  std::vector<Event> clicks;
  std::vector<std::pair<double, double>> warps;
  bool associated = true;
  std::vector<std::string> actions;
  std::vector<std::function<void(const Event&)>> observers;
  std::map<pid_t, sim::ClipboardApp> clipboard_apps;
  std::set<pid_t> line_breaking_apps;
};

Router& router() {
  static Router r;
  return r;
}

// The modifier flags of the keys held: each flag while any key that sets it is down.
std::uint64_t flags_of(std::uint64_t devices, bool caps, bool fn) {
  std::uint64_t flags = devices;
  for (const ModifierKey& m : MODIFIER_KEYS)
    if (m.device && (devices & m.device)) flags |= m.flag;
  if (caps) flags |= FlagMaskAlphaShift;
  if (fn) flags |= FlagMaskSecondaryFn;
  return flags;
}

std::string chord_label(const Event& e) {
  std::string label;
  if (e.flags & FlagMaskControl) label += "⌃";
  if (e.flags & FlagMaskAlternate) label += "⌥";
  if (e.flags & FlagMaskShift) label += "⇧";
  if (e.flags & FlagMaskCommand) label += "⌘";
  const std::u16string plain = tis::translate_key(e.keycode, false);
  label += plain.empty() ? std::to_string(e.keycode) : base::text::upper(base::text::from_u16(plain));
  return label;
}

// Whether the unit before `at` ends a character outside the Basic Multilingual Plane.
bool pair_before(const std::u16string& text, long at) {
  return at >= 2 && text[at - 1] >= 0xDC00 && text[at - 1] <= 0xDFFF && text[at - 2] >= 0xD800 &&
         text[at - 2] <= 0xDBFF;
}

// Left Arrow in a text field: a selection collapses to its start, else the caret steps back
// one character.
void caret_left_in(pid_t pid) {
  auto field = std::dynamic_pointer_cast<ax::sim::TextField>(ax::sim::focused(pid));
  if (!field) return;
  std::lock_guard tree(ax::sim::tree_lock());
  auto [start, length] = field->selection();
  if (length == 0 && start > 0) start -= pair_before(field->units(), start) ? 2 : 1;
  field->select(start, 0);
}

// Command-C in an application that copies: its selection and styled forms on the pasteboard.
void copy_from(pid_t pid, const sim::ClipboardApp& app) {
  if (!app.copies) return;
  std::string text = app.text.value_or("");
  if (!app.text) {
    auto field = std::dynamic_pointer_cast<ax::sim::TextField>(ax::sim::focused(pid));
    if (field) {
      std::lock_guard tree(ax::sim::tree_lock());
      auto [start, length] = field->selection();
      text = base::text::from_u16(field->units().substr(std::size_t(start), std::size_t(length)));
    }
  }
  pasteboard::clear_contents();
  pasteboard::set_string(text);
  for (const auto& [type, bytes] : app.forms) {
    if (app.forms_never)
      pasteboard::sim::promise(type, bytes, std::nullopt);
    else if (app.forms_after)
      pasteboard::sim::promise(type, bytes, app.forms_after);
    else
      pasteboard::set_data(bytes, type);
  }
}

// Command-V: the pasteboard's plain string in place of the focused field's selection.
void paste_into(pid_t pid) {
  auto text = pasteboard::string_for_type();
  auto field = std::dynamic_pointer_cast<ax::sim::TextField>(ax::sim::focused(pid));
  if (!text || !field) return;
  std::lock_guard tree(ax::sim::tree_lock());
  auto [start, length] = field->selection();
  field->replace(start, length, base::text::to_u16(*text));
}

// What the front application does with a key-down: its focused text field takes the text,
// Delete erases before the caret (or the selection), Return sends (breaks the line in a text
// editor), Shift-Return breaks the line.
void apply(const Event& e, Router& r) {
  if (e.type != KeyDown) return;
  auto front = workspace::frontmost_application();
  if (!front) return;
  if (front->pid == getpid()) {
    // The program's own windows: the key reaches them on the main thread, as AppKit delivers.
    std::function<void(const Event&)> dispatch;
    {
      std::lock_guard lock(r.mu);
      dispatch = r.own_key_dispatch;
    }
    if (dispatch) main_run_loop().perform([key = e, dispatch] { dispatch(key); });
    return;
  }
  if (e.flags & (FlagMaskCommand | FlagMaskControl)) {
    const bool command_only = (e.flags & MODIFIERS) == FlagMaskCommand;
    const bool copy = e.keycode == KEY_C && command_only;
    const bool paste = e.keycode == KEY_V && command_only;
    sim::ClipboardApp clipboard;
    {
      std::lock_guard lock(r.mu);
      r.actions.push_back(copy ? "copy" : "shortcut " + chord_label(e));
      auto it = r.clipboard_apps.find(front->pid);
      if (it == r.clipboard_apps.end() || !(copy || paste)) return;
      clipboard = it->second;
      // The count of pastes still to ignore is the application's own state.
      if (paste && it->second.ignore_pastes > 0) --it->second.ignore_pastes;
    }
    if (copy)
      copy_from(front->pid, clipboard);
    else if (clipboard.ignore_pastes == 0)
      paste_into(front->pid);
    return;
  }
  if (e.keycode == KEY_LEFT) {
    caret_left_in(front->pid);
    return;
  }
  std::u16string insert;
  bool erase = false;
  if (e.keycode == platform::KEY_DELETE) {
    erase = true;
  } else if (e.keycode == platform::KEY_RETURN || e.keycode == platform::KEY_ENTER) {
    if (!(e.flags & FlagMaskShift)) {
      std::lock_guard lock(r.mu);
      if (!r.line_breaking_apps.contains(front->pid)) {
        r.actions.push_back("send");
        return;
      }
    }
    insert = u"\n";
  } else {
    insert = e.unicode;
    for (char16_t& c : insert)
      if (c == u'\r') c = u'\n';
  }
  auto field = std::dynamic_pointer_cast<ax::sim::TextField>(ax::sim::focused(front->pid));
  if (!field) return;
  std::lock_guard tree(ax::sim::tree_lock());
  const std::u16string text = field->units();
  auto [start, length] = field->selection();
  if (erase && length == 0 && start > 0) {
    // A character outside the Basic Multilingual Plane goes as a whole.
    const long n = pair_before(text, start) ? 2 : 1;
    start -= n;
    length = n;
  }
  if (!erase && insert.empty()) return;
  field->replace(start, length, insert);
}

void route(Item item, Router& r) {
  if (item.turned_off) {
    item.turned_off->enabled = false;
    auto note = std::make_shared<Event>();
    note->type = item.reason;
    item.turned_off->callback(*item.turned_off, item.reason, note);
    return;
  }
  EventRef e = item.event;
  std::vector<std::shared_ptr<Tap>> taps;
  {
    std::lock_guard lock(r.mu);
    taps = r.taps;
  }
  for (const auto& tap : taps) {
    if (!tap->enabled || !(tap->mask & mask_bit(e->type))) continue;
    e = tap->callback(*tap, e->type, e);
    if (!e) return;
  }
  if (e->type != KeyDown && e->type != KeyUp) {
    if (e->type != FlagsChanged) {
      std::lock_guard lock(r.mu);
      r.clicks.push_back(*e);
    }
    return;
  }
  apply(*e, r);
  std::vector<std::function<void(const Event&)>> observers;
  {
    std::lock_guard lock(r.mu);
    r.delivered.push_back(*e);
    observers = r.observers;
  }
  for (auto& fn : observers) fn(*e);
}

void run_router(Router& r) {
  std::unique_lock lock(r.mu);
  for (;;) {
    r.cv.wait(lock, [&] { return r.stopping || !r.queue.empty(); });
    if (r.queue.empty()) return;
    Item item = std::move(r.queue.front());
    r.queue.pop_front();
    r.busy = true;
    lock.unlock();
    route(std::move(item), r);
    lock.lock();
    r.busy = false;
    ++r.routed;
    r.cv.notify_all();
  }
}

// Queues the items in order; a thread other than the routing one waits until the last has
// been routed, so a program's keystrokes have reached the application when posting returns.
void enqueue(std::vector<Item> items) {
  if (items.empty()) return;
  Router& r = router();
  std::unique_lock lock(r.mu);
  if (!r.thread.joinable()) {
    r.stopping = false;
    r.thread = std::thread([&r] { run_router(r); });
  }
  for (Item& item : items) r.queue.push_back(std::move(item));
  r.queued += items.size();
  const std::uint64_t last = r.queued;
  r.cv.notify_all();
  if (std::this_thread::get_id() == r.thread.get_id()) return;
  r.cv.wait(lock, [&] { return r.stopping || r.routed >= last; });
}
void enqueue(Item item) {
  std::vector<Item> one;
  one.push_back(std::move(item));
  enqueue(std::move(one));
}

EventRef keyboard_event(int keycode, bool down) {
  Router& r = router();
  auto e = std::make_shared<Event>();
  e->keycode = keycode;
  e->source_pid = 0;
  {
    std::lock_guard lock(r.mu);
    if (const ModifierKey* m = modifier_key(keycode)) {
      const bool caps = r.keyboard_flags & FlagMaskAlphaShift;
      const bool fn = r.keyboard_flags & FlagMaskSecondaryFn;
      std::uint64_t devices = r.keyboard_flags & ~(MODIFIERS | FlagMaskAlphaShift | FlagMaskSecondaryFn);
      if (m->device) devices = down ? devices | m->device : devices & ~m->device;
      r.keyboard_flags = flags_of(devices, m->flag == FlagMaskAlphaShift ? down : caps,
                                  m->flag == FlagMaskSecondaryFn ? down : fn);
      e->type = FlagsChanged;
      e->flags = r.keyboard_flags;
      return e;
    }
    e->type = down ? KeyDown : KeyUp;
    e->flags = r.keyboard_flags;
  }
  // A key types what the input source current when it is pressed gives, as the window server
  // sets an event's characters when it makes it: a key pressed before the keyboard switches
  // and routed after keeps its characters.
  e->unicode = tis::translate_key(keycode, e->flags & FlagMaskShift);
  return e;
}

}  // namespace

std::shared_ptr<EventSource> create_source(EventSource::State state) {
  return std::make_shared<EventSource>(EventSource{state});
}

EventRef create_keyboard_event(const std::shared_ptr<EventSource>&, int keycode, bool down) {
  auto e = std::make_shared<Event>();
  e->type = down ? KeyDown : KeyUp;
  e->keycode = keycode;
  e->source_pid = getpid();
  return e;
}

EventRef create_copy(const Event& event) { return std::make_shared<Event>(event); }

void post(EventRef event) {
  if (event) enqueue(Item{std::move(event), nullptr});
}

void post_all(const std::vector<EventRef>& events) {
  std::vector<Item> items;
  items.reserve(events.size());
  for (const EventRef& e : events)
    if (e) items.push_back(Item{e, nullptr});
  enqueue(std::move(items));
}

std::shared_ptr<Tap> create_tap(std::uint64_t event_mask, TapCallback callback) {
  auto tap = std::make_shared<Tap>(event_mask, std::move(callback));
  Router& r = router();
  std::lock_guard lock(r.mu);
  r.taps.push_back(tap);
  return tap;
}

void tap_enable(Tap& tap, bool enable) { tap.enabled = enable; }
bool tap_is_enabled(const Tap& tap) { return tap.enabled; }

std::uint64_t flags_state() {
  Router& r = router();
  std::lock_guard lock(r.mu);
  return r.keyboard_flags;
}

void set_own_key_dispatch(std::function<void(const Event&)> dispatch) {
  Router& r = router();
  std::lock_guard lock(r.mu);
  r.own_key_dispatch = std::move(dispatch);
}

std::pair<double, double> mouse_location() {
  Router& r = router();
  std::lock_guard lock(r.mu);
  return r.pointer;
}

double seconds_since_last_input() {
  Router& r = router();
  std::lock_guard lock(r.mu);
  const double now = base::clock().monotonic();
  if (!r.last_input) r.last_input = now;
  return now - *r.last_input;
}

void warp_mouse_cursor_position(double x, double y) {
  Router& r = router();
  std::lock_guard lock(r.mu);
  r.pointer = {x, y};
  r.warps.emplace_back(x, y);
  r.associated = false;
}

void associate_mouse_and_cursor(bool connected) {
  Router& r = router();
  std::lock_guard lock(r.mu);
  r.associated = connected;
}

namespace sim {

void reset() {
  Router& r = router();
  {
    std::lock_guard lock(r.mu);
    r.stopping = true;
    r.queue.clear();
    r.cv.notify_all();
  }
  if (r.thread.joinable()) r.thread.join();
  std::lock_guard lock(r.mu);
  r.thread = std::thread();
  r.stopping = false;
  r.busy = false;
  r.taps.clear();
  r.queued = r.routed = 0;
  r.keyboard_flags = 0;
  r.pointer = {0, 0};
  r.last_input.reset();
  r.delivered.clear();
  r.clicks.clear();
  r.warps.clear();
  r.associated = true;
  r.actions.clear();
  r.clipboard_apps.clear();
  r.line_breaking_apps.clear();
  r.observers.clear();
}

namespace {
void note_input(Router& r) { r.last_input = base::clock().monotonic(); }
}  // namespace

void key(int keycode, bool down) {
  {
    Router& r = router();
    std::lock_guard lock(r.mu);
    note_input(r);
  }
  post(keyboard_event(keycode, down));
}

void tap_key(int keycode) {
  key(keycode, true);
  key(keycode, false);
}

void type(const std::string& us_keys) {
  for (char c : us_keys) {
    auto k = tis::us_key_for(c);
    if (!k) continue;
    if (k->second) key(platform::KEY_SHIFT, true);
    tap_key(k->first);
    if (k->second) key(platform::KEY_SHIFT, false);
  }
}

void click(double x, double y, int button, bool down) {
  Router& r = router();
  auto e = std::make_shared<Event>();
  e->type = button == 0 ? (down ? LeftMouseDown : LeftMouseUp)
            : button == 1 ? (down ? RightMouseDown : RightMouseUp)
                          : (down ? OtherMouseDown : OtherMouseUp);
  e->x = x;
  e->y = y;
  {
    std::lock_guard lock(r.mu);
    r.pointer = {x, y};
    note_input(r);
    e->flags = r.keyboard_flags;
  }
  post(e);
}

void move_pointer(double x, double y) {
  Router& r = router();
  std::lock_guard lock(r.mu);
  r.pointer = {x, y};
  note_input(r);
}

void turn_off_tap(Tap& tap, EventType reason) {
  Router& r = router();
  std::shared_ptr<Tap> held;
  {
    std::lock_guard lock(r.mu);
    for (const auto& t : r.taps)
      if (t.get() == &tap) held = t;
  }
  if (held) enqueue(Item{nullptr, held, reason});
}

void settle() {
  Router& r = router();
  std::unique_lock lock(r.mu);
  r.cv.wait(lock, [&] { return r.queue.empty() && !r.busy; });
}

void on_delivery(std::function<void(const Event&)> observer) {
  Router& r = router();
  std::lock_guard lock(r.mu);
  r.observers.push_back(std::move(observer));
}

std::vector<Event> delivered() {
  Router& r = router();
  std::lock_guard lock(r.mu);
  return r.delivered;
}

std::vector<Event> clicks_delivered() {
  Router& r = router();
  std::lock_guard lock(r.mu);
  return r.clicks;
}

std::vector<std::pair<double, double>> warps() {
  Router& r = router();
  std::lock_guard lock(r.mu);
  return r.warps;
}

bool mouse_associated() {
  Router& r = router();
  std::lock_guard lock(r.mu);
  return r.associated;
}

std::vector<std::string> actions() {
  Router& r = router();
  std::lock_guard lock(r.mu);
  return r.actions;
}

void set_clipboard_app(pid_t pid, ClipboardApp app) {
  Router& r = router();
  std::lock_guard lock(r.mu);
  r.clipboard_apps[pid] = std::move(app);
}

void set_line_breaking_app(pid_t pid) {
  Router& r = router();
  std::lock_guard lock(r.mu);
  r.line_breaking_apps.insert(pid);
}

}  // namespace sim

}  // namespace platform::quartz
