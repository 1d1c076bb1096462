#include "platform/kit/image.h"

#include "platform/kit/image_cairo.h"
#include "platform/kit/pixbuf_library.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

ImageRep rep_of(GdkPixbuf* picture) {
  const PixbufLibrary& gdk = pixbuf();
  ImageRep rep;
  rep.pixels_wide = gdk.get_width(picture);
  rep.pixels_high = gdk.get_height(picture);
  int channels = gdk.get_n_channels(picture);
  int stride = gdk.get_rowstride(picture);
  bool alpha = gdk.get_has_alpha(picture);
  const guchar* pixels = gdk.read_pixels(picture);
  rep.rgba.resize(std::size_t(rep.pixels_wide) * rep.pixels_high * 4);
  for (int y = 0; y < rep.pixels_high; ++y)
    for (int x = 0; x < rep.pixels_wide; ++x) {
      const guchar* p = pixels + std::size_t(y) * stride + std::size_t(x) * channels;
      std::uint8_t* q = &rep.rgba[(std::size_t(y) * rep.pixels_wide + x) * 4];
      q[0] = p[0];
      q[1] = p[1];
      q[2] = p[2];
      q[3] = alpha ? p[3] : 255;
    }
  return rep;
}

std::shared_ptr<Image> image_of(GdkPixbuf* picture) {
  if (!picture) return nullptr;
  const PixbufLibrary& gdk = pixbuf();
  // A picture's orientation tag turns it the way it is meant to be seen.
  GdkPixbuf* upright = gdk.apply_embedded_orientation(picture);
  gdk.object_unref(picture);
  if (!upright) return nullptr;
  auto image = std::make_shared<Image>();
  image->representations.push_back(rep_of(upright));
  gdk.object_unref(upright);
  image->size = {double(image->representations[0].pixels_wide),
                 double(image->representations[0].pixels_high)};
  return image;
}

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

void read_surface(cairo_surface_t* s, ImageRep& rep) {
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < rep.pixels_high; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
    for (int x = 0; x < rep.pixels_wide; ++x) {
      std::uint32_t v = row[x], a = v >> 24;
      auto un = [a](std::uint32_t c) { return a ? std::uint8_t(std::min(255u, (c * 255 + a / 2) / a)) : std::uint8_t(0); };
      std::uint8_t* q = &rep.rgba[(std::size_t(y) * rep.pixels_wide + x) * 4];
      q[0] = un((v >> 16) & 0xFF);
      q[1] = un((v >> 8) & 0xFF);
      q[2] = un(v & 0xFF);
      q[3] = std::uint8_t(a);
    }
  }
}

// Straight RGBA to cairo's premultiplied native-endian ARGB.
cairo_surface_t* surface_of(const ImageRep& rep) {
  cairo_surface_t* s =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, rep.pixels_wide, rep.pixels_high);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < rep.pixels_high; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
    for (int x = 0; x < rep.pixels_wide; ++x) {
      const std::uint8_t* p = &rep.rgba[(std::size_t(y) * rep.pixels_wide + x) * 4];
      std::uint32_t a = p[3];
      auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

std::string png_of(cairo_surface_t* surface) {
  std::string out;
  cairo_surface_write_to_png_stream(surface, append_bytes, &out);
  return out;
}

std::shared_ptr<Image> Image::from_file(const std::string& path) {
  return image_of(pixbuf().new_from_file(path.c_str(), nullptr));
}

std::shared_ptr<Image> Image::from_data(const std::string& bytes) {
  const PixbufLibrary& gdk = pixbuf();
  GdkPixbufLoader* loader = gdk.loader_new();
  bool ok = gdk.loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()),
                                    bytes.size(), nullptr);
  ok = gdk.loader_close(loader, nullptr) && ok;
  GdkPixbuf* picture = ok ? gdk.loader_get_pixbuf(loader) : nullptr;
  if (picture) gdk.object_ref(picture);
  gdk.object_unref(loader);
  return image_of(picture);
}

std::shared_ptr<Image> Image::make(Size size) {
  auto image = std::make_shared<Image>();
  image->size = size;
  return image;
}

std::shared_ptr<Image> Image::symbol(const std::string& name, double point_size) {
  if (name.empty()) return nullptr;
  auto image = make({point_size, point_size});
  image->symbol_name = name;
  image->is_template = true;
  return image;
}

std::shared_ptr<Image> Image::copy_sized(Size s) const {
  auto copy = std::make_shared<Image>(*this);
  copy->size = s;
  return copy;
}

const ImageRep* Image::best_representation() const {
  const ImageRep* best = nullptr;
  for (const auto& r : representations)
    if (!best || r.pixels_wide * r.pixels_high > best->pixels_wide * best->pixels_high) best = &r;
  return best;
}

Bitmap::Bitmap(int pixels_wide, int pixels_high) {
  rep_.pixels_wide = std::max(1, pixels_wide);
  rep_.pixels_high = std::max(1, pixels_high);
  rep_.rgba.assign(std::size_t(rep_.pixels_wide) * rep_.pixels_high * 4, 0);
}

void Bitmap::draw(const Image& image) {
  const ImageRep* source = image.best_representation();
  if (!source || source->pixels_wide <= 0 || source->pixels_high <= 0) return;
  cairo_surface_t* target = surface_of(rep_);
  cairo_surface_t* from = surface_of(*source);
  cairo_t* cr = cairo_create(target);
  cairo_scale(cr, double(rep_.pixels_wide) / source->pixels_wide,
              double(rep_.pixels_high) / source->pixels_high);
  cairo_set_source_surface(cr, from, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_destroy(cr);
  read_surface(target, rep_);
  cairo_surface_destroy(from);
  cairo_surface_destroy(target);
}

std::string Bitmap::png() const {
  cairo_surface_t* s = surface_of(rep_);
  std::string out = png_of(s);
  cairo_surface_destroy(s);
  return out;
}

}  // namespace platform
