#pragma once
// NSGraphicsContext as a view's drawing code uses it: rectangles filled and text drawn in a
// frame. The simulated Mac keeps what was drawn, in order, for tests and the terminal screen.
#include <string>
#include <vector>

#include "platform/kit/controls.h"
#include "platform/kit/view.h"

namespace platform {

struct DrawnShape {
  enum Kind { Fill, Text } kind = Fill;
  Rect rect;
  Color color;
  std::string text;  // Text
  Font font;         // Text
  TextAlignment alignment = TextAlignment::Natural;
  bool operator==(const DrawnShape&) const = default;
};

class GraphicsContext {
 public:
  // NSRectFill with the current colour.
  void fill(Rect rect, Color color) { shapes_.push_back({DrawnShape::Fill, rect, color}); }
  // drawInRect:withAttributes: of a string.
  void draw_text(const std::string& text, Rect rect, const Font& font, Color color,
                 TextAlignment alignment) {
    shapes_.push_back({DrawnShape::Text, rect, color, text, font, alignment});
  }
  const std::vector<DrawnShape>& shapes() const { return shapes_; }

 private:
  std::vector<DrawnShape> shapes_;
};

}  // namespace platform
