#pragma once
// Markdown drawn as styled text in the windows' dark look, and as the styled text put on the
// pasteboard for other applications: natively line by line, or through HTML when tables are
// wanted. With the text view that keeps table borders whole while it scrolls, and the header
// cell of the Settings tables. On the main thread, as the views they serve.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/kit/graphics.h"
#include "platform/kit/styled_text.h"
#include "platform/kit/text_view.h"
#include "platform/kit/view.h"

namespace ui {

// A page's colours: `box` is the background of a code block drawn as a box, `highlight` that of
// code lines drawn without one; a set has one or the other.
struct MarkdownColors {
  std::string text, heading, link, code_color, rule, th, quote;
  std::optional<platform::Color> box, highlight;
};

// For the windows.
extern const MarkdownColors _DARK;
// For styled text pasted into other applications.
extern const MarkdownColors _LIGHT;

// The page's style sheet for a base size in pixels and a colour set.
std::string _PAGE_CSS(double size, const MarkdownColors& colors);

// A Markdown table: a row between bars followed by its separator line.
inline constexpr std::string_view _TABLE =
    R"re((?m)^[ \t]*\|.*\|[ \t]*\n[ \t]*\|?[ \t]*:?-{3,}:?[ \t]*(?:\|[ \t]*:?-{3,}:?[ \t]*)*\|?[ \t]*$)re";

// The link handler of a view that shows a model's answer outside the chat: a link of the
// program's own schemes (kelbrin-…) that the answer wrote is taken and goes nowhere; any other
// is left to the view, which opens it.
bool _answer_link_taken(const std::string& link, long index);

// Drawn natively from the core's Markdown lines, without tables.
platform::AttributedString _markdown(std::string_view text, double size = 15);
// Drawn through HTML, tables included.
platform::AttributedString _markdown_page(std::string_view text, double size = 17,
                                          const MarkdownColors& colors = _DARK);

// The chat's conversation view and the text of Settings' permissions and health pages: placed
// in a scroll view, it redraws its whole visible rectangle at every scroll step, because a band
// that holds only part of a table cell does not draw that cell's border.
class _PageText : public platform::TextView {
 public:
  static std::shared_ptr<_PageText> make();
  void view_did_move_to_superview() override;
  // The clip view's bounds changed.
  void scrolled();

 protected:
  _PageText() = default;

 private:
  std::weak_ptr<platform::ClipView> observed_;
};

// The header cell of every Settings table, drawn in the flipped header view. Settings sets its
// font, colour and alignment.
class _HeaderCell {
 public:
  std::string title;
  platform::Font font;
  platform::Color text_color{1, 1, 1, 1};
  platform::TextAlignment alignment = platform::TextAlignment::Natural;

  void draw_with_frame(platform::Rect frame, platform::GraphicsContext& context) const;
};

}  // namespace ui
