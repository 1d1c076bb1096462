#include "platform/pictures/menu_picture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/kit/fonts.h"

namespace platform::pictures {
namespace {

constexpr Color MENU_MATERIAL{0.95, 0.95, 0.95, 0.98};
constexpr Color MENU_EDGE{0.75, 0.75, 0.77, 1};
constexpr Color MENU_HIGHLIGHT{0.0, 0.39, 0.88, 1};
constexpr Color MENU_TEXT{0.1, 0.1, 0.1, 1};
constexpr Color MENU_DISABLED{0.6, 0.6, 0.62, 1};
constexpr Color MENU_SEPARATOR{0.82, 0.82, 0.84, 1};
constexpr Color MENU_SELECTED_TEXT{1, 1, 1, 1};
constexpr double MENU_ROW = 22, MENU_SEPARATOR_ROW = 11, MENU_PADDING = 5;
constexpr double TICK_COLUMN = 22, END_COLUMN = 16, KEY_GAP = 24;
const Font MENU_FONT{13};

std::string key_shown(const MenuItem& item) {
  if (item.key_equivalent.empty()) return "";
  std::string key = item.key_equivalent;
  if (key.size() == 1) key[0] = char(std::toupper(static_cast<unsigned char>(key[0])));
  return "\u2318" + key;
}

std::string title_shown(const MenuItem& item) {
  return item.styled_title ? item.styled_title->name : item.title;
}

double measured(const std::string& text) {
  return text.empty() ? 0 : std::ceil(fonts::width(text, MENU_FONT));
}

std::shared_ptr<TextField> menu_label(const std::string& text, Rect frame, Color color,
                                      TextAlignment alignment) {
  auto label = TextField::label(text);
  label->set_frame(frame);
  label->font = MENU_FONT;
  label->text_color = color;
  label->alignment = alignment;
  return label;
}

}  // namespace

Picture draw_menu(const Menu& menu, std::optional<std::size_t> highlighted, int scale) {
  double title_width = 0, key_width = 0, height = 2 * MENU_PADDING;
  for (const auto& item : menu.items) {
    height += item.separator ? MENU_SEPARATOR_ROW : MENU_ROW;
    if (item.separator) continue;
    title_width = std::max(title_width, measured(title_shown(item)));
    key_width = std::max(key_width, measured(key_shown(item)));
  }
  // Room for the pickers' insets on either side of each text.
  const double inset = 8;
  const double width = TICK_COLUMN + title_width + inset + (key_width > 0 ? KEY_GAP + key_width + inset : 0) +
                       END_COLUMN;
  auto root = View::make({0, 0, width, height});
  root->wants_layer = true;
  root->layer.background = MENU_MATERIAL;
  root->layer.corner_radius = 6;
  root->layer.border_width = 1;
  root->layer.border_color = MENU_EDGE;
  const bool rtl = menu.right_to_left;
  // x measured from the menu's leading edge, turned for a right-to-left menu.
  auto placed = [&](double x, double w) { return rtl ? width - x - w : x; };
  const TextAlignment leading = rtl ? TextAlignment::Right : TextAlignment::Left;
  const TextAlignment trailing = rtl ? TextAlignment::Left : TextAlignment::Right;
  double top = height - MENU_PADDING;
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    const MenuItem& item = menu.items[i];
    if (item.separator) {
      top -= MENU_SEPARATOR_ROW;
      auto line = View::make({10, top + MENU_SEPARATOR_ROW / 2, width - 20, 1});
      line->wants_layer = true;
      line->layer.background = MENU_SEPARATOR;
      root->add_subview(line);
      continue;
    }
    top -= MENU_ROW;
    const bool lit = highlighted == i && item.enabled;
    if (lit) {
      auto band = View::make({5, top, width - 10, MENU_ROW});
      band->wants_layer = true;
      band->layer.background = MENU_HIGHLIGHT;
      band->layer.corner_radius = 4;
      root->add_subview(band);
    }
    const Color color = lit ? MENU_SELECTED_TEXT : item.enabled ? MENU_TEXT : MENU_DISABLED;
    const double text_y = top + 2;
    if (item.state == 1)
      root->add_subview(menu_label("\u2713", {placed(6, 16), text_y, 16, 18}, color, leading));
    root->add_subview(menu_label(title_shown(item),
                                 {placed(TICK_COLUMN, title_width + inset), text_y,
                                  title_width + inset, 18},
                                 color, leading));
    const double end_x = width - END_COLUMN;
    if (const std::string key = key_shown(item); !key.empty())
      root->add_subview(menu_label(key, {placed(end_x - key_width - inset, key_width + inset),
                                         text_y, key_width + inset, 18},
                                   color, trailing));
    if (item.submenu)
      root->add_subview(menu_label(rtl ? "\u2039" : "\u203A",
                                   {placed(end_x, END_COLUMN - 2), text_y, END_COLUMN - 2, 18},
                                   color, TextAlignment::Center));
  }
  return draw_view(root, scale);
}

}  // namespace platform::pictures
