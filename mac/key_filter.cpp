#include "mac/key_filter.h"

#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <bitset>
#include <deque>
#include <filesystem>
#include <mutex>
#include <vector>

#include "base/clock.h"
#include "base/guarded.h"
#include "base/log.h"
#include "base/text.h"
#include "core/controller.h"
#include "core/daemon.h"
#include "core/debug_log.h"
#include "core/settings.h"
#include "mac/dispatch.h"
#include "mac/input_sources.h"
#include "mac/shortcuts.h"
#include "platform/desktop/input_sources.h"
#include "platform/desktop/key_codes.h"
#include "platform/desktop/workspace.h"

namespace mac {

namespace q = platform::quartz;

namespace {

constexpr std::uint64_t CHORD_FLAGS = q::FlagMaskControl | q::FlagMaskShift | q::DeviceRightShift;
constexpr std::uint64_t CHORD_EXTRAS =
    q::FlagMaskNonCoalesced | q::FlagMaskAlphaShift | q::DeviceLeftControl | q::DeviceRightControl;
constexpr std::size_t DELETES_KEPT = 8;
constexpr double SLOW_KEY = 0.030;
constexpr double SHORTCUT_SWITCH_WAIT = 0.1;
constexpr double TYPING_PAUSE = 0.01;  // after every ten keys
constexpr int KEYS_PER_PAUSE = 10;
constexpr std::size_t KEY_CODES = 128;

// The letter and punctuation keys a Hebrew-layout rewrite knows, by key code.
constexpr std::array<int, 29> KEYS{0,  11, 8,  2,  14, 3,  5,  4,  34, 38, 40, 37, 46, 45, 31,
                                   35, 12, 15, 1,  17, 32, 9,  13, 7,  16, 6,  43, 47, 41};

// Filter state touched by the tap thread alone (the core's key handler runs there too).
struct TapState {
  std::bitset<KEY_CODES> swallowed;
  bool chord = false;
};
TapState tap_state;
std::atomic<bool> undo_taken{false};

// The holding scope, shared between the tap thread and the thread that leaves the scope.
std::mutex held_mu;
std::optional<std::vector<q::EventRef>> held_keys;
std::bitset<KEY_CODES> held_down;

base::Guarded<std::deque<double>> deletes;

// The Fn hold: a start pending (its generation) and a dictation started by holding.
std::atomic<unsigned> fn_generation{0};
std::atomic<bool> fn_pending{false};
std::atomic<bool> fn_dictating{false};

std::mutex shortcut_mu;

base::Guarded<std::shared_ptr<const KeyFilterHooks>> hooks_now{
    std::make_shared<const KeyFilterHooks>()};

std::shared_ptr<const KeyFilterHooks> filter_hooks() { return hooks_now.get(); }

pid_t own_pid() {
  static const pid_t self = getpid();
  return self;
}

// The Off-app test of the front application, worked out again only when the application or
// the settings change: it runs for every key of every application.
bool off_app(const std::string& app) {
  thread_local std::string last_app;
  thread_local std::shared_ptr<const base::Json> last_settings;
  thread_local bool last_off = false;
  auto now = core::settings();
  if (now != last_settings || app != last_app) {
    last_off = core::is_off_app(app);
    last_app = app;
    last_settings = std::move(now);
  }
  return last_off;
}

bool code_ok(int code) { return code >= 0 && static_cast<std::size_t>(code) < KEY_CODES; }

bool dictation_running(core::TextControl& c) { return c.dictation.get() != nullptr; }

void fn_hold(const KeyFilterHooks& h, bool down) {
  if (down) {
    const unsigned generation = ++fn_generation;
    fn_pending = true;
    auto control = h.control;
    core::start_daemon("kelbrin_fn", [generation, control] {
      base::clock().sleep(HOLD);
      if (fn_generation != generation || !fn_pending.exchange(false)) return;
      auto c = control ? control() : nullptr;
      if (!c || dictation_running(*c)) return;
      fn_dictating = true;
      c->toggle_dictation();
    });
    return;
  }
  ++fn_generation;
  fn_pending = false;
  if (!fn_dictating.exchange(false)) return;
  auto c = h.control ? h.control() : nullptr;
  if (c && dictation_running(*c)) c->toggle_dictation();
}

struct Target {
  int keycode;
  char character;
};

std::optional<Target> shortcut_target(std::uint64_t flags, int keycode) {
  if (!(flags & q::FlagMaskControl)) return std::nullopt;
  if (keycode == platform::KEY_SEMICOLON || keycode == platform::KEY_GRAVE)
    return Target{platform::KEY_GRAVE, '`'};
  if (hebrew())
    if (auto c = english_key(keycode)) return Target{keycode, *c};
  return std::nullopt;
}

// An application works a shortcut out from the key code under the active input source, so the
// shortcut is typed anew on the English layout rather than given another character.
void post_shortcut(q::EventRef swallowed, Target target) {
  std::lock_guard lock(shortcut_mu);
  set_layout("en");
  base::clock().sleep(SHORTCUT_SWITCH_WAIT);
  for (q::EventType type : {q::KeyDown, q::KeyUp}) {
    auto copy = q::create_copy(*swallowed);
    copy->type = type;
    copy->keycode = target.keycode;
    copy->unicode = std::u16string(1, static_cast<char16_t>(target.character));
    copy->user_data = OURS;
    q::post(copy);
  }
}

void open_suggestion_menu(std::shared_ptr<const KeyFilterHooks> h,
                          std::shared_ptr<const Suggestion> s) {
  if (!h->menu_pick) return;
  auto picked = h->menu_pick(s->rect, s->labels);
  if (picked && *picked < s->choices.size() && s->accept) s->accept(s->choices[*picked]);
}

// Tab on ghost text: true when the key was taken.
bool suggestion_tab(const std::shared_ptr<const KeyFilterHooks>& h, std::uint64_t mods) {
  auto s = h->suggestion ? h->suggestion() : nullptr;
  if (!s) return false;
  if (mods == 0) {
    if (h->hide_suggestion) h->hide_suggestion();
    tap_state.swallowed.set(48);
    if (s->accept && !s->choices.empty())
      core::start_daemon("kelbrin_accept", [s] { s->accept(s->choices.front()); });
    return true;
  }
  if (mods == q::FlagMaskShift && s->choices.size() >= 2) {
    if (h->hide_suggestion) h->hide_suggestion();
    tap_state.swallowed.set(48);
    core::start_daemon("kelbrin_pick", [h, s] { open_suggestion_menu(h, s); });
    return true;
  }
  return false;
}

// The flags-changed rules: the Fn hold and the maximize chord (Control and the right Shift
// pressed with nothing else, then one of them let go).
void flags_changed(const KeyFilterHooks& h, const q::Event& e) {
  if (e.keycode == platform::KEY_FUNCTION && h.control && h.control() && core::setting_text("dictate_key") == "fn")
    fn_hold(h, e.flags & q::FlagMaskSecondaryFn);
  const bool alone = (e.flags & ~(CHORD_FLAGS | CHORD_EXTRAS)) == 0;
  const bool held = alone && (e.flags & CHORD_FLAGS) == CHORD_FLAGS;
  if (tap_state.chord && alone && !held && core::setting_on("move_windows") && h.maximize_window) {
    auto maximize = h.maximize_window;
    _on_main([maximize] { maximize(); });
  }
  tap_state.chord = held;
}

void note_delete() {
  const double now = base::clock().monotonic();
  deletes.with([now](std::deque<double>& d) {
    d.push_back(now);
    while (d.size() > DELETES_KEPT) d.pop_front();
  });
}

// The user's keys while a scope is open wait in order; a key-up whose key-down waited waits too.
bool hold_back(q::EventType type, const q::EventRef& e) {
  std::lock_guard lock(held_mu);
  if (!held_keys || e->source_pid != 0 || !code_ok(e->keycode)) return false;
  if (type == q::KeyDown) {
    held_down.set(e->keycode);
  } else if (held_down.test(e->keycode)) {
    held_down.reset(e->keycode);
  } else {
    return false;
  }
  held_keys->push_back(q::create_copy(*e));
  return true;
}

class Holding : public core::HoldScope {
 public:
  Holding() {
    std::lock_guard lock(held_mu);
    outer_ = !held_keys.has_value();
    if (outer_) held_keys.emplace();
  }
  ~Holding() override {
    if (!outer_) return;
    const pid_t self = own_pid();
    // Keys typed while the replay runs are caught by the still-open scope and go out on the
    // next pass, so they keep their order.
    for (;;) {
      std::vector<q::EventRef> taken;
      {
        std::lock_guard lock(held_mu);
        if (held_keys->empty()) {
          held_keys.reset();
          held_down.reset();
          return;
        }
        taken = std::exchange(*held_keys, {});
      }
      for (auto& e : taken) {
        e->user_data = OURS;
        e->source_pid = self;
        q::post(e);
      }
    }
  }

