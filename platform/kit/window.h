#pragma once
// AppKit's windows (NSWindow): style mask, level, a content view, the first responder and the
// field editor, key status, ordering in and out with or without activating the application,
// closing, a minimum size and the delegate's calls. On the main thread only, as AppKit
// requires; the ordering calls made elsewhere throw std::logic_error.
//
// The simulated Mac draws nothing: it keeps each window's state for tests and the terminal
// screen, and routes the keyboard to the key window while this process is in front.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit/view.h"

namespace platform {

class TextView;
class TextField;

// NSWindowStyleMask bits.
enum WindowStyle : unsigned {
  StyleBorderless = 0,
  StyleTitled = 1u << 0,
  StyleClosable = 1u << 1,
  StyleMiniaturizable = 1u << 2,
  StyleResizable = 1u << 3,
  StyleNonactivatingPanel = 1u << 7,
  StyleFullSizeContentView = 1u << 15,
};
// Window levels.
inline constexpr int NormalWindowLevel = 0;
inline constexpr int FloatingWindowLevel = 3;
inline constexpr int ModalPanelWindowLevel = 8;
inline constexpr int StatusWindowLevel = 25;
// The height of a title bar, taken from the content unless the content is full size.
inline constexpr double TITLE_BAR_HEIGHT = 28;

enum class WindowButton { Close, Miniaturize, Zoom };

// NSWindowDelegate: the calls the delegate answers (an unset one is not answered).
struct WindowDelegate {
  std::function<bool()> window_should_close;
  std::function<void()> window_will_close;
  std::function<void()> window_did_resize;
  std::function<void()> window_did_end_live_resize;
  std::function<void()> window_did_become_key;
  std::function<void()> window_did_resign_key;
};

class Window : public Responder, public std::enable_shared_from_this<Window> {
 public:
  // A titled window with an empty content view, known to tests by its identifier.
  static std::shared_ptr<Window> make(const std::string& identifier);
  // initWithContentRect:styleMask:backing:defer:.
  static std::shared_ptr<Window> make(Rect content_rect, unsigned style_mask);
  ~Window() override = default;

  virtual std::string class_name() const { return "NSWindow"; }
  // Borderless windows do not take the keyboard unless a subclass says so.
  virtual bool can_become_key_window() const;
  // Whether the window takes keys and clicks while another window runs modally.
  virtual bool works_when_modal() const { return false; }

  std::string identifier;
  std::string title;
  unsigned style_mask = StyleTitled;
  int level = NormalWindowLevel;
  bool title_visible = true;
  bool titlebar_appears_transparent = false;
  bool movable_by_window_background = false;
  bool released_when_closed = true;
  bool opaque = true;
  bool has_shadow = true;
  std::string appearance;  // "" (the system's), "darkAqua"
  std::optional<Color> background_color;
  Size min_size;
  std::shared_ptr<WindowDelegate> delegate;

  void set_standard_button_hidden(WindowButton button, bool hidden);
  bool standard_button_hidden(WindowButton button) const;

  std::shared_ptr<View> content_view() const { return content_; }
  void set_content_view(std::shared_ptr<View> view);

  Rect frame() const { return frame_; }
  // setFrame:display:: the content view follows the new size.
  void set_frame(Rect frame, bool display = true);
  void set_frame_top_left_point(Point top_left);
  // contentRectForFrameRect: in the window's own coordinates.
  Rect content_rect() const;
  Point convert_point_to_screen(Point point) const;

  std::shared_ptr<Responder> first_responder() const;
  // makeFirstResponder:: a text field hands the keyboard to the window's field editor, which
  // edits it from then on. False when the responder refuses.
  bool make_first_responder(std::shared_ptr<Responder> responder);
  std::shared_ptr<TextView> field_editor();

  void make_key_and_order_front();  // shows, makes key and activates the application
  void order_front();
  void order_front_regardless();    // to the front, without activating the application
  void order_out();
  void make_key_window();
  // close: the delegate's windowWillClose:, then out of the screen (and key) for good.
  void close();
  // performClose:: asks the delegate's windowShouldClose: first.
  void perform_close();
  bool visible() const { return visible_; }
  bool is_key() const;

  // performKeyEquivalent:: the shown, enabled button whose key equivalent and modifiers the
  // key down matches is clicked; true when one was.
  bool perform_key_equivalent(const AppEvent& event);
  // sendEvent:: a key to a button's key equivalent, else to the first responder; a mouse
  // event to the view under it.
  void send_event(const AppEvent& event);
  // The front-most shown view under a point of the window, or none.
  std::shared_ptr<View> hit_test(Point point) const;

 protected:
  Window() = default;
  void init(Rect content_rect, unsigned style_mask);
  void check() const;

 private:
  void end_editing();
  std::shared_ptr<View> content_;
  Rect frame_;
  std::shared_ptr<Responder> first_responder_;
  std::shared_ptr<TextView> field_editor_;
  std::shared_ptr<View> mouse_view_;  // the view a drag goes to
  bool visible_ = false;
  bool hidden_buttons_[3] = {false, false, false};
};

namespace application {
// NSApp.keyWindow: none while no window of the program has the keyboard.
std::shared_ptr<Window> key_window();
// NSApp.windows: the shown windows, front-most last.
std::vector<std::shared_ptr<Window>> windows();
}  // namespace application

namespace sim {
void set_key_window(std::shared_ptr<Window> window);
void reset_windows();
}  // namespace sim

}  // namespace platform
