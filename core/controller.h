#pragma once
// The controller: one object made at start-up and kept for the life of the process. It holds
// the typing state the key and mouse handlers keep, the worker's queue, the Pause switch, the
// Esc flag, the open chat and the running dictation and meeting, and it starts the worker, the
// background loops and the listeners.
//
// Its fields are read and written from the listeners' threads, the worker, the background
// loops and the main thread: each group sits behind a lock of its own (or is atomic), and no
// lock is held across a call into the back end.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "core/backend_types.h"
#include "core/daemon.h"
#include "core/features.h"
#include "base/guarded.h"
#include "core/services.h"
#include "core/timer.h"
#include "core/worker.h"

namespace core {

// The last automatic fix, for Command-Z.
struct Fix {
  std::string before;
  std::string after;
  std::optional<Layout> layout;  // the layout of a layout fix
};

// What the last spelling fix changed.
struct Respelled {
  long start = 0;
  std::vector<std::string> words;
};

// The conversation last read above a field.
struct ChatAbove {
  FieldRef field;
  std::string text;
  double time = 0;
};

// The state the key and mouse handlers and the typing jobs share, in the controller's order.
struct TypingState {
  bool cmd_pressed = false;
  bool control_pressed = false;
  std::set<std::string> shifts;            // the Shift and Option keys now held
  std::optional<std::string> last_char;    // the last printable character typed
  bool context_menu_visible = false;
  std::optional<Key> held;                 // the shortcut key now down
  std::function<void()> pending;           // the double-tap action armed by a second tap
  double last_tap = 0.0;                   // monotonic seconds
  std::optional<Key> last_tap_key;
  bool picking = false;                    // a spelling menu before sending is up
  bool dotted = false;                     // "ץ" was typed in the current word
  std::string word;                        // the word being typed
  std::string typed;                       // the last 40 characters typed
  std::optional<Fix> fixed;
  std::optional<std::string> kept;         // text the user restored after a fix
  std::optional<Respelled> respelled;
  double typing_kept = 0.0;                // monotonic seconds
  std::optional<ScreenPoint> pressed_at;   // where the left button went down
  std::optional<std::pair<std::string, long>> fixing;        // (word, start) of the fixes menu
  std::optional<std::pair<double, long>> suggest_due;        // (deadline, generation)
  std::pair<double, std::optional<ScreenPoint>> released_at{0.0, std::nullopt};
  std::optional<std::uint64_t> reply_busy;                   // owner of the reply spinner
  base::Json replies = base::Json::object();                 // cached reply suggestions
  ChatAbove chat_above;
  std::string completed;                   // the whole completed message
  std::optional<base::Json> replies_shown;  // set later, by the suggestions
};

// One exchange of a chat: the message, the answer and, when its tools found anything, notes.
using ChatTurn = std::vector<std::string>;
using ChatTurns = std::vector<ChatTurn>;

// The open chat. Its turns are one list that a new or reopened chat replaces with another and
// that is never emptied in place, so a turn still running for an older chat tells by the
// list's identity that the chat was switched. The list's contents change only under the lock.
struct ChatState {
  std::shared_ptr<ChatTurns> chat = std::make_shared<ChatTurns>();
  std::vector<AttachedFile> files;          // in the order attached
  std::string chat_id;                      // decimal nanoseconds since the epoch
  std::optional<std::string> chat_title;
  std::set<std::string> chat_off;           // sources turned off: "mcp:" + URL, "skill:" + name
  std::pair<long, std::string> chat_summary{0, ""};  // (oldest turns summed up, the summary)
  std::optional<long> task_id;              // a scheduled run's chat: its task
  std::optional<long> about_task;           // the scheduled task whose page is open
  std::optional<base::Json> workflow_chat;
  bool unsaved = false;  // a watch's run: saving does nothing till the watch has something to tell
};

// Messages typed while a cloud model's reply still runs its tools (none when no such reply
// runs), and the lock around them. One instance is class-wide; a task run's copy has its own.
struct Steer {
  std::mutex steer_lock;
  std::optional<std::vector<std::string>> steer;
};

class TextControl : public std::enable_shared_from_this<TextControl> {
 public:
  static std::shared_ptr<TextControl> create(Services services = {}, Features features = {});
  TextControl(const TextControl&) = delete;
  TextControl& operator=(const TextControl&) = delete;

