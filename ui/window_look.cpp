#include "ui/window_look.h"

#include <algorithm>
#include <cmath>

#include "platform/kit/cursor.h"
#include "platform/pictures/window_picture.h"
#include "ui/interface_language.h"
#include "ui/pictures.h"

namespace ui {

using platform::Point;
using platform::Rect;

namespace {

constexpr double GLOW_HEIGHT = 320;
constexpr double TILE_TOP = 44;
constexpr double GRIP_SIDE = 14;
// The position and directions of the system's frame-resize cursor for the grip: the bottom
// right corner, inward and outward.
constexpr int GRIP_CURSOR_POSITION = 4, GRIP_CURSOR_DIRECTIONS = 3;

}  // namespace

std::shared_ptr<ResizeGrip> ResizeGrip::make(Rect frame) {
  // Pictures of a window draw the grip's strokes as its drawRect: does.
  static const bool drawing = [] {
    platform::pictures::set_view_drawing("ResizeGrip", [](const platform::View& view,
                                                          platform::pictures::Canvas& canvas) {
      for (const auto& [from, to] : static_cast<const ResizeGrip&>(view).strokes())
        canvas.stroke_line(from, to, PLACEHOLDER_GREY, STROKE_WIDTH);
    });
    return true;
  }();
  (void)drawing;
  auto grip = std::shared_ptr<ResizeGrip>(new ResizeGrip);
  grip->set_frame(frame);
  return grip;
}

std::vector<std::pair<Point, Point>> ResizeGrip::strokes() const {
  Rect b = bounds();
  std::vector<std::pair<Point, Point>> out;
  for (double inset : {2.0, 6.0, 10.0})
    out.push_back({{inset, 2}, {b.width - 2, b.height - inset}});
  return out;
}

void ResizeGrip::mouse_down(const platform::AppEvent& event) {
  down_ = event.location_in_window;
  if (auto w = window()) down_frame_ = w->frame();
}

void ResizeGrip::mouse_dragged(const platform::AppEvent& event) {
  auto w = window();
  if (!w) return;
  Point now = w->convert_point_to_screen(event.location_in_window);
  Point down{down_frame_.x + down_.x, down_frame_.y + down_.y};
  double width = std::max(down_frame_.width + (now.x - down.x), w->min_size.width);
  double height = std::max(down_frame_.height - (now.y - down.y), w->min_size.height);
  double top = down_frame_.y + down_frame_.height;
  w->set_frame({down_frame_.x, top - height, width, height}, true);
}

void ResizeGrip::mouse_up(const platform::AppEvent&) {
  auto w = window();
  if (w && w->delegate && w->delegate->window_did_end_live_resize)
    w->delegate->window_did_end_live_resize();
}

void ResizeGrip::reset_cursor_rects() {
  auto cursor = platform::cursor::frame_resize(GRIP_CURSOR_POSITION, GRIP_CURSOR_DIRECTIONS);
  add_cursor_rect(bounds(), cursor.value_or(platform::cursor::Crosshair));
}

namespace detail {

std::shared_ptr<platform::TextField> _label(const std::shared_ptr<platform::View>& view,
                                            const std::string& text, double x, double y,
                                            double width, const LabelStyle& style) {
  auto label = platform::TextField::label(text);
  label->set_frame({x, y, width, style.height.value_or(style.size + 8)});
  label->font = {style.size, style.weight};
  label->text_color = style.colour;
  label->truncates_tail = true;
  label->uses_single_line_mode = true;
  if (style.centred) label->alignment = platform::TextAlignment::Center;
  label->base_writing_direction =
      rtl() ? platform::WritingDirection::Natural : platform::WritingDirection::LeftToRight;
  view->add_subview(label);
  return label;
}

std::shared_ptr<platform::View> _box(const std::shared_ptr<platform::View>& view, double x,
                                     double y, double width, double height, double radius,
                                     Color fill, std::optional<Color> border) {
  auto box = platform::View::make({x, y, width, height});
  box->wants_layer = true;
  box->layer.corner_radius = radius;
  box->layer.background = fill;
  if (border) {
    box->layer.border_width = 1;
    box->layer.border_color = border;
  }
  view->add_subview(box);
  return box;
}

std::pair<std::shared_ptr<platform::Panel>, std::shared_ptr<platform::View>> _brand_panel(
    double width, double height, const std::string& title, double tile, const PanelMaker& make) {
  using namespace platform;
  const unsigned style = StyleTitled | StyleClosable | StyleFullSizeContentView;
  Rect rect{0, 0, width, height};
  auto panel = make ? make(rect, style) : Panel::make(rect, style);
  panel->title = title;
  panel->title_visible = false;
  panel->titlebar_appears_transparent = true;
  panel->movable_by_window_background = true;
  panel->released_when_closed = false;
  panel->appearance = "darkAqua";

  auto content = panel->content_view();
  content->wants_layer = true;
  content->layer.background = BRAND_BACKGROUND;
  Color clear_base = BRAND_BACKGROUND;
  clear_base.alpha = 0;
  content->layer.sublayers.push_back(
      {{0, height - GLOW_HEIGHT, width, GLOW_HEIGHT}, clear_base, BRAND_GLOW, 0});

  Rect tile_frame{(width - tile) / 2, height - TILE_TOP - tile, tile, tile};
  auto tile_box =
      _box(content, tile_frame.x, tile_frame.y, tile, tile, tile / 4, BRAND_BLUE);
  tile_box->layer.sublayers.push_back(
      {{0, 0, tile, tile}, TILE_SHINE_LOW, TILE_SHINE_HIGH, tile / 4});
  tile_box->layer.shadow = Shadow{0.6, 18, {0, -6}, BRAND_BLUE};

  auto face = ImageView::make(tile_frame);
  face->image = _mark_icon(std::round(tile * 0.7));
  face->content_tint_color = WHITE;
  content->add_subview(face);
  return {panel, content};
}

std::shared_ptr<platform::Button> _brand_button(const std::shared_ptr<platform::View>& view,
                                                const std::string& title,
                                                std::function<void(platform::Button&)> action,
                                                Rect frame, const std::string& key,
                                                bool primary) {
  auto button = platform::Button::make(frame);
  button->title = title;
  button->bordered = false;
  button->title_color = WHITE;
  button->title_font = {primary ? 15.0 : 14.0, "semibold"};
  button->key_equivalent = key;
  button->action = std::move(action);
  button->wants_layer = true;
  button->layer.corner_radius = 12;
  if (primary) {
    button->layer.background = BRAND_BLUE;
    button->layer.shadow = platform::Shadow{0.5, 14, {0, -4}, BRAND_BLUE};
  } else {
    button->layer.background = SECONDARY_FILL;
    button->layer.border_width = 1;
    button->layer.border_color = SECONDARY_BORDER;
  }
  view->add_subview(button);
  return button;
}

std::pair<std::shared_ptr<platform::Panel>, std::shared_ptr<platform::View>> _dark_panel(
    std::shared_ptr<platform::WindowDelegate> delegate, double width, double height, unsigned style) {
  using namespace platform;
  auto panel = Panel::make<KeyPanel>({0, 0, width, height}, style);
  panel->title_visible = false;
  panel->titlebar_appears_transparent = true;
  for (auto b : {WindowButton::Close, WindowButton::Miniaturize, WindowButton::Zoom})
    panel->set_standard_button_hidden(b, true);
  panel->min_size = {480, 320};
  panel->released_when_closed = false;
  panel->delegate = std::move(delegate);
  panel->opaque = false;
  panel->background_color = Color{0, 0, 0, 0};
  panel->background = "clearColor";
  panel->has_shadow = true;
  panel->movable_by_window_background = true;
  panel->appearance = "darkAqua";

  auto content = panel->content_view();
  content->wants_layer = true;
  content->layer.background = DARK_BACKGROUND;
  content->layer.corner_radius = 18;
  content->layer.border_width = 1;
  content->layer.border_color = DARK_BORDER;
  content->layer.masks_to_bounds = true;
  return {panel, content};
}

std::shared_ptr<platform::TextField> _input_field(const std::shared_ptr<platform::View>& box,
                                                  double width) {
  box->wants_layer = true;
  box->layer.background = INPUT_WELL;
  box->layer.corner_radius = 10;
  auto field = platform::TextField::make({14, 9, width - 28, 22});
  field->autoresizing_mask = platform::ViewWidthSizable;
  field->bezeled = false;
  field->draws_background = false;
  field->focus_ring = false;
  field->text_color = WHITE;
  field->font = {16, "regular"};
  box->add_subview(field);
  return field;
}

std::shared_ptr<ResizeGrip> _add_grip(const std::shared_ptr<platform::View>& view,
                                      double width) {
  auto grip = ResizeGrip::make({width - 16, 2, GRIP_SIDE, GRIP_SIDE});
  grip->autoresizing_mask = platform::ViewMinXMargin;
  view->add_subview(grip);
  return grip;
}

}  // namespace detail
}  // namespace ui