 private:
  bool outer_ = false;
};

bool own_app_in_front() {
  auto front = platform::workspace::frontmost_application();
  return front && front->pid == own_pid();
}

std::vector<q::EventRef> key_events(const std::shared_ptr<q::EventSource>& source, int keycode,
                                    std::uint64_t flags, const std::u16string& unicode,
                                    std::int64_t user_data = 0) {
  std::vector<q::EventRef> events;
  for (bool down : {true, false}) {
    auto e = q::create_keyboard_event(source, keycode, down);
    e->flags = flags;
    e->unicode = unicode;
    e->user_data = user_data;
    events.push_back(std::move(e));
  }
  return events;
}

void post_key(const std::shared_ptr<q::EventSource>& source, int keycode, std::uint64_t flags,
              const std::u16string& unicode, std::int64_t user_data = 0) {
  q::post_all(key_events(source, keycode, flags, unicode, user_data));
}

// The program's keys of one rewrite, posted together up to each typing pause: handing them
// to the system a key at a time costs a wait for each.
class Keystrokes {
 public:
  explicit Keystrokes(std::shared_ptr<q::EventSource> source) : source_(std::move(source)) {}
  Keystrokes(const Keystrokes&) = delete;
  Keystrokes& operator=(const Keystrokes&) = delete;