  // A shallow copy for an unattended run with a chat of its own: it starts with the same
  // state; a task run's copy (own_worker) also gets its own Esc flag, steering and job queue,
  // so that it never waits for the user's chat or the typing worker. A queued job does not
  // keep its controller alive: whoever queues work on a copy holds the copy until it ran.
  std::shared_ptr<TextControl> shallow_copy(bool own_worker) const;

  // ---- Fields
  std::atomic<bool> paused{false};
  base::Guarded<TypingState> typing;
  std::shared_ptr<JobQueue> task_queue = std::make_shared<JobQueue>();
  base::Guarded<ChatState> chat;
  std::shared_ptr<base::Event> cancel = std::make_shared<base::Event>();  // set by Esc
  base::Guarded<std::shared_ptr<void>> dictation;  // the running dictation child, or null
  base::Guarded<std::shared_ptr<void>> meeting;    // the running meeting child, or null
  base::Guarded<std::shared_ptr<Timer>> cheat;     // the timer that shows the shortcuts panel
  std::atomic<long> suggesting{0};           // generation of suggestion requests
  std::atomic<long> completing{0};           // generation of message completions
  std::shared_ptr<base::Event> suggest_wake = std::make_shared<base::Event>();
  std::atomic<bool> suggest_thread{false};   // the suggestion thread runs
  // Every thread the controller starts for itself (the worker, the loops, the suggestions'
  // waits and model calls), so stop() can wait for them.
  std::shared_ptr<ThreadGroup> threads = ThreadGroup::create();
  base::Guarded<std::optional<double>> dates_since;  // set later, by the dates nudge
  std::shared_ptr<Steer> steering;

  const Services& services() const { return services_; }
  const Features& features() const { return features_; }

  // Whether the process holds the Accessibility permission, as the back end says.
  static bool is_input_control_enabled();

  // Registers the shortcut runner, starts the worker, the background loops and the listeners.
  void start();
  // Ends what start() and the suggestions started: the worker finishes its job and leaves the
  // rest of the queue, the loops return, and this waits until every one of those threads is
  // gone. A blocking call a job abandoned may still be running. Called by the owner, never
  // from one of those threads; a second call finds nothing left to wait for.
  void stop();
  // Whether stop() was called: the services' loops return once it holds.
  bool stopping() const { return stopping_; }
  // A loop's pause between two passes, on the process clock, looking at stopping() every
  // second so that quitting is never held up by a pause; true once the controller stops.
  bool stopped_during(double seconds) const;
  // The worker thread's body; returns once the controller stops.
  void process_queue();
  // The names of the threads start() started, in order.
  std::vector<std::string> threads_started() const;

  // A job's blocking call: its result, or none once Esc is pressed (see core/worker.h).
  template <class F>
  auto wait_for(F fn) {
    return core::wait_for(cancel, std::move(fn));
  }

  // ---- Queueing operations: each puts one job on the queue and returns at once.
  void queue_check(const std::optional<std::string>& typed = std::nullopt);
  void queue_layout(const std::string& typed_char);
  void queue_revise(const Prompt& prompt, const std::optional<std::string>& start = std::nullopt);
  void queue_read(const std::optional<std::string>& given = std::nullopt,
                  const std::optional<std::string>& start = std::nullopt);
  void queue_flip();
  void run_command(long index);

  // A double click on the menu-bar icon: the selection in the text window, else the chat.
  void open_by_selection();

  // Methods the chat and the dictation give the controller, through its services.
  void open_chat() { services_.open_chat(*this); }
  // Puts a job on the worker's queue. The job holds its controller only while it runs.
  void put(std::function<void(TextControl&)> job);
  void toggle_dictation(bool hands_free = false) { services_.toggle_dictation(*this, hands_free); }
  void stop_dictation() { services_.stop_dictation(*this); }
  // Stops the shortcuts-panel timer and hides the panel.
  void cancel_cheat();

 private:
  TextControl(Services services, Features features);

  Services services_;
  Features features_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex threads_mu_;
  std::vector<std::string> threads_started_;
};

// The time now in decimal nanoseconds since the epoch: a new chat's identifier.
std::string new_chat_id();

}  // namespace core
