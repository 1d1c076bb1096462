#include "ui/chat_cards.h"

#include <algorithm>
#include <vector>

#include "base/regex.h"
#include "base/text.h"
#include "platform/kit/image_drawing.h"
#include "ui/interface_language.h"
#include "ui/window_look.h"

namespace ui::detail {
namespace {

using platform::Rect;

constexpr double CARD_RADIUS = 12, PICTURE_RADIUS = 8, LINE_ROOM = 5;
constexpr Color CHAT_CARD_FILL = _rgb(36, 40, 66);

constexpr const char* FSI = "\u2068";
constexpr const char* LRI = "\u2066";
constexpr const char* PDI = "\u2069";
constexpr std::string_view PIECES = " \u00B7 ";

const base::Regex& number() {
  static const base::Regex re(R"re([+\-−]?\d[\d.,:]*%?)re");
  return re;
}

struct Line {
  std::string text;
  platform::TextLook look;
  int max_lines = 1;
  double height = 0;
};

}  // namespace

bool _card_rtl(const agent::Card& card) {
  if (card.rtl) return *card.rtl;
  return _is_hebrew(card.title + card.subtitle);
}

std::string _isolated(const std::string& text) {
  std::vector<std::string> pieces;
  for (const auto& piece : base::text::split(text, PIECES))
    pieces.push_back(FSI +
                     number().sub(piece,
                                  [](const base::Match& m) { return LRI + m.group() + PDI; }) +
                     PDI);
  return base::text::join(pieces, PIECES);
}

std::shared_ptr<platform::Image> _card(const agent::Card& card, double width) {
  const bool rtl = _card_rtl(card);
  std::shared_ptr<platform::Image> picture =
      card.image.empty() ? nullptr : platform::Image::from_file(card.image);
  if (picture && !picture->best_representation()) picture = nullptr;
  double text_width = width - 2 * CHAT_CARD_GAP;
  if (picture) text_width -= CARD_PICTURE + CHAT_CARD_GAP;
  const double text_x = (rtl || !picture) ? CHAT_CARD_GAP : 2 * CHAT_CARD_GAP + CARD_PICTURE;

  auto look = [&](double size, const char* weight, Color colour) {
    platform::TextLook l;
    l.font.size = size;
    l.font.weight = weight;
    l.color = colour;
    l.alignment = rtl ? platform::TextAlignment::Right : platform::TextAlignment::Left;
    l.direction = rtl ? platform::WritingDirection::RightToLeft
                      : platform::WritingDirection::LeftToRight;
    return l;
  };
  std::vector<Line> lines;
  auto add = [&](std::string text, platform::TextLook l, int max_lines) {
    if (text.empty()) return;
    lines.push_back({std::move(text), l, max_lines});
  };
  add(rtl ? _isolated(card.title) : card.title, look(15, "semibold", _rgb(245, 247, 255)), 1);
  add(rtl ? _isolated(card.subtitle) : card.subtitle, look(13, "regular", _rgb(170, 176, 205)),
      2);
  add(rtl && !card.highlight.empty() ? LRI + card.highlight + PDI : card.highlight,
      look(15, "semibold", _rgb(140, 210, 160)), 1);

  double text_height = 0;
  for (auto& line : lines) {
    const double measured = platform::fonts::wrapped_height(line.text, line.look, text_width);
    line.height = std::min(measured + LINE_ROOM, line.max_lines * (line.look.font.size + LINE_ROOM));
    text_height += line.height;
  }
  const double height = std::max(picture ? CARD_PICTURE : 0.0, text_height) + 2 * CHAT_CARD_GAP;

  platform::ImageDrawing drawing({width, height});
  drawing.fill_rounded_rect({0, 0, width, height}, CARD_RADIUS, CHAT_CARD_FILL);
  if (picture) {
    const auto* rep = picture->best_representation();
    const double side = std::min(rep->pixels_wide, rep->pixels_high);
    const Rect square{(rep->pixels_wide - side) / 2, (rep->pixels_high - side) / 2, side, side};
    const double x = rtl ? width - CARD_PICTURE - CHAT_CARD_GAP : CHAT_CARD_GAP;
    drawing.draw_image(*picture, square, {x, CHAT_CARD_GAP, CARD_PICTURE, CARD_PICTURE},
                       PICTURE_RADIUS);
  }
  double y = CHAT_CARD_GAP;
  for (const auto& line : lines) {
    drawing.draw_text(line.text, {text_x, y, text_width, line.height}, line.look);
    y += line.height;
  }
  return drawing.image();
}

platform::AttributedString _picture(const platform::Image& image, double width,
                                    const platform::TextAttributes& attributes) {
  const double scale = std::min(1.0, width / std::max(1.0, image.size.width));
  auto attachment = std::make_shared<platform::TextAttachment>();
  attachment->image = image.copy_sized({image.size.width * scale, image.size.height * scale});
  platform::TextAttributes a = attributes;
  a.attachment = std::move(attachment);
  return platform::AttributedString(std::u16string(1, platform::AttachmentCharacter), a);
}

}  // namespace ui::detail
