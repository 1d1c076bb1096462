#include "platform/pictures/window_picture.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

#include "base/files.h"
#include "base/text.h"
#include "platform/kit/fonts_cairo.h"
#include "platform/kit/form_controls.h"
#include "platform/kit/image_cairo.h"
#include "platform/kit/pickers.h"
#include "platform/kit/styled_text.h"
#include "platform/kit/text_view.h"

namespace platform::pictures {
namespace {

namespace text = base::text;

constexpr Color LIGHT_WINDOW{0.93, 0.93, 0.93, 1};
constexpr Color DARK_WINDOW{0.12, 0.12, 0.13, 1};
constexpr Color FIELD_FILL{1, 1, 1, 1};
constexpr Color FIELD_EDGE{0.74, 0.74, 0.76, 1};
constexpr Color BUTTON_FILL{0.98, 0.98, 0.98, 1};
constexpr Color CHECK_ON{0.0, 0.48, 1.0, 1};  // the accent colour of a ticked box
constexpr Color PLACEHOLDER{0, 0, 0, 0.25};
constexpr Color SPINNER{0.5, 0.5, 0.5, 1};
constexpr Color LINK{0.36, 0.6, 1, 1};
constexpr Color TABLE_EDGE{0.5, 0.5, 0.5, 1};
constexpr double SPINNER_SPOKES = 12;
// How far AppKit insets a field's text from its frame, and a text view's from its edges.
constexpr double FIELD_INSET = 2;
constexpr double BUTTON_INSET = 6;

struct Drawings {
  std::mutex mu;
  std::map<std::string, ViewDrawing> by_class;
};

Drawings& drawings() {
  static auto* d = new Drawings;
  return *d;
}

// The byte offset of a UTF-16 offset into UTF-8 text.
std::size_t byte_at_u16(std::string_view s, std::size_t u16_offset) {
  return text::byte_offset(s, text::u16_to_cp(s, u16_offset));
}

ViewDrawing drawing_of(const std::string& class_name) {
  auto& d = drawings();
  std::lock_guard lock(d.mu);
  auto it = d.by_class.find(class_name);
  return it == d.by_class.end() ? nullptr : it->second;
}

void set_color(cairo_t* cr, Color c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

void rounded(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::clamp(r, 0.0, std::min(w, h) / 2);
  if (r <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// The text system's natural direction: that of the first character with a strong direction,
// left to right when there is none.
bool starts_right_to_left(const std::string& s) {
  const std::string valid = text::valid_utf8(s);
  return pango_find_base_dir(valid.data(), int(valid.size())) == PANGO_DIRECTION_RTL;
}

// One paragraph to lay out: its text, styling, and how it sits in its box.
struct Paragraph {
  std::string text;
  Font font;
  Color color;
  WritingDirection direction = WritingDirection::Natural;
  TextAlignment alignment = TextAlignment::Natural;
  bool wraps = false, truncates = false, truncates_middle = false;
  bool recorded = true;  // its lines join the record (a symbol's glyph does not)
  std::optional<Color> link_color;  // the view's own colour for links, over the text's
  double first_indent = 0, head_indent = 0, tail_indent = 0;
  std::vector<TextTab> tabs;
  PangoAttrList* attributes = nullptr;                           // taken: freed after drawing
  std::vector<std::pair<int, std::shared_ptr<Image>>> pictures;  // byte index to picture
};

// The SF Symbols the windows use, by the glyph nearest each in the pinned fonts: this machine
// has no SF Symbols to draw them from.
struct SymbolGlyph {
  std::string_view name;
  const char* glyph;
  bool in_disc;  // a ".circle.fill" symbol: the glyph cut out of a filled circle
};
constexpr SymbolGlyph SYMBOL_GLYPHS[] = {
    {"arrow.up.circle.fill", "\u2191", true},  {"xmark.circle.fill", "\u2715", true},
    {"plus", "+", false},                      {"sidebar.left", "\u25E7", false},
    {"square.and.pencil", "\u270E", false},   {"pencil", "\u270E", false},
    {"trash", "\U0001F5D1", false},            {"doc.text.fill", "\U0001F5CE", false},
    {"doc.on.doc", "\u29C9", false},           {"translate", "\u21C4", false},
    {"keyboard.fill", "\u2328", false},        {"pause.circle", "\u23F8", false},
    {"mic.fill", "\U0001F399", false},         {"paperclip", "\U0001F4CE", false},
};
constexpr Color DISC_GLYPH{0.1, 0.1, 0.14, 1};

const SymbolGlyph* glyph_of(std::string_view name) {
  for (const auto& g : SYMBOL_GLYPHS)
    if (g.name == name) return &g;
  return nullptr;
}

Rect intersection(Rect a, Rect b) {
  const double x = std::max(a.x, b.x), y = std::max(a.y, b.y);
  const double right = std::min(a.x + a.width, b.x + b.width);
  const double up = std::min(a.y + a.height, b.y + b.height);
  return {x, y, std::max(0.0, right - x), std::max(0.0, up - y)};
}

// Whether the view is one the user works: what a text must not be drawn over.
bool is_control(const View& v) {
  if (const auto* field = dynamic_cast<const TextField*>(&v)) return field->editable;
  static const std::set<std::string> CONTROLS = {"NSButton",           "NSPopUpButton",
                                                 "NSSegmentedControl", "NSSwitch",
                                                 "NSDatePicker",       "NSStepper"};
  return CONTROLS.contains(v.class_name());
}

// Draws into window coordinates: keeps the window's height to turn y upwards into y downwards.
class Painter : public Canvas {
 public:
  Painter(cairo_t* cr, double height, DrawingRecord& record)
      : cr_(cr), height_(height), record_(record) {}

  // The view at `origin` (window coordinates of its bottom-left corner), and its subviews.
  void view(const View& v, Point origin) {
    if (v.hidden) return;
    const Rect f = v.frame();
    const int parent = current_;
    current_ = int(record_.views.size());
    const Rect frame{origin.x, origin.y, f.width, f.height};
    record_.views.push_back({v.class_name(), v.identifier, frame, parent, is_control(v),
                             intersection(frame, clip_)});
    origin_ = origin;
    size_ = {f.width, f.height};
    cairo_save(cr_);
    layer(v);
    if (auto drawing = drawing_of(v.class_name()))
      drawing(v, *this);
    else
      own_content(v);
    const bool clips = v.layer.masks_to_bounds || dynamic_cast<const ClipView*>(&v);
    const Rect outer_clip = clip_;
    if (clips) {
      rounded(cr_, origin.x, top(origin.y + f.height), f.width, f.height,
              v.layer.masks_to_bounds ? v.layer.corner_radius : 0);
      cairo_clip(cr_);
      clip_ = intersection(clip_, frame);
    }
    if (const auto* clip = dynamic_cast<const ClipView*>(&v)) {
      documents(*clip, origin);
    } else {
      for (const auto& sub : v.subviews()) {
        const Rect sf = sub->frame();
        view(*sub, {origin.x + sf.x, origin.y + sf.y});
      }
    }
    cairo_restore(cr_);
    clip_ = outer_clip;
    current_ = parent;
  }

  // Canvas, in the current view's coordinates.
  void stroke_line(Point from, Point to, Color color, double width) override {
    set_color(cr_, color);
    cairo_set_line_width(cr_, width);
    cairo_move_to(cr_, origin_.x + from.x, top(origin_.y + from.y));
    cairo_line_to(cr_, origin_.x + to.x, top(origin_.y + to.y));
    cairo_stroke(cr_);
  }
  void fill_rect(Rect r, Color color, double radius) override {
    set_color(cr_, color);
    rounded(cr_, origin_.x + r.x, top(origin_.y + r.y + r.height), r.width, r.height, radius);
    cairo_fill(cr_);
  }
  void fill_across(Rect r, Color left, Color right, double radius) override {
    const double x = origin_.x + r.x;
    cairo_pattern_t* p = cairo_pattern_create_linear(x, 0, x + r.width, 0);
    cairo_pattern_add_color_stop_rgba(p, 0, left.red, left.green, left.blue, left.alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, right.red, right.green, right.blue, right.alpha);
    cairo_set_source(cr_, p);
    rounded(cr_, x, top(origin_.y + r.y + r.height), r.width, r.height, radius);
    cairo_fill(cr_);
    cairo_pattern_destroy(p);
  }

 private:
  double top(double y_up) const { return height_ - y_up; }

  void layer(const View& v) {
    const Layer& l = v.layer;
    const double x = origin_.x, y = top(origin_.y + size_.height);
    const double w = size_.width, h = size_.height;
    if (l.shadow && l.shadow->opacity > 0 && l.background) {
      // A soft edge drawn as rings fading out: no blur filter, so the bytes never vary.
      const auto& s = *l.shadow;
      const int rings = std::max(1, int(std::lround(s.radius / 2)));
      for (int i = rings; i >= 1; --i) {
        const double grow = s.radius * i / rings;
        Color c = s.color;
        c.alpha = s.opacity * (1.0 - double(i - 1) / rings) / rings;
        set_color(cr_, c);
        rounded(cr_, x + s.offset.width - grow / 2, y - s.offset.height - grow / 2, w + grow,
                h + grow, l.corner_radius + grow / 2);
        cairo_fill(cr_);
      }
    }
    if (l.background) {
      set_color(cr_, *l.background);
      rounded(cr_, x, y, w, h, l.corner_radius);
      cairo_fill(cr_);
    }
    for (const auto& g : l.sublayers) {
      const double gx = x + g.frame.x, gy = top(origin_.y + g.frame.y + g.frame.height);
      cairo_pattern_t* p = cairo_pattern_create_linear(0, gy + g.frame.height, 0, gy);
      cairo_pattern_add_color_stop_rgba(p, 0, g.bottom.red, g.bottom.green, g.bottom.blue,
                                        g.bottom.alpha);
      cairo_pattern_add_color_stop_rgba(p, 1, g.top.red, g.top.green, g.top.blue, g.top.alpha);
      cairo_set_source(cr_, p);
      rounded(cr_, gx, gy, g.frame.width, g.frame.height, g.corner_radius);
      cairo_fill(cr_);
      cairo_pattern_destroy(p);
    }
    if (l.border_width > 0 && l.border_color) {
      set_color(cr_, *l.border_color);
      cairo_set_line_width(cr_, l.border_width);
      const double in = l.border_width / 2;
      rounded(cr_, x + in, y + in, w - 2 * in, h - 2 * in, l.corner_radius - in);
      cairo_stroke(cr_);
    }
  }

  void own_content(const View& v) {
    if (const auto* field = dynamic_cast<const TextField*>(&v))
      text_field(*field);
    else if (const auto* toggle = dynamic_cast<const Switch*>(&v))
      knob(*toggle);
    else if (const auto* button = dynamic_cast<const Button*>(&v))
      this->button(*button);
    else if (const auto* image = dynamic_cast<const ImageView*>(&v))
      picture(image->image, image->content_tint_color, {0, 0, size_.width, size_.height});
    else if (const auto* spinner = dynamic_cast<const ProgressIndicator*>(&v))
      this->spinner(*spinner);
    else if (const auto* tv = dynamic_cast<const TextView*>(&v))
      text_view(*tv);
  }

  void text_field(const TextField& field) {
    const bool editable_box = field.editable && (field.bezeled || field.bordered);
    if (editable_box || (field.editable && field.draws_background)) {
      fill_rect({0, 0, size_.width, size_.height}, FIELD_FILL, 0);
      if (editable_box) {
        set_color(cr_, FIELD_EDGE);
        cairo_set_line_width(cr_, 1);
        cairo_rectangle(cr_, origin_.x + 0.5, top(origin_.y + size_.height) + 0.5, size_.width - 1,
                        size_.height - 1);
        cairo_stroke(cr_);
      }
    }
    Paragraph p;
    p.font = field.font;
    p.color = field.text_color;
    p.direction = field.base_writing_direction;
    p.alignment = field.alignment;
    p.wraps = field.wraps;
    p.truncates = field.truncates_tail || field.truncates_middle || !field.wraps;
    p.truncates_middle = field.truncates_middle;
    std::string shown = field.string_value();
    if (dynamic_cast<const SecureTextField*>(&field) && !shown.empty())
      shown = SecureTextField::bullets(shown);
    if (shown.empty() && field.placeholder_attributed_string) {
      const auto& hint = *field.placeholder_attributed_string;
      shown = hint.text;
      p.font = hint.font;
      p.color = hint.color.value_or(PLACEHOLDER);
      p.alignment = hint.alignment;
      p.direction = hint.base_writing_direction;
    } else if (shown.empty()) {
      shown = field.placeholder_string;
      p.color = PLACEHOLDER;
    }
    if (shown.empty()) return;
    const Rect box{FIELD_INSET, 0, size_.width - 2 * FIELD_INSET, size_.height};
    const bool one_line = !field.wraps || shown.find('\n') == std::string::npos;
    double y = 0;
    for (const auto& line : text::split(shown, "\n")) {
      p.text = line;
      const double h = lay_out(p, box, y, one_line && !field.wraps);
      y += h;
    }
  }

  // A switch shows its state by its knob, at the right when on, over the layer's fill; its
  // title, which names the state for the terminal screen, is not drawn.
  void knob(const Switch& s) {
    const double side = std::max(0.0, size_.height - 4);
    fill_rect({s.on() ? size_.width - side - 2 : 2, 2, side, side}, Color{1, 1, 1, 1}, side / 2);
  }

  // A check box: the box at the left, ticked when on, and the title after it.
  void check_box(const Button& b) {
    const double side = 14, y = (size_.height - side) / 2;
    fill_rect({0, y, side, side}, b.state ? CHECK_ON : BUTTON_FILL, 3);
    if (b.state) {
      stroke_line({3.5, y + 7}, {6, y + 4}, Color{1, 1, 1, 1}, 1.8);
      stroke_line({6, y + 4}, {10.5, y + 10.5}, Color{1, 1, 1, 1}, 1.8);
    }
    if (b.title.empty()) return;
    Paragraph p;
    p.text = b.title;
    p.font = b.title_font;
    p.color = b.title_color.value_or(Color{0, 0, 0, 0.85});
    p.alignment = TextAlignment::Left;
    p.truncates = true;
    lay_out(p, {side + 6, 0, size_.width - side - 6, size_.height}, 0, true);
  }

  void button(const Button& b) {
    if (b.type == Button::Type::Switch) return check_box(b);
    if (b.bordered && !b.wants_layer) {
      fill_rect({0, 0, size_.width, size_.height}, BUTTON_FILL, std::max(4.0, b.corner_radius));
      set_color(cr_, FIELD_EDGE);
      cairo_set_line_width(cr_, 1);
      rounded(cr_, origin_.x + 0.5, top(origin_.y + size_.height) + 0.5, size_.width - 1,
              size_.height - 1, 5);
      cairo_stroke(cr_);
    }
    double title_x = BUTTON_INSET;
    if (b.image) {
      const double side = std::min(size_.height, b.image->size.height);
      const double ix = b.title.empty() ? (size_.width - side) / 2 : BUTTON_INSET;
      picture(b.image, b.title_color, {ix, (size_.height - side) / 2, side, side});
      title_x = ix + side + 4;
    }
    if (b.title.empty()) return;
    Paragraph p;
    p.text = b.title;
    p.font = b.title_font;
    p.color = b.title_color.value_or(b.bordered ? Color{0, 0, 0, 1} : Color{1, 1, 1, 1});
    p.alignment = b.alignment == "left" ? TextAlignment::Left : TextAlignment::Center;
    p.truncates = true;
    const Rect box{b.image ? title_x : BUTTON_INSET, 0,
                   size_.width - (b.image ? title_x : BUTTON_INSET) - BUTTON_INSET, size_.height};
    lay_out(p, box, 0, true);
  }

  void spinner(const ProgressIndicator& s) {
    if (!s.animating && !s.displayed_when_stopped) return;
    const double cx = size_.width / 2, cy = size_.height / 2;
    const double r = std::min(size_.width, size_.height) / 2;
    for (int i = 0; i < int(SPINNER_SPOKES); ++i) {
      const double a = 2 * M_PI * i / SPINNER_SPOKES;
      Color c = SPINNER;
      c.alpha = 0.25 + 0.75 * i / SPINNER_SPOKES;
      stroke_line({cx + std::cos(a) * r * 0.45, cy + std::sin(a) * r * 0.45},
                  {cx + std::cos(a) * r * 0.9, cy + std::sin(a) * r * 0.9}, c,
                  std::max(1.0, r / 6));
    }
  }

  // A picture aspect-fit into `box` (the view's coordinates); a template one in its tint; an
  // SF Symbol, which has no pixels here, as its glyph, or an outlined square for one without.
  void picture(const std::shared_ptr<Image>& image, std::optional<Color> tint, Rect box) {
    if (!image) return;
    const ImageRep* rep = image->best_representation();
    const Rect at{origin_.x + box.x, top(origin_.y + box.y + box.height), box.width, box.height};
    if ((!rep || rep->pixels_wide <= 0 || rep->pixels_high <= 0) &&
        symbol_glyph(*image, tint.value_or(SPINNER), box))
      return;
    if (!rep || rep->pixels_wide <= 0 || rep->pixels_high <= 0) {
      set_color(cr_, tint.value_or(SPINNER));
      cairo_set_line_width(cr_, 1);
      const double side = std::min(at.width, at.height) - 2;
      rounded(cr_, at.x + (at.width - side) / 2, at.y + (at.height - side) / 2, side, side,
              side / 4);
      cairo_stroke(cr_);
      return;
    }
    draw_image(*rep, image->is_template ? tint.value_or(Color{0, 0, 0, 1}) : std::optional<Color>(),
               at);
  }

  // An SF Symbol the windows use, as the nearest glyph of the pinned symbol font in `tint`,
  // centred in `box`; a filled circle's symbol as the glyph cut out of a disc. False for a
  // symbol without a glyph here.
  bool symbol_glyph(const Image& image, Color tint, Rect box) {
    const SymbolGlyph* glyph = glyph_of(image.symbol_name);
    if (!glyph) return false;
    const double side = std::min(box.width, box.height);
    const Rect square{box.x + (box.width - side) / 2, box.y + (box.height - side) / 2, side, side};
    Paragraph p;
    p.text = glyph->glyph;
    p.font = Font{side * (glyph->in_disc ? 0.6 : 0.85), glyph->in_disc ? "bold" : "regular"};
    p.color = tint;
    p.alignment = TextAlignment::Center;
    p.direction = WritingDirection::LeftToRight;
    p.recorded = false;
    if (glyph->in_disc) {
      fill_rect(square, tint, side / 2);
      p.color = DISC_GLYPH;
    }
    lay_out(p, square, 0, true);
    record_.symbols.push_back({image.symbol_name, glyph->glyph,
                               {origin_.x + square.x, origin_.y + square.y, side, side}});
    return true;
  }

  void draw_image(const ImageRep& rep, std::optional<Color> tint, Rect at) {
    const double fit = std::min(at.width / rep.pixels_wide, at.height / rep.pixels_high);
    const double w = rep.pixels_wide * fit, h = rep.pixels_high * fit;
    cairo_surface_t* s = surface_of(rep);
    cairo_save(cr_);
    cairo_translate(cr_, at.x + (at.width - w) / 2, at.y + (at.height - h) / 2);
    cairo_scale(cr_, fit, fit);
    if (tint) {
      set_color(cr_, *tint);
      cairo_mask_surface(cr_, s, 0, 0);
    } else {
      cairo_set_source_surface(cr_, s, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
      cairo_paint(cr_);
    }
    cairo_restore(cr_);
    cairo_surface_destroy(s);
  }

  // The documents a clip view shows, moved by its scrolled origin. A text view counts from its
  // top, as AppKit's flipped text views do.
  void documents(const ClipView& clip, Point origin) {
    const Rect visible = clip.document_visible_rect();
    for (const auto& sub : clip.subviews()) {
      const Rect sf = sub->frame();
      const bool flipped = dynamic_cast<const TextView*>(sub.get()) != nullptr;
      const double y = flipped ? origin.y + clip.frame().height - sf.height + visible.y
                               : origin.y + sf.y - visible.y;
      view(*sub, {origin.x + sf.x - visible.x, y});
    }
  }

  void text_view(const TextView& tv);

  // Lays one paragraph out in `box` (the view's coordinates, y downwards from `y_down` within
  // the view's top), draws it and records its lines; its height.
  double lay_out(Paragraph& p, Rect box, double y_down, bool centre_vertically);

  cairo_t* cr_;
  double height_;
  DrawingRecord& record_;
  Point origin_;
  Size size_;
  int current_ = -1;  // the record's index of the view being drawn
  Rect clip_{-1e9, -1e9, 2e9, 2e9};  // what its clipping ancestors let show, window coordinates
};

PangoAlignment pango_alignment(TextAlignment a, bool rtl) {
  switch (a) {
    case TextAlignment::Left:
      return PANGO_ALIGN_LEFT;
    case TextAlignment::Right:
      return PANGO_ALIGN_RIGHT;
    case TextAlignment::Center:
      return PANGO_ALIGN_CENTER;
    default:
      return rtl ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
  }
}

double Painter::lay_out(Paragraph& p, Rect box, double y_down, bool centre_vertically) {
  double height = 0;
  const bool rtl = p.direction == WritingDirection::RightToLeft ||
                   (p.direction == WritingDirection::Natural && starts_right_to_left(p.text));
  fonts::with_layout(cr_, [&](PangoLayout* layout) {
    PangoContext* context = pango_layout_get_context(layout);
    pango_context_set_base_dir(context, rtl ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
    pango_layout_context_changed(layout);
    pango_layout_set_auto_dir(layout, FALSE);
    PangoFontDescription* desc = fonts::description_of(p.font);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    const std::string shown = text::valid_utf8(p.text);
    pango_layout_set_text(layout, shown.data(), int(shown.size()));
    if (p.attributes) pango_layout_set_attributes(layout, p.attributes);
    const double width = std::max(1.0, box.width - p.head_indent - p.tail_indent);
    pango_layout_set_width(layout, int(width * PANGO_SCALE));
    if (p.wraps)
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    else if (p.truncates)
      pango_layout_set_ellipsize(layout,
                                 p.truncates_middle ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout, pango_alignment(p.alignment, rtl));
    pango_layout_set_justify(layout, p.alignment == TextAlignment::Justified);
    pango_layout_set_indent(layout, int((p.first_indent - p.head_indent) * PANGO_SCALE));
    if (!p.tabs.empty()) {
      PangoTabArray* tabs = pango_tab_array_new(int(p.tabs.size()), FALSE);
      for (std::size_t i = 0; i < p.tabs.size(); ++i)
        pango_tab_array_set_tab(tabs, int(i),
                                p.tabs[i].alignment == TextAlignment::Right ? PANGO_TAB_RIGHT
                                                                            : PANGO_TAB_LEFT,
                                int(p.tabs[i].location * PANGO_SCALE));
      pango_layout_set_tabs(layout, tabs);
      pango_tab_array_free(tabs);
    }
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    height = double(logical.height) / PANGO_SCALE;
    const double lead = rtl ? p.tail_indent : p.head_indent;
    const double x = origin_.x + box.x + lead;
    double y = top(origin_.y + size_.height) + box.y + y_down;
    if (centre_vertically) y += std::max(0.0, (box.height - height) / 2);
    set_color(cr_, p.color);
    cairo_move_to(cr_, x, y);
    pango_cairo_show_layout(cr_, layout);
    for (const auto& [index, image] : p.pictures) {
      PangoRectangle at;
      pango_layout_index_to_pos(layout, index, &at);
      if (const ImageRep* rep = image->best_representation())
        draw_image(*rep, std::nullopt,
                   {x + double(std::min(at.x, at.x + at.width)) / PANGO_SCALE,
                    y + double(at.y) / PANGO_SCALE, image->size.width, image->size.height});
    }
    // The record: each line's box, direction and characters' middles, in window coordinates.
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
      PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
      PangoRectangle extent;
      pango_layout_iter_get_line_extents(iter, nullptr, &extent);
      DrawnLine drawn;
      std::string line_text =
          shown.substr(std::size_t(line->start_index), std::size_t(line->length));
      drawn.text = line_text;
      const double top_y = y + double(extent.y) / PANGO_SCALE;
      const double h = double(extent.height) / PANGO_SCALE;
      drawn.box = {x + double(extent.x) / PANGO_SCALE, height_ - top_y - h,
                   double(extent.width) / PANGO_SCALE, h};
      drawn.view = current_;
      drawn.visible = intersection(drawn.box, clip_);
      drawn.ellipsized = pango_layout_is_ellipsized(layout);
      drawn.direction = line->resolved_dir == PANGO_DIRECTION_RTL ? WritingDirection::RightToLeft
                                                                  : WritingDirection::LeftToRight;
      const std::size_t characters = text::to_u32(line_text).size();
      for (std::size_t i = 0; i < characters; ++i) {
        PangoRectangle pos;
        pango_layout_index_to_pos(layout, line->start_index + int(text::byte_offset(line_text, i)),
                                  &pos);
        drawn.character_x.push_back(x + (double(pos.x) + double(pos.width) / 2) / PANGO_SCALE);
      }
      if (!line_text.empty() && p.recorded) record_.lines.push_back(std::move(drawn));
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
  });
  if (p.attributes) pango_attr_list_unref(p.attributes);
  p.attributes = nullptr;
  return height;
}

// Pango attributes for a paragraph's runs of character styles, and its pictures.
void style_runs(const AttributedString& s, NSRange range, const std::string& utf8, Paragraph& p) {
  p.attributes = pango_attr_list_new();
  s.enumerate_runs(range, [&](NSRange run, const TextAttributes& a) {
    const auto from = guint(byte_at_u16(utf8, std::size_t(run.location - range.location)));
    const auto to = guint(byte_at_u16(utf8, std::size_t(run.end() - range.location)));
    auto add = [&](PangoAttribute* attribute) {
      attribute->start_index = from;
      attribute->end_index = to;
      pango_attr_list_insert(p.attributes, attribute);
    };
    if (a.font) {
      PangoFontDescription* desc = fonts::description_of(*a.font);
      add(pango_attr_font_desc_new(desc));
      pango_font_description_free(desc);
    }
    Color fg = a.link.empty() ? a.foreground.value_or(p.color)
                              : p.link_color.value_or(a.foreground.value_or(LINK));
    add(pango_attr_foreground_new(guint16(fg.red * 65535), guint16(fg.green * 65535),
                                  guint16(fg.blue * 65535)));
    add(pango_attr_foreground_alpha_new(guint16(std::max(1.0, fg.alpha * 65535))));
    if (a.background)
      add(pango_attr_background_new(guint16(a.background->red * 65535),
                                    guint16(a.background->green * 65535),
                                    guint16(a.background->blue * 65535)));
    if (a.underline) add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (a.attachment && a.attachment->image) {
      const auto& size = a.attachment->image->size;
      PangoRectangle box{0, -int(size.height * PANGO_SCALE), int(size.width * PANGO_SCALE),
                         int(size.height * PANGO_SCALE)};
      add(pango_attr_shape_new(&box, &box));
      p.pictures.emplace_back(int(from), a.attachment->image);
    }
  });
}

// A table cell's or a text block's box drawn around its paragraphs.
struct BlockSpan {
  std::shared_ptr<TextBlock> block;
  double top = 0, bottom = 0, left = 0, width = 0;
};

void Painter::text_view(const TextView& tv) {
  const AttributedString s = tv.attributed_string();
  const std::string all = s.string();
  // The text container sits inside the inset: narrower by it on either side, lower by it.
  const Point view_origin = origin_;
  const Size view_size = size_;
  const Size inset = tv.text_container_inset;
  origin_.x += inset.width;
  size_.width = std::max(1.0, size_.width - 2 * inset.width);
  double y = inset.height;
  std::vector<BlockSpan> spans;
  // A table's row: its cells side by side, the row as tall as its tallest cell.
  double row_top = 0, row_bottom = 0;
  const TextTable* row_table = nullptr;
  long row_number = -1;
  for (const NSRange& para : s.paragraphs()) {
    const ParagraphStyle style = s.paragraph_style_at(para.location);
    const auto from = byte_at_u16(all, std::size_t(para.location));
    const auto to = byte_at_u16(all, std::size_t(para.end()));
    std::string body = all.substr(from, to - from);
    long body_length = para.length;
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) {
      body.pop_back();
      --body_length;
    }
    if (body.ends_with("\u2029")) {
      body.resize(body.size() - 3);
      --body_length;
    }
    Paragraph p;
    p.text = body;
    p.font =
        tv.typing_attributes && tv.typing_attributes->font ? *tv.typing_attributes->font : Font{};
    p.color = Color{0, 0, 0, 1};
    p.link_color = tv.link_color;
    p.direction = style.base_writing_direction;
    p.alignment = style.alignment;
    p.wraps = true;
    p.first_indent = style.first_line_head_indent;
    p.head_indent = style.head_indent;
    p.tail_indent = style.tail_indent;
    p.tabs = style.tab_stops;
    if (body_length > 0) {
      const auto& first = s.attributes_at(para.location);
      if (first.font) p.font = *first.font;
      style_runs(s, {para.location, body_length}, body, p);
    }
    if (p.text.empty()) p.text = " ";  // an empty paragraph still takes a line
    Rect box{0, 0, size_.width, size_.height};
    const auto cell = style.text_blocks.empty() ? nullptr : style.text_blocks.back();
    y += style.paragraph_spacing_before;
    if (cell && cell->table && cell->table->columns > 0) {
      if (cell->table.get() != row_table || cell->row != row_number) {
        row_top = row_bottom = y = std::max(y, row_bottom);
        row_table = cell->table.get();
        row_number = cell->row;
      }
      // Columns run from the left whatever the paragraphs' direction, as the text system lays
      // tables out: a right-to-left table is built with its cells reversed.
      const double column_width = size_.width / double(cell->table->columns);
      const double left = column_width * double(cell->column);
      box = {left + cell->padding.left, 0, column_width - cell->padding.left - cell->padding.right,
             size_.height};
      auto span = std::find_if(spans.begin(), spans.end(),
                               [&](const BlockSpan& b) { return b.block == cell; });
      const double cell_y = span == spans.end() ? row_top + cell->padding.top : span->bottom;
      const double h = lay_out(p, box, cell_y, false);
      if (span == spans.end())
        spans.push_back({cell, row_top, cell_y + h, left, column_width});
      else
        span->bottom = cell_y + h;
      row_bottom = std::max(row_bottom, cell_y + h + cell->padding.bottom);
      for (auto& b : spans)
        if (b.block->table.get() == row_table && b.block->row == row_number)
          b.bottom = std::max(b.bottom, row_bottom);
      y = row_bottom;
      continue;
    }
    if (row_table) {
      y = std::max(y, row_bottom);
      row_table = nullptr;
    }
    if (cell) {
      box = {cell->padding.left + cell->margin.left, 0,
             size_.width - cell->padding.left - cell->padding.right - cell->margin.left -
                 cell->margin.right,
             size_.height};
      auto span = std::find_if(spans.begin(), spans.end(),
                               [&](const BlockSpan& b) { return b.block == cell; });
      if (span == spans.end()) {
        y += cell->margin.top + cell->padding.top;
        spans.push_back({cell, y - cell->padding.top, y, cell->margin.left,
                         size_.width - cell->margin.left - cell->margin.right});
        span = spans.end() - 1;
      }
      const double h = lay_out(p, box, y, false);
      y += h;
      span->bottom = y + cell->padding.bottom;
      continue;
    }
    y += lay_out(p, box, y, false) + style.paragraph_spacing;
  }
  // The blocks' fills go under their text and their borders over it: drawn last, under the
  // text with the DEST_OVER operator.
  for (const auto& b : spans) {
    const double x = origin_.x + b.left, top_y = top(origin_.y + size_.height) + b.top;
    const double h = b.bottom - b.top;
    if (b.block->background) {
      cairo_save(cr_);
      cairo_set_operator(cr_, CAIRO_OPERATOR_DEST_OVER);
      set_color(cr_, *b.block->background);
      cairo_rectangle(cr_, x, top_y, b.width, h);
      cairo_fill(cr_);
      cairo_restore(cr_);
    }
    const Edges& e = b.block->border;
    if (e.top > 0 || e.right > 0 || e.bottom > 0 || e.left > 0) {
      set_color(cr_, b.block->border_color.value_or(TABLE_EDGE));
      auto edge = [&](double width, double x0, double y0, double x1, double y1) {
        if (width <= 0) return;
        cairo_set_line_width(cr_, width);
        cairo_move_to(cr_, x0, y0);
        cairo_line_to(cr_, x1, y1);
        cairo_stroke(cr_);
      };
      edge(e.top, x, top_y + e.top / 2, x + b.width, top_y + e.top / 2);
      edge(e.bottom, x, top_y + h - e.bottom / 2, x + b.width, top_y + h - e.bottom / 2);
      edge(e.left, x + e.left / 2, top_y, x + e.left / 2, top_y + h);
      edge(e.right, x + b.width - e.right / 2, top_y, x + b.width - e.right / 2, top_y + h);
    }
  }
  origin_ = view_origin;
  size_ = view_size;
}

std::string file_name_of(const Window& window, int number) {
  std::string name = window.identifier.empty() ? window.title : window.identifier;
  if (name.empty()) name = window.class_name();
  std::string out;
  for (char c : name)
    out += std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : '-';
  return std::to_string(number) + "-" + out + ".png";
}

Picture paint(const View& root, Point offset, Size size, int scale,
              std::optional<Color> background) {
  Picture picture;
  picture.pixels_wide = std::max(1, int(std::lround(size.width * scale)));
  picture.pixels_high = std::max(1, int(std::lround(size.height * scale)));
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.pixels_wide, picture.pixels_high);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  if (background) {
    set_color(cr, *background);
    cairo_paint(cr);
  }
  Painter painter(cr, size.height, picture.record);
  painter.view(root, offset);
  cairo_destroy(cr);
  picture.png = png_of(surface);
  cairo_surface_destroy(surface);
  return picture;
}

}  // namespace

void set_view_drawing(const std::string& class_name, ViewDrawing drawing) {
  auto& d = drawings();
  std::lock_guard lock(d.mu);
  d.by_class[class_name] = std::move(drawing);
}

Picture draw_view(const std::shared_ptr<View>& view, int scale, std::optional<Color> background) {
  const Rect f = view->frame();
  return paint(*view, {0, 0}, {f.width, f.height}, scale, background);
}

Picture draw_window(const Window& window, int scale) {
  auto content = window.content_view();
  const Rect f = content ? content->frame() : Rect{};
  std::optional<Color> background = window.background_color;
  if (!background && window.opaque)
    background = window.appearance == "darkAqua" ? DARK_WINDOW : LIGHT_WINDOW;
  if (background && background->alpha == 0) background.reset();
  if (!content) return paint(*View::make(), {0, 0}, {f.width, f.height}, scale, background);
  return paint(*content, {0, 0}, {f.width, f.height}, scale, background);
}

std::vector<std::filesystem::path> write_window_pictures(const std::filesystem::path& folder) {
  constexpr int SCALE = 2;
  std::vector<std::filesystem::path> out;
  base::files::make_private_dir(folder);
  int number = 0;
  for (const auto& window : application::windows()) {
    if (!window->visible()) continue;
    const auto path = folder / file_name_of(*window, ++number);
    base::files::write_atomic(path, draw_window(*window, SCALE).png);
    out.push_back(path);
  }
  return out;
}

}  // namespace platform::pictures
