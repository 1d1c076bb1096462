#pragma once
// AppKit's view tree (NSResponder, NSView, CALayer): frames in the superview's coordinates with
// y upwards, autoresizing, layout direction, hidden views, tool tips, cursor rectangles, and the
// layer a view draws with (fill, corner radius, border, shadow, gradient sublayers). Each view
// keeps its exact class, so code can tell a plain view from a subclass. On the main thread
// only, as AppKit requires.
//
// The simulated Mac draws nothing: the tree is kept for tests, the terminal screen and the
// windows' own logic.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/screen.h"

namespace platform {

class Window;
class UndoManager;

struct Size {
  double width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

// An sRGB colour, components 0 to 1. A system colour that follows the appearance (light or
// dark) carries its AppKit name; its components are those of the light appearance.
struct Color {
  double red = 0, green = 0, blue = 0, alpha = 1;
  std::string_view system_name{};
  bool operator==(const Color&) const = default;
};

// labelColor and secondaryLabelColor: the text colours that read in either appearance.
inline constexpr Color LABEL_COLOR{0, 0, 0, 0.85, "labelColor"};
inline constexpr Color SECONDARY_LABEL_COLOR{0, 0, 0, 0.5, "secondaryLabelColor"};

// NSEvent: a key or mouse event as a window receives it. Modifier bits are the
// device-independent flags, the same values as Quartz events carry.
struct AppEvent {
  enum Type { KeyDown, KeyUp, LeftMouseDown, LeftMouseDragged, LeftMouseUp };
  Type type = KeyDown;
  int key_code = 0;
  std::uint64_t modifier_flags = 0;
  std::string characters;                     // what the key types on the current layout
  std::string characters_ignoring_modifiers;  // the same without the modifiers' effect
  Point location_in_window;                   // mouse events
  std::weak_ptr<Window> window;
};

inline constexpr std::uint64_t EventModifierShift = 0x20000;
inline constexpr std::uint64_t EventModifierControl = 0x40000;
inline constexpr std::uint64_t EventModifierOption = 0x80000;
inline constexpr std::uint64_t EventModifierCommand = 0x100000;

// NSResponder: the actions it takes (by selector name, "copy:") and its undo manager.
class Responder {
 public:
  virtual ~Responder() = default;
  // tryToPerform:with: — true when this responder (or the chain above it) took the action.
  virtual bool try_to_perform(const std::string& action);
  virtual std::shared_ptr<UndoManager> undo_manager() const { return nullptr; }
  virtual bool accepts_first_responder() const { return false; }
  virtual void key_down(const AppEvent& event);
  // The next responder up the chain (the superview, then the window's content holder).
  std::weak_ptr<Responder> next_responder;
};

// NSUndoManager: groups of undo and redo actions, newest last.
class UndoManager {
 public:
  void register_undo(std::function<void()> undo, std::function<void()> redo);
  bool can_undo() const { return !undo_.empty(); }
  bool can_redo() const { return !redo_.empty(); }
  void undo();
  void redo();
  void remove_all_actions();

 private:
  struct Step {
    std::function<void()> undo, redo;
  };
  std::vector<Step> undo_, redo_;
};

// NSAutoresizingMaskOptions.
enum Autoresizing : unsigned {
  ViewNotSizable = 0,
  ViewMinXMargin = 1,
  ViewWidthSizable = 2,
  ViewMaxXMargin = 4,
  ViewMinYMargin = 8,
  ViewHeightSizable = 16,
  ViewMaxYMargin = 32,
};

enum class LayoutDirection { LeftToRight, RightToLeft };

// A CAGradientLayer put over a view's own layer: colours from the bottom to the top.
struct GradientLayer {
  Rect frame;
  Color bottom, top;
  double corner_radius = 0;
};

struct Shadow {
  double opacity = 0, radius = 3;
  Size offset{0, -3};
  Color color;
};

// The view's CALayer, when it wants one.
struct Layer {
  std::optional<Color> background;
  double corner_radius = 0;
  double border_width = 0;
  std::optional<Color> border_color;
  std::optional<Shadow> shadow;
  bool masks_to_bounds = false;
  std::vector<GradientLayer> sublayers;
};

// A cursor rectangle: over `rect` (the view's own coordinates) the pointer takes `cursor`.
struct CursorRect {
  Rect rect;
  std::string cursor;
};

class View : public Responder, public std::enable_shared_from_this<View> {
 public:
  static std::shared_ptr<View> make(Rect frame = {});
  ~View() override = default;