  void add(int keycode, std::uint64_t flags, const std::u16string& unicode) {
    for (q::EventRef& e : key_events(source_, keycode, flags, unicode))
      pending_.push_back(std::move(e));
  }
  // The typing pause, once the keys before it have gone.
  void pause() {
    post();
    base::clock().sleep(TYPING_PAUSE);
  }
  void post() {
    q::post_all(pending_);
    pending_.clear();
  }

 private:
  std::shared_ptr<q::EventSource> source_;
  std::vector<q::EventRef> pending_;
};

// One key pressed `count` times, with the typing pause.
void press_times(Keystrokes& keys, int keycode, int count) {
  for (int i = 1; i <= count; ++i) {
    keys.add(keycode, 0, {});
    if (i % KEYS_PER_PAUSE == 0) keys.pause();
  }
}

void type_text(Keystrokes& keys, int count, const std::string& text) {
  press_times(keys, platform::KEY_DELETE, count);
  std::string lines = base::text::replace_all(text, "\r\n", "\n");
  std::replace(lines.begin(), lines.end(), '\r', '\n');
  int typed = 0;
  for (char32_t c : base::text::to_u32(lines)) {
    if (c == U'\n') {
      // Shift-Return breaks the line where a plain Return would send the message.
      keys.add(36, q::FlagMaskShift, u"\r");
    } else {
      keys.add(0, 0, base::text::to_u16(base::text::from_cp(c)));
    }
    if (++typed % KEYS_PER_PAUSE == 0) keys.pause();
  }
  keys.post();
}

int live_threads() {
  int n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++n;
  return n;
}

}  // namespace

std::optional<char> english_key(int keycode) {
  static const std::array<char, KEY_CODES> table = [] {
    std::array<char, KEY_CODES> t{};
    for (int code : KEYS) t[code] = platform::tis::us_character(code, false).value_or('\0');
    return t;
  }();
  if (!code_ok(keycode) || table[keycode] == '\0') return std::nullopt;
  return table[keycode];
}

void set_key_filter_hooks(KeyFilterHooks h) {
  hooks_now.set(std::make_shared<const KeyFilterHooks>(std::move(h)));
}

q::EventRef intercept(q::EventType type, q::EventRef e) {
  if (!e || e->user_data == OURS) return e;
  const bool taken = type == q::KeyDown && undo_taken.exchange(false);
  const std::uint64_t flags = e->flags;
  const std::uint64_t mods = flags & MODIFIER_MASK;
  const int code = e->keycode;
  if (code == platform::KEY_C && mods == q::FlagMaskCommand) return e;

  auto h = filter_hooks();
  const std::string app = front_app();
  if ((h->paused && h->paused()) || recording() || off_app(app)) {
    tap_state.chord = false;
    return e;
  }
  if (combo_key(type, *e, flags)) return nullptr;
  if (type == q::KeyDown && mods == 0 && h->fixes_shown && h->fixes_shown() &&
      (code == platform::KEY_DOWN || code == platform::KEY_UP || code == platform::KEY_RETURN ||
       code == platform::KEY_ENTER || code == platform::KEY_ESCAPE)) {
    tap_state.swallowed.set(code);
    if (h->fixes_key) _on_main(h->fixes_key(code));
    return nullptr;
  }
  if (type == q::KeyDown && code == platform::KEY_TAB && suggestion_tab(h, mods)) return nullptr;
  if (type == q::FlagsChanged) {
    flags_changed(*h, *e);
    return e;
  }
  if (type != q::KeyDown && type != q::KeyUp) return e;

  tap_state.chord = false;
  if (fn_pending.exchange(false)) ++fn_generation;
  const bool ours = e->source_pid == own_pid();
  if (fn_dictating && type == q::KeyDown && !ours) {
    fn_dictating = false;
    if (auto c = h->control ? h->control() : nullptr) c->stop_dictation();
  }
  if (type == q::KeyDown && code == platform::KEY_DELETE) note_delete();
  if (taken) {
    if (code_ok(code)) tap_state.swallowed.set(code);
    return nullptr;
  }
  const bool control = flags & q::FlagMaskControl;
  const bool command = flags & q::FlagMaskCommand;
  if (control && (code == platform::KEY_LEFT || code == platform::KEY_RIGHT) &&
      !(flags & (q::FlagMaskCommand | q::FlagMaskAlternate | q::FlagMaskShift)) &&
      core::setting_on("move_windows")) {
    if (type == q::KeyDown && h->move_window) {
      auto move = h->move_window;
      const int step = code == platform::KEY_LEFT ? -1 : 1;
      _on_main([move, step] { move(step); });
    }
    return nullptr;
  }
  if (type == q::KeyUp) {
    if (code_ok(code) && tap_state.swallowed.test(code)) {
      tap_state.swallowed.reset(code);
      return nullptr;
    }
    if (control || command) return e;
  }
  // The program's own keystrokes (the characters `retype` posts) are never rewritten: they
  // already carry the character the program means.
  if ((control || command) && !ours) {
    if (auto target = shortcut_target(flags, code)) {
      if (type == q::KeyDown) {
        if (code_ok(code)) tap_state.swallowed.set(code);
        core::start_daemon("kelbrin_shortcut", [e, t = *target] { post_shortcut(e, t); });
      }
      return nullptr;
    }
  } else if (!control && !command && !ours && hebrew() && !(flags & q::FlagMaskAlternate)) {
    const bool shift = flags & q::FlagMaskShift;
    std::optional<char> letter = english_key(code);
    if (letter && shift && !(*letter >= 'a' && *letter <= 'z')) letter.reset();
    if (letter && !shift && !(core::setting_on("auto_convert") && core::is_english_app(app, "")))
      letter.reset();
    if (letter) {
      const char c = shift ? static_cast<char>(*letter - 'a' + 'A') : *letter;
      e->unicode = std::u16string(1, static_cast<char16_t>(c));
      if (!shift && type == q::KeyDown) set_layout("en");
    }
  }
  if (hold_back(type, e)) return nullptr;
  return e;
}

void retype(int count, const std::string& text, bool whole) {
  // A held key posted back into this process would pass its text input twice and vanish.
  std::unique_ptr<core::HoldScope> scope = own_app_in_front() ? nullptr : holding();
  Keystrokes keys(q::create_source(q::EventSource::Private));
  if (whole && detail::_select_all()) count = 0;
  type_text(keys, count, text);
}

void caret_left(int count) {
  Keystrokes keys(q::create_source(q::EventSource::Private));
  press_times(keys, platform::KEY_LEFT, count);
  keys.post();
}

void post_command_key(int keycode) {
  post_key(q::create_source(q::EventSource::Private), keycode, q::FlagMaskCommand, {}, OURS);
}

std::unique_ptr<core::HoldScope> holding() { return std::make_unique<Holding>(); }

void press_enter(const std::optional<std::string>& held) {
  auto source = q::create_source(q::EventSource::Private);
  std::uint64_t flags = 0;
  if (held == "cmd") flags = q::FlagMaskCommand;
  if (held == "ctrl") flags = q::FlagMaskControl;
  post_key(source, 36, flags, u"\r", OURS);
}

bool take_undo() {
  undo_taken = true;
  return true;
}

core::Modifiers held_modifiers() {
  const std::uint64_t f = q::flags_state();
  return {(f & q::FlagMaskCommand) != 0, (f & q::FlagMaskControl) != 0};
}

std::vector<double> recent_deletes() {
  return deletes.with(
      [](const std::deque<double>& d) { return std::vector<double>(d.begin(), d.end()); });
}

q::TapCallback keep_taps_on(q::TapCallback callback) {
  return [callback = std::move(callback)](q::Tap& tap, q::EventType type, q::EventRef e) {
    if (type == q::TapDisabledByTimeout || type == q::TapDisabledByUserInput) {
      base::log::line(fmt::format("Event tap turned off by macOS (0x{:x}), on again",
                                  static_cast<std::uint32_t>(type)));
      q::tap_enable(tap, true);
      auto h = filter_hooks();
      // Keys were missed while the tap was off.
      if (auto c = h->control ? h->control() : nullptr)
        c->typing.with([](core::TypingState& t) { t.typed.clear(); });
      return e;
    }
    const double start = base::clock().monotonic();
    q::EventRef out = callback(tap, type, std::move(e));
    const double took = base::clock().monotonic() - start;
    if (type == q::KeyDown && took > SLOW_KEY)
      core::debug("slow key", {base::Json{{"took ms", static_cast<long>(took * 1000)},
                                          {"hebrew", hebrew()},
                                          {"threads", live_threads()}}});
    return out;
  };
}

void reset_key_filter() {
  tap_state = TapState{};
  undo_taken = false;
  {
    std::lock_guard lock(held_mu);
    held_keys.reset();
    held_down.reset();
  }
  deletes.set({});
  ++fn_generation;
  fn_pending = false;
  fn_dictating = false;
  set_key_filter_hooks({});
}

}  // namespace mac
