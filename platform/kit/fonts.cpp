#include "platform/kit/fonts.h"

#include "platform/kit/fonts_cairo.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <mutex>

#include "base/resources.h"
#include "base/text.h"

namespace platform::fonts {
namespace {

constexpr const char* ELLIPSIS = "\u2026";

PangoWeight weight_of(const std::string& weight) {
  if (weight == "medium") return PANGO_WEIGHT_MEDIUM;
  if (weight == "semibold") return PANGO_WEIGHT_SEMIBOLD;
  if (weight == "bold") return PANGO_WEIGHT_BOLD;
  return PANGO_WEIGHT_NORMAL;
}

// One layout over the pinned fonts, made once; pango's objects are not thread-safe, so every
// measurement holds the lock.
struct Measurer {
  std::mutex mu;
  PangoFontMap* map = nullptr;
  PangoContext* context = nullptr;
  PangoLayout* layout = nullptr;

  Measurer() {
    FcConfig* config = FcConfigCreate();
    const auto file = (base::resources_dir() / "fonts" / "fonts.conf").string();
    FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue);
    FcConfigBuildFonts(config);
    map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
    FcConfigDestroy(config);
    // Points: 72 to the inch, as AppKit's coordinates are.
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 72);
    context = pango_font_map_create_context(map);
    layout = pango_layout_new(context);
  }

  void set(const std::string& text, const Font& font) {
    PangoFontDescription* desc = description_of(font);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, text.data(), int(text.size()));
  }

  double measure(const std::string& text, const Font& font) {
    set(text, font);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return double(logical.width) / PANGO_SCALE;
  }
};

Measurer& measurer() {
  static auto* m = new Measurer;
  return *m;
}

}  // namespace

PangoFontDescription* description_of(const Font& font) {
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, "system-ui");
  pango_font_description_set_absolute_size(desc, font.size * PANGO_SCALE);
  pango_font_description_set_weight(desc, weight_of(font.weight));
  if (font.italic) pango_font_description_set_style(desc, PANGO_STYLE_ITALIC);
  return desc;
}

void with_layout(cairo_t* cr, const std::function<void(PangoLayout*)>& use) {
  auto& m = measurer();
  std::lock_guard lock(m.mu);
  PangoContext* context = pango_font_map_create_context(m.map);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_update_context(cr, context);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  PangoLayout* layout = pango_layout_new(context);
  use(layout);
  g_object_unref(layout);
  g_object_unref(context);
}

double width(const std::string& text, const Font& font) {
  auto& m = measurer();
  std::lock_guard lock(m.mu);
  return m.measure(base::text::valid_utf8(text), font);
}

void draw(cairo_t* cr, const std::string& text, double x, double y, const Font& font) {
  auto& m = measurer();
  std::lock_guard lock(m.mu);
  pango_cairo_update_context(cr, m.context);
  pango_layout_context_changed(m.layout);
  m.set(base::text::valid_utf8(text), font);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, m.layout);
}

std::string truncated_tail(const std::string& text, const Font& font, double max_width) {
  if (width(text, font) <= max_width) return text;
  // The longest run of whole grapheme clusters that fits with the ellipsis after it.
  const long clusters = long(base::text::grapheme_count(text));
  long lo = 0, hi = clusters;
  while (lo < hi) {
    long mid = (lo + hi + 1) / 2;
    if (width(base::text::grapheme_prefix(text, std::size_t(mid)) + ELLIPSIS, font) <= max_width) lo = mid;
    else hi = mid - 1;
  }
  return base::text::grapheme_prefix(text, std::size_t(lo)) + ELLIPSIS;
}

std::string truncated_middle(const std::string& text, const Font& font, double max_width) {
  if (width(text, font) <= max_width) return text;
  const long clusters = long(base::text::grapheme_count(text));
  auto kept = [&](long n) {
    const long tail = n / 2;
    return base::text::grapheme_prefix(text, std::size_t(n - tail)) + ELLIPSIS +
           base::text::grapheme_slice(text, std::size_t(clusters - tail));
  };
  long lo = 0, hi = clusters;
  while (lo < hi) {
    long mid = (lo + hi + 1) / 2;
    if (width(kept(mid), font) <= max_width) lo = mid;
    else hi = mid - 1;
  }
  return kept(lo);
}

}  // namespace platform::fonts
