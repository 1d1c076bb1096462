#pragma once
// Quartz events (CGEvent): key and mouse events, posting at the HID level, event sources, event
// taps with a filter callback, the system-wide modifier state and the pointer.
//
// The simulated Mac routes every posted event, one at a time and in the order posted, on one
// thread of its own (the window server's): through each enabled tap in the order the taps were
// made, then to the front application, whose focused text field a typing model changes through
// the current keyboard input source.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::quartz {

// CGEventType.
enum EventType : std::uint32_t {
  LeftMouseDown = 1,
  LeftMouseUp = 2,
  RightMouseDown = 3,
  RightMouseUp = 4,
  KeyDown = 10,
  KeyUp = 11,
  FlagsChanged = 12,
  OtherMouseDown = 25,
  OtherMouseUp = 26,
  TapDisabledByTimeout = 0xFFFFFFFE,
  TapDisabledByUserInput = 0xFFFFFFFF,
};

// CGEventFlags: the device-independent modifier bits and the device bits of each side's key.
enum Flags : std::uint64_t {
  FlagMaskAlphaShift = 0x10000,
  FlagMaskShift = 0x20000,
  FlagMaskControl = 0x40000,
  FlagMaskAlternate = 0x80000,
  FlagMaskCommand = 0x100000,
  FlagMaskSecondaryFn = 0x800000,
  FlagMaskNonCoalesced = 0x100,
  DeviceLeftControl = 0x1,
  DeviceLeftShift = 0x2,
  DeviceRightShift = 0x4,
  DeviceLeftCommand = 0x8,
  DeviceRightCommand = 0x10,
  DeviceLeftAlternate = 0x20,
  DeviceRightAlternate = 0x40,
  DeviceRightControl = 0x2000,
};

// CGEventRef. Fields a tap or the program reads and sets; the Unicode string is what the key
// types (UTF-16), empty to let the input source decide.
struct Event {
  EventType type = KeyDown;
  int keycode = 0;                 // kCGKeyboardEventKeycode
  std::uint64_t flags = 0;
  std::u16string unicode;          // CGEventKeyboardGet/SetUnicodeString
  std::int64_t user_data = 0;      // kCGEventSourceUserData
  pid_t source_pid = 0;            // kCGEventSourceUnixProcessID: 0 for the keyboard itself
  double x = 0, y = 0;             // mouse events: the pointer, global top-left points
};
using EventRef = std::shared_ptr<Event>;

// CGEventSourceRef. Events made from a source carry this process as their source process.
struct EventSource {
  enum State { Private, CombinedSession, HIDSystem };
  State state = Private;
};
std::shared_ptr<EventSource> create_source(EventSource::State state);

EventRef create_keyboard_event(const std::shared_ptr<EventSource>& source, int keycode, bool down);
EventRef create_copy(const Event& event);
// CGEventPost(kCGHIDEventTap, ...). In the simulated Mac a call from any thread but the routing
// one returns once the event has passed the taps and reached the application.
void post(EventRef event);
// CGEventPost of each event in turn. In the simulated Mac the events go to the routing thread
// together, and the call returns once the last has reached the application: a program's
// keystrokes of one rewrite wait for that thread once, not once a key.
void post_all(const std::vector<EventRef>& events);

// CGEventTap: a filter callback that sees every key and mouse event and answers the event to
// pass on (possibly changed) or none to swallow it. Taps disabled by the system, or by the
// program, see nothing until enabled again.
class Tap;
using TapCallback = std::function<EventRef(Tap& tap, EventType type, EventRef event)>;
// CGEventMaskBit of each event type the tap listens for.
constexpr std::uint64_t mask_bit(EventType type) { return std::uint64_t{1} << type; }
std::shared_ptr<Tap> create_tap(std::uint64_t event_mask, TapCallback callback);
void tap_enable(Tap& tap, bool enable);
bool tap_is_enabled(const Tap& tap);

// CGEventSourceFlagsState(kCGEventSourceStateHIDSystemState): the modifiers held on the keyboard.
std::uint64_t flags_state();
// The pointer (CGEventGetLocation of a new event).
std::pair<double, double> mouse_location();

// Where a key meant for the program's own windows goes: the application's event dispatch,
// which sets it when it is part of the program. A program without it (the helper) has no
// windows, and such a key goes nowhere.
void set_own_key_dispatch(std::function<void(const Event&)> dispatch);
// CGEventSourceSecondsSinceLastEventType(kCGEventSourceStateHIDSystemState,
// kCGAnyInputEventType): the seconds since the keyboard or the mouse was last used.
double seconds_since_last_input();
// CGWarpMouseCursorPosition: the pointer jumps there without an event; the mouse stays apart
// from it until associate_mouse_and_cursor(true) (CGAssociateMouseAndMouseCursorPosition).
void warp_mouse_cursor_position(double x, double y);
void associate_mouse_and_cursor(bool connected);

namespace sim {

// Forgets every tap and queued event and the keyboard's state; the routing thread ends.
void reset();
// The keyboard: a key pressed or let go (source process 0). Modifier keys (54-63) give
// flags-changed events and change the modifier state, which the other keys then carry.
void key(int keycode, bool down);  // returns once routed, as post() does
void tap_key(int keycode);  // down then up
// Types each character on the US key that types it (Shift where needed), on the keyboard.
void type(const std::string& us_keys);
// The mouse.
void click(double x, double y, int button = 0, bool down = true);
// The user moving the mouse: the pointer goes there, and no event reaches a tap. Each of
// these is a use of the keyboard or the mouse for seconds_since_last_input, at base::clock()'s
// time; reset() starts the count afresh.
void move_pointer(double x, double y);
// macOS turning a tap off, as after a late callback: the tap is disabled and its callback sees
// the disabling event.
void turn_off_tap(Tap& tap, EventType reason);
// Waits until every posted event has been routed and delivered.
void settle();
// Runs on the routing thread once for each event the front application receives, after the
// typing model applied it.
void on_delivery(std::function<void(const Event&)> observer);
// Every key event the applications received, in order.
std::vector<Event> delivered();
// Every mouse button event the applications received, in order.
std::vector<Event> clicks_delivered();
// Where the pointer was warped to, in order, and whether the mouse drives it now.
std::vector<std::pair<double, double>> warps();
bool mouse_associated();
// The front application's actions for keys the typing model does not put into text: "send"
// (Return, outside a text editor), "copy" (Command-C) and "shortcut ⌃A" style entries for
// other chords.
std::vector<std::string> actions();

// How an application answers Command-C and Command-V, for one that uses the pasteboard.
// Command-C clears it and puts there the focused field's selection (or `text` when set) with
// the styled `forms`: delivered at once, `forms_after` seconds later on the process clock, or
// never with `forms_never`. An application that does not copy leaves the pasteboard as it was.
// Command-V puts the pasteboard's plain string in place of the field's selection, once the
// first `ignore_pastes` of them have gone unanswered.
struct ClipboardApp {
  bool copies = true;
  std::optional<std::string> text;
  std::vector<std::pair<std::string, std::string>> forms;
  std::optional<double> forms_after;
  bool forms_never = false;
  int ignore_pastes = 0;
};
void set_clipboard_app(pid_t pid, ClipboardApp app);
// A text editor: a plain Return in its focused field breaks the line, where the other
// applications, chat applications among them, send.
void set_line_breaking_app(pid_t pid);

}  // namespace sim

}  // namespace platform::quartz
