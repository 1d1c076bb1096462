#pragma once
// AppKit's images (NSImage, NSBitmapImageRep): a size in points holding one or more bitmap
// representations, template images, SF Symbols, and drawing an image into a fresh RGBA bitmap
// that is written out as PNG.
//
// The simulated Mac reads pictures with gdk-pixbuf (PNG, JPEG, TIFF, GIF, WebP, HEIC...) and
// draws and writes with cairo. An SF Symbol is a placeholder of the asked size with no
// pixels of its own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit/view.h"

namespace platform {

// One bitmap: straight (not premultiplied) RGBA, 8 bits a sample, rows top first.
struct ImageRep {
  int pixels_wide = 0, pixels_high = 0;
  std::vector<std::uint8_t> rgba;
};

class Image {
 public:
  // initWithContentsOfFile: / initWithData:: none when the bytes are no picture.
  static std::shared_ptr<Image> from_file(const std::string& path);
  static std::shared_ptr<Image> from_data(const std::string& bytes);
  // An empty image of a size in points, to add representations to.
  static std::shared_ptr<Image> make(Size size);
  // imageWithSystemSymbolName: at a point size (regular weight): none for an empty name.
  static std::shared_ptr<Image> symbol(const std::string& name, double point_size);

  Size size;
  bool is_template = false;
  std::string accessibility_description;
  std::string symbol_name;  // an SF Symbol's name; empty for pictures
  std::vector<ImageRep> representations;

  // A copy of the image (the same pixels) at another size in points.
  std::shared_ptr<Image> copy_sized(Size size) const;
  // The representation with the most pixels, or none.
  const ImageRep* best_representation() const;
};

// NSBitmapImageRep made empty at a size in pixels (RGBA, 8 bits a sample, calibrated RGB), to
// draw into and write out.
class Bitmap {
 public:
  Bitmap(int pixels_wide, int pixels_high);
  int pixels_wide() const { return rep_.pixels_wide; }
  int pixels_high() const { return rep_.pixels_high; }
  // drawInRect: the image scaled to fill the whole bitmap.
  void draw(const Image& image);
  // representationUsingType:NSBitmapImageFileTypePNG.
  std::string png() const;
  const ImageRep& rep() const { return rep_; }

 private:
  ImageRep rep_;
};

}  // namespace platform
