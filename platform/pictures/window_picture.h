#pragma once
// Pictures of the program's windows, a feature of the simulated Mac beside the terminal screen:
// a window or any view drawn from its view tree into a PNG with cairo and pango on the pinned
// fonts (layers with their fill, corner radius, border, gradients and shadow; labels and fields
// in their alignment and direction; buttons; images; spinners; styled text views with their
// paragraph directions, lists, table blocks and attachments), so that a person can look at a
// window as the Mac would show it.
//
// Each paragraph is laid out in its own base direction, so a Hebrew line runs right to left
// with a Latin word inside it left to right. Nothing is hinted and the scale is fixed, so one
// tree gives the same bytes every time. With each picture comes a record of what was drawn
// where, for tests to check without comparing pixels. On the main thread, as views are.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit/controls.h"
#include "platform/kit/view.h"
#include "platform/kit/window.h"

namespace platform::pictures {

// A shown view: its class and identifier, and its frame in window coordinates (the content
// view's, y upwards).
struct DrawnView {
  std::string class_name;
  std::string identifier;
  Rect frame;
  int parent = -1;       // the index of its superview in the record, -1 for the top
  bool control = false;  // a button, pop-up, editable field or other control the user works
  Rect visible;          // the part of the frame its clipping ancestors let show
};

// One line of text as drawn, in window coordinates (y upwards).
struct DrawnLine {
  std::string text;  // in reading order
  Rect box;
  WritingDirection direction = WritingDirection::LeftToRight;  // the line's own direction
  // The middle x of each character of the line, in reading order.
  std::vector<double> character_x;
  int view = -1;            // the index in the record of the view that drew it
  Rect visible;             // the part of the box its view's clipping ancestors let show
  bool ellipsized = false;  // cut short with an ellipsis to fit its view
  double first_x() const { return character_x.empty() ? box.x : character_x.front(); }
  double last_x() const { return character_x.empty() ? box.x : character_x.back(); }
};

// An SF Symbol drawn as its glyph, in window coordinates.
struct DrawnSymbol {
  std::string name;
  std::string glyph;
  Rect box;
};

struct DrawingRecord {
  std::vector<DrawnView> views;  // depth first, a view before its subviews
  std::vector<DrawnLine> lines;  // in drawing order
  std::vector<DrawnSymbol> symbols;
};

struct Picture {
  std::string png;
  int pixels_wide = 0, pixels_high = 0;
  DrawingRecord record;
};

// Drawing of a view kind the simulated Mac does not know (a window's own view class), in the
// view's own coordinates (y upwards), over what its layer drew.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void stroke_line(Point from, Point to, Color color, double width) = 0;
  virtual void fill_rect(Rect rect, Color color, double corner_radius = 0) = 0;
  // A rectangle painted from `left` at its left edge to `right` at its right edge.
  virtual void fill_across(Rect rect, Color left, Color right, double corner_radius = 0) = 0;
};
using ViewDrawing = std::function<void(const View& view, Canvas& canvas)>;
// The drawing of views whose class name is `class_name`; any thread, before drawing.
void set_view_drawing(const std::string& class_name, ViewDrawing drawing);

// The view and what is under it, at `scale` pixels a point (1 or 2), the view's bounds filled
// with `background` first when it has one.
Picture draw_view(const std::shared_ptr<View>& view, int scale = 1,
                  std::optional<Color> background = std::nullopt);
// The window's content, over the window's background.
Picture draw_window(const Window& window, int scale = 1);

// A picture of each shown window of the program, written as PNG (at 2x) into `folder`, named
// after the window; the paths written, front-most window last.
std::vector<std::filesystem::path> write_window_pictures(const std::filesystem::path& folder);

}  // namespace platform::pictures
