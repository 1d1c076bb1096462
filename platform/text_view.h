#pragma once
// The program's own windows and their editable text views (NSWindow's first responder and
// NSTextView): read and changed on the main thread only, as AppKit requires. Ranges count
// UTF-16 units; rectangles are AppKit screen frames (origin bottom-left, y upwards).
//
// The simulated Mac has no screen: a text view is laid out in lines of fixed-width cells from
// the top-left of its frame. A call off the main thread throws std::logic_error (the real
// process would abort) and is counted.
#include <memory>
#include <mutex>
#include <string>

#include "platform/screen.h"

namespace platform {

struct NSRange {
  long location = 0, length = 0;
  bool operator==(const NSRange&) const = default;
};

// Anything a window can make its first responder.
class Responder {
 public:
  virtual ~Responder() = default;
};

class TextView : public Responder {
 public:
  static std::shared_ptr<TextView> make(const std::string& text = "");

  std::string string() const;
  void set_string(const std::string& text);
  NSRange selected_range() const;
  void set_selected_range(NSRange range);     // clamped to the text
  void insert_text(const std::string& text);  // over the selection, as if typed
  void select_all();
  ScreenFrame first_rect_for_character_range(NSRange range) const;
  bool is_editable() const;

  // Set up by the window that owns the view (any thread, before it shows).
  bool editable = true;
  std::string delegate_identifier;  // a table's identifier while the view edits one of its rows
  ScreenFrame frame{100, 500, 400, 200};
  double cell_width = 8, line_height = 16;

  // The simulated Mac's side, for tests: no main-thread check.
  std::string sim_text() const;
  NSRange sim_selection() const;
  void sim_select(long location, long length);

 private:
  TextView() = default;
  void check() const;
  mutable std::mutex mu_;
  std::u16string text_;
  NSRange selection_;
};

// A window of the program's own.
class Window {
 public:
  static std::shared_ptr<Window> make(const std::string& identifier);
  std::string identifier;
  std::shared_ptr<Responder> first_responder() const;
  void make_first_responder(std::shared_ptr<Responder> responder);

 private:
  Window() = default;
  mutable std::mutex mu_;
  std::shared_ptr<Responder> first_responder_;
};

namespace application {
// NSApp.keyWindow: none while no window of the program has the keyboard.
std::shared_ptr<Window> key_window();
}

namespace sim {
void set_key_window(std::shared_ptr<Window> window);
int off_main_thread_calls();
void reset_windows();
}  // namespace sim

}  // namespace platform
