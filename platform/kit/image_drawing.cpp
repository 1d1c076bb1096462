#include "platform/kit/image_drawing.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>

#include "base/text.h"
#include "platform/kit/fonts_cairo.h"
#include "platform/kit/image_cairo.h"

namespace platform {
namespace {

constexpr double PI = 3.14159265358979323846;

void rounded_path(cairo_t* cr, Rect r, double radius) {
  radius = std::min({radius, r.width / 2, r.height / 2});
  cairo_new_sub_path(cr);
  cairo_arc(cr, r.x + r.width - radius, r.y + radius, radius, -PI / 2, 0);
  cairo_arc(cr, r.x + r.width - radius, r.y + r.height - radius, radius, 0, PI / 2);
  cairo_arc(cr, r.x + radius, r.y + r.height - radius, radius, PI / 2, PI);
  cairo_arc(cr, r.x + radius, r.y + radius, radius, PI, 3 * PI / 2);
  cairo_close_path(cr);
}

PangoAlignment alignment_of(const TextLook& look) {
  switch (look.alignment) {
    case TextAlignment::Right: return PANGO_ALIGN_RIGHT;
    case TextAlignment::Center: return PANGO_ALIGN_CENTER;
    case TextAlignment::Left: return PANGO_ALIGN_LEFT;
    default:
      return look.direction == WritingDirection::RightToLeft ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
  }
}

// Lays the text out word-wrapped in `width` points, in the look's font, direction and
// alignment. pango aligns a right-to-left paragraph from its own start, so the side is given
// as the look means it on the page.
void set_up(PangoLayout* layout, const std::string& text, const TextLook& look, double width) {
  PangoFontDescription* desc = fonts::description_of(look.font);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  pango_layout_set_auto_dir(layout, FALSE);
  pango_context_set_base_dir(pango_layout_get_context(layout),
                             look.direction == WritingDirection::RightToLeft ? PANGO_DIRECTION_RTL
                                                                             : PANGO_DIRECTION_LTR);
  pango_layout_context_changed(layout);
  pango_layout_set_width(layout, int(width * PANGO_SCALE));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(layout, alignment_of(look));
  const std::string valid = base::text::valid_utf8(text);
  pango_layout_set_text(layout, valid.data(), int(valid.size()));
}

}  // namespace

struct ImageDrawing::Surface {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  double scale = 2;
  ~Surface() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }
};

ImageDrawing::ImageDrawing(Size size, double scale)
    : surface_(std::make_unique<Surface>()), size_(size) {
  surface_->scale = scale;
  const int wide = std::max(1, int(std::lround(size.width * scale)));
  const int high = std::max(1, int(std::lround(size.height * scale)));
  surface_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, wide, high);
  surface_->cr = cairo_create(surface_->surface);
  cairo_scale(surface_->cr, scale, scale);
}

ImageDrawing::~ImageDrawing() = default;

void ImageDrawing::fill_rounded_rect(Rect rect, double radius, Color color) {
  cairo_t* cr = surface_->cr;
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  rounded_path(cr, rect, radius);
  cairo_fill(cr);
}

void ImageDrawing::draw_image(const Image& image, Rect source, Rect into, double clip_radius) {
  const ImageRep* rep = image.best_representation();
  if (!rep || source.width <= 0 || source.height <= 0) return;
  cairo_t* cr = surface_->cr;
  cairo_surface_t* from = surface_of(*rep);
  cairo_save(cr);
  rounded_path(cr, into, clip_radius);
  cairo_clip(cr);
  cairo_translate(cr, into.x, into.y);
  cairo_scale(cr, into.width / source.width, into.height / source.height);
  cairo_set_source_surface(cr, from, -source.x, -source.y);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(from);
}

void ImageDrawing::draw_text(const std::string& text, Rect rect, const TextLook& look) {
  cairo_t* cr = surface_->cr;
  fonts::with_layout(cr, [&](PangoLayout* layout) {
    set_up(layout, text, look, rect.width);
    pango_layout_set_height(layout, int(rect.height * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    cairo_save(cr);
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, look.color.red, look.color.green, look.color.blue, look.color.alpha);
    cairo_move_to(cr, rect.x, rect.y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
  });
}

std::shared_ptr<Image> ImageDrawing::image() const {
  auto image = Image::make(size_);
  ImageRep rep;
  rep.pixels_wide = cairo_image_surface_get_width(surface_->surface);
  rep.pixels_high = cairo_image_surface_get_height(surface_->surface);
  rep.rgba.resize(std::size_t(rep.pixels_wide) * rep.pixels_high * 4);
  read_surface(surface_->surface, rep);
  image->representations.push_back(std::move(rep));
  return image;
}

namespace fonts {

double wrapped_height(const std::string& text, const TextLook& look, double width) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  double height = 0;
  with_layout(cr, [&](PangoLayout* layout) {
    set_up(layout, text, look, width);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    height = double(logical.height) / PANGO_SCALE;
  });
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return height;
}

}  // namespace fonts
}  // namespace platform