  // The AppKit class this view is an instance of, exactly ("NSView" for a plain view).
  virtual std::string class_name() const { return "NSView"; }

  Rect frame() const { return frame_; }
  // setFrame: resizing a view lays its subviews out again by their autoresizing masks.
  void set_frame(Rect frame);
  void set_frame_origin(Point origin);
  Rect bounds() const { return {0, 0, frame_.width, frame_.height}; }

  unsigned autoresizing_mask = ViewNotSizable;
  bool autoresizes_subviews = true;
  LayoutDirection user_interface_layout_direction = LayoutDirection::LeftToRight;
  bool hidden = false;
  std::string tool_tip;
  std::string identifier;
  bool wants_layer = false;
  Layer layer;

  void add_subview(std::shared_ptr<View> view);
  void remove_from_superview();
  // viewDidMoveToSuperview: after the view was put into a superview or taken out of one.
  virtual void view_did_move_to_superview() {}
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  std::shared_ptr<View> superview() const { return superview_.lock(); }
  std::shared_ptr<Window> window() const;
  // A point in the view's coordinates, in its window's (the content view's) coordinates.
  Point convert_to_window(Point point) const;

  // resetCursorRects and addCursorRect:cursor:.
  virtual void reset_cursor_rects() {}
  void add_cursor_rect(Rect rect, std::string cursor);
  std::vector<CursorRect> cursor_rects();

  // acceptsFirstMouse:: whether the click that brings a window which is not key forward also
  // reaches the view (most views only see the clicks after it).
  virtual bool accepts_first_mouse(const AppEvent&) const { return false; }
  virtual void mouse_down(const AppEvent&) {}
  virtual void mouse_dragged(const AppEvent&) {}
  virtual void mouse_up(const AppEvent&) {}

  // Whether the view and every view above it show.
  bool shown() const;

  // setNeedsDisplayInRect:: the rectangles (the view's own coordinates) marked for drawing
  // since the simulated Mac last drew the view, which it never does by itself.
  void set_needs_display_in_rect(Rect rect) { needs_display_.push_back(rect); }
  const std::vector<Rect>& sim_needs_display() const { return needs_display_; }
  void sim_displayed() { needs_display_.clear(); }

 protected:
  View() = default;

 private:
  friend class Window;
  void resize_subviews(Size old_size);
  Rect frame_;
  std::vector<std::shared_ptr<View>> subviews_;
  std::weak_ptr<View> superview_;
  std::weak_ptr<Window> window_;  // set on the content view only
  std::vector<CursorRect> cursor_rects_;
  bool cursor_rects_valid_ = false;
  std::vector<Rect> needs_display_;
};

// Every view under `root` (root first, depth first) that `pick` accepts.
std::vector<std::shared_ptr<View>> find_views(const std::shared_ptr<View>& root,
                                              const std::function<bool(View&)>& pick);

// Every view of class T under `root`, depth first.
template <class T>
std::vector<std::shared_ptr<T>> views_of(const std::shared_ptr<View>& root) {
  std::vector<std::shared_ptr<T>> out;
  for (auto& v : find_views(root, [](View& v) { return dynamic_cast<T*>(&v) != nullptr; }))
    out.push_back(std::static_pointer_cast<T>(v));
  return out;
}

}  // namespace platform
