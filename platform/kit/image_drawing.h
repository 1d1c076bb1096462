#pragma once
// Drawing into a fresh image, as a view's code does between NSImage's lockFocus and
// unlockFocus on a flipped image: rounded rectangles filled (NSBezierPath), a part of another
// image drawn into a rectangle under a rounded clip, and text drawn word-wrapped in a
// rectangle, its last visible line cut with an ellipsis (NSString's drawWithRect:options:).
// Rectangles are points from the image's top-left corner, y downwards. With the text
// measurement that goes with it (boundingRectWithSize:).
//
// The simulated Mac draws with cairo and lays text out with pango over the pinned fonts, so
// a Hebrew line is shaped right to left as the screen shows it.
#include <memory>
#include <string>

#include "platform/kit/controls.h"
#include "platform/kit/image.h"
#include "platform/kit/view.h"

namespace platform {

struct TextLook {
  Font font;
  Color color;
  TextAlignment alignment = TextAlignment::Left;
  WritingDirection direction = WritingDirection::LeftToRight;
};

class ImageDrawing {
 public:
  // An image of `size` points drawn at `scale` pixels a point.
  explicit ImageDrawing(Size size, double scale = 2);
  ~ImageDrawing();
  ImageDrawing(const ImageDrawing&) = delete;
  ImageDrawing& operator=(const ImageDrawing&) = delete;

  void fill_rounded_rect(Rect rect, double radius, Color color);
  // The part `source` (pixels of the image's best representation, y downwards) scaled into
  // `into`, clipped to a rectangle rounded by `clip_radius`.
  void draw_image(const Image& image, Rect source, Rect into, double clip_radius);
  void draw_text(const std::string& text, Rect rect, const TextLook& look);
  // The picture drawn so far: `size` points holding one representation at the scale.
  std::shared_ptr<Image> image() const;

 private:
  struct Surface;
  std::unique_ptr<Surface> surface_;
  Size size_;
};

namespace fonts {
// The height the text takes word-wrapped in `width` points.
double wrapped_height(const std::string& text, const TextLook& look, double width);
}  // namespace fonts

}  // namespace platform
