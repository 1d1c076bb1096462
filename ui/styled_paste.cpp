#include "ui/styled_paste.h"

#include "base/regex.h"
#include "base/text.h"
#include "core/markdown_html.h"
#include "platform/desktop/pasteboard.h"
#include "ui/markdown_text.h"
#include "ui/slack_markdown.h"
#include "ui/styled_copies.h"

namespace ui {
namespace {

namespace pb = platform::pasteboard;

// The window's text colour, which the pasted text takes.
const platform::Color PASTED_TEXT{225 / 255.0, 228 / 255.0, 245 / 255.0, 1};

std::optional<platform::AttributedString> styled_from_board() {
  auto rtf = pb::data_for_type(pb::TypeRTF);
  auto html = pb::data_for_type(pb::TypeHTML);
  if (rtf || html) {
    auto styled = rtf ? _styled(*rtf, "NSRTF") : _styled(*html, "NSHTML");
    if (styled)
      styled->edit_attributes({0, styled->length()},
                              [](platform::TextAttributes& a) { a.foreground = PASTED_TEXT; });
    return styled;
  }
  auto markdown = _slack_markdown();
  if (markdown && core::looks_markdown(*markdown)) return _markdown_page(*markdown);
  return std::nullopt;
}

// A drawn list item ("\t•\titem") as plain text reads "• item".
std::string plain_lines(const std::string& text) {
  static const base::Regex drawn_item(R"re((?m)^\t(\S+)\t)re");
  return drawn_item.sub(text, "\\1 ");
}

}  // namespace

std::shared_ptr<_StyledPaste> _StyledPaste::make() {
  auto view = std::shared_ptr<_StyledPaste>(new _StyledPaste);
  view->set_frame({100, 500, 400, 200});
  view->rich_text = true;
  view->copy_hook = [](platform::TextView& v) {
    static_cast<_StyledPaste&>(v).copy_styled(v.selected_range());
    return true;
  };
  view->paste_hook = [](platform::TextView& v) {
    return static_cast<_StyledPaste&>(v).paste_styled();
  };
  return view;
}

void _StyledPaste::copy_styled(platform::NSRange range) {
  if (range.length <= 0) return;
  const std::string markdown = _attributed_markdown(attributed_string().substring(range));
  auto [plain, forms] = _styled_paste(markdown);
  pb::clear_contents();
  pb::set_string(plain_lines(plain));
  for (const char* type : {pb::TypeHTML, pb::TypeRTF})
    if (auto it = forms.find(type); it != forms.end()) pb::set_data(it->second, type);
}

void _StyledPaste::copy_all() { copy_styled({0, attributed_string().length()}); }

bool _StyledPaste::paste_styled() {
  auto styled = styled_from_board();
  if (!styled || base::text::strip(styled->string()).empty() || !is_editable()) return false;
  insert_attributed(*styled);
  return true;
}

}  // namespace ui
