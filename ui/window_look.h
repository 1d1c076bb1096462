#pragma once
// The look every window shares: the brand look of the walkthrough, Settings and the task
// editor (a dark panel with a glow, an icon tile and hand-drawn buttons), and the dark rounded
// look of the text tools, chat and meetings windows (an input well and a corner grip). On the
// main thread, as the views they build.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/kit/controls.h"
#include "platform/kit/panel.h"
#include "platform/kit/view.h"
#include "platform/kit/window.h"

namespace ui {

using platform::Color;

namespace detail {
// An sRGB colour from 8-bit components.
constexpr Color _rgb(double r, double g, double b, double a = 1.0) {
  return {r / 255, g / 255, b / 255, a};
}
}  // namespace detail

// The tones of the windows.
inline constexpr Color BRAND_BACKGROUND = detail::_rgb(11, 13, 28);
inline constexpr Color BRAND_GLOW = detail::_rgb(70, 90, 220, 0.3);
inline constexpr Color BRAND_BLUE = detail::_rgb(70, 110, 245);
inline constexpr Color TILE_SHINE_LOW = detail::_rgb(48, 80, 220);
inline constexpr Color TILE_SHINE_HIGH = detail::_rgb(110, 150, 255);
inline constexpr Color SECONDARY_FILL = detail::_rgb(40, 44, 76);
inline constexpr Color SECONDARY_BORDER = detail::_rgb(74, 80, 124);
inline constexpr Color DARK_BACKGROUND = detail::_rgb(21, 23, 42);
inline constexpr Color DARK_BORDER = detail::_rgb(52, 56, 82);
inline constexpr Color INPUT_WELL = detail::_rgb(11, 13, 26);
inline constexpr Color PLACEHOLDER_GREY = detail::_rgb(110, 116, 150);
inline constexpr Color WHITE = detail::_rgb(255, 255, 255);
// The text of the brand windows, the quieter text of the dark ones, and the cards the brand
// windows lay their content on.
inline constexpr Color TEXT = detail::_rgb(235, 237, 250);
inline constexpr Color DIM = detail::_rgb(150, 156, 190);
inline constexpr Color CARD_FILL = detail::_rgb(21, 24, 44);

// The dark windows' margin, in points, around what they hold.
inline constexpr double MARGIN = 16;

// A panel that takes the keyboard even without a normal title bar, and keeps taking keys and
// clicks while Settings runs as a modal dialog.
class KeyPanel : public platform::Panel {
 public:
  std::string class_name() const override { return "KeyPanel"; }
  bool can_become_key_window() const override { return true; }
  bool works_when_modal() const override { return true; }
};

// The corner grip of the dark windows: dragging it resizes the window with its top-left
// corner held in place, never below the window's minimum size.
class ResizeGrip : public platform::View {
 public:
  static std::shared_ptr<ResizeGrip> make(platform::Rect frame);
  std::string class_name() const override { return "ResizeGrip"; }

  // The three strokes it draws (width 1.2, PLACEHOLDER_GREY), in its own coordinates.
  std::vector<std::pair<platform::Point, platform::Point>> strokes() const;
  static constexpr double STROKE_WIDTH = 1.2;

  void mouse_down(const platform::AppEvent& event) override;
  void mouse_dragged(const platform::AppEvent& event) override;
  void mouse_up(const platform::AppEvent& event) override;
  void reset_cursor_rects() override;

 private:
  ResizeGrip() = default;
  platform::Point down_;        // the mouse-down point, in window coordinates
  platform::Rect down_frame_;   // the window's frame at that moment
};

using PanelMaker =
    std::function<std::shared_ptr<platform::Panel>(platform::Rect content, unsigned style)>;

namespace detail {

struct LabelStyle {
  double size = 13;
  std::string weight = "regular";
  Color colour = WHITE;
  bool centred = false;
  std::optional<double> height;  // size + 8 unless given
};
// A one-line, non-editable label added to the view, cut at its end with an ellipsis when too
// long; left to right in the English interface, natural in the Hebrew one.
std::shared_ptr<platform::TextField> _label(const std::shared_ptr<platform::View>& view,
                                            const std::string& text, double x, double y,
                                            double width, const LabelStyle& style = {});
// A layer-backed plain view with a corner radius, a fill and an optional 1-point border.
std::shared_ptr<platform::View> _box(const std::shared_ptr<platform::View>& view, double x,
                                     double y, double width, double height, double radius,
                                     Color fill, std::optional<Color> border = std::nullopt);
// (panel, content view) in the brand look; `make` gives the panel's class (NSPanel by default).
std::pair<std::shared_ptr<platform::Panel>, std::shared_ptr<platform::View>> _brand_panel(
    double width, double height, const std::string& title, double tile,
    const PanelMaker& make = nullptr);
// A hand-drawn button added to the view; `key` is its key equivalent ("" for none).
std::shared_ptr<platform::Button> _brand_button(const std::shared_ptr<platform::View>& view,
                                                const std::string& title,
                                                std::function<void(platform::Button&)> action,
                                                platform::Rect frame,
                                                const std::string& key = "\r",
                                                bool primary = true);
// (panel, content view) in the dark rounded look: a KeyPanel, resizable unless another style
// is given.
std::pair<std::shared_ptr<platform::Panel>, std::shared_ptr<platform::View>> _dark_panel(
    std::shared_ptr<platform::WindowDelegate> delegate, double width, double height,
    unsigned style = platform::StyleTitled | platform::StyleResizable | platform::StyleFullSizeContentView);
// Turns the box into a dark rounded well holding a bare one-line field, which is returned.
std::shared_ptr<platform::TextField> _input_field(const std::shared_ptr<platform::View>& box,
                                                  double width);
// Puts a ResizeGrip in the view's bottom right corner.
std::shared_ptr<ResizeGrip> _add_grip(const std::shared_ptr<platform::View>& view, double width);

}  // namespace detail
}  // namespace ui
