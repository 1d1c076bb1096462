#include "platform/kit/text_view.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <stdexcept>

#include "base/text.h"
#include "platform/desktop/key_codes.h"
#include "platform/desktop/pasteboard.h"
#include "platform/desktop/run_loop.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/html_reader.h"
#include "platform/kit/rtf.h"

namespace platform {
namespace {

std::atomic<int> off_main{0};

}  // namespace

std::shared_ptr<TextView> TextView::make(const std::string& text) {
  auto v = std::shared_ptr<TextView>(new TextView);
  v->text_ = AttributedString(text);
  v->selection_ = {v->text_.length(), 0};
  v->set_frame({100, 500, 400, 200});
  return v;
}

double TextView::laid_out_height() const {
  check();
  std::lock_guard lock(mu_);
  constexpr double BASE_SIZE = 13, DEFAULT_TAB_INTERVAL = 28;
  const double line_width = frame().width - 2 * text_container_inset.width;
  const std::u16string& text = text_.string16();
  auto size_at = [&](long i) {
    const auto& font = text_.attributes_at(i).font;
    return (font ? font->size : BASE_SIZE) / BASE_SIZE;
  };
  double height = 0;
  bool first = true;
  for (const NSRange paragraph : text_.paragraphs()) {
    const ParagraphStyle style = text_.paragraph_style_at(paragraph.location);
    long end = paragraph.end();
    while (end > paragraph.location && (text[end - 1] == u'\n' || text[end - 1] == u'\r' ||
                                        text[end - 1] == u'\u2029'))
      --end;
    long lines = 1;
    double x = style.first_line_head_indent;
    bool line_empty = true;
    for (long i = paragraph.location; i < end;) {
      const char16_t c = text[i];
      if (c == u'\t') {
        double next = -1;
        for (const TextTab& tab : style.tab_stops)
          if (tab.location > x && (next < 0 || tab.location < next)) next = tab.location;
        const double interval =
            style.default_tab_interval > 0 ? style.default_tab_interval : DEFAULT_TAB_INTERVAL;
        x = next >= 0 ? next : (std::floor(x / interval) + 1) * interval;
        line_empty = false;
        ++i;
      } else if (c == u' ') {
        x += cell_width * size_at(i);
        ++i;
      } else {
        long word_end = i;
        double width = 0;
        while (word_end < end && text[word_end] != u' ' && text[word_end] != u'\t')
          width += cell_width * size_at(word_end++);
        if (!line_empty && x + width > line_width) {
          ++lines;
          x = style.head_indent;
        }
        x += width;
        line_empty = false;
        i = word_end;
      }
    }
    const double line = line_height * size_at(paragraph.location) + style.line_spacing;
    height += (first ? 0 : style.paragraph_spacing_before) + lines * line + style.paragraph_spacing;
    first = false;
  }
  return height;
}

void TextView::check() const {
  if (!main_run_loop().is_main_thread()) {
    ++off_main;
    throw std::logic_error("a text view was used off the main thread");
  }
}

std::string TextView::string() const {
  check();
  return sim_text();
}

void TextView::set_string(const std::string& text) {
  check();
  {
    std::lock_guard lock(mu_);
    text_ = AttributedString(text, typing_attributes.value_or(TextAttributes{}));
    selection_ = {text_.length(), 0};
  }
  undo_->remove_all_actions();
}

NSRange TextView::selected_range() const {
  check();
  return sim_selection();
}

void TextView::set_selected_range(NSRange range) {
  check();
  sim_select(range.location, range.length);
}

void TextView::replace(NSRange range, const std::u16string& with, bool undoable) {
  AttributedString styled;
  {
    std::lock_guard lock(mu_);
    if (typing_attributes) {
      styled = AttributedString(with, *typing_attributes);
    } else {
      // The attributes of the text replaced, or of the character before, as the storage gives
      // inserted text.
      long from = range.length > 0 || range.location == 0 ? range.location : range.location - 1;
      styled = AttributedString(with, text_.attributes_at(from));
    }
  }
  replace(range, styled, undoable);
}

void TextView::replace(NSRange range, const AttributedString& with, bool undoable) {
  AttributedString removed;
  {
    std::lock_guard lock(mu_);
    removed = text_.substring(range);
    text_.replace_characters(range, with);
    selection_ = {range.location + with.length(), 0};
  }
  if (undoable && allows_undo) {
    std::weak_ptr<TextView> self = std::static_pointer_cast<TextView>(shared_from_this());
    NSRange after{range.location, with.length()};
    undo_->register_undo(
        [self, after, removed] {
          if (auto v = self.lock()) v->replace(after, removed, false);
        },
        [self, range, with] {
          if (auto v = self.lock()) v->replace(range, with, false);
        });
  }
  changed();
}

void TextView::changed() {
  if (auto field = field_.lock()) {
    if (field->on_change) field->on_change(*field);
  } else if (on_change) {
    on_change(*this);
  }
}

void TextView::insert_text(const std::string& text) {
  check();
  replace(sim_selection(), base::text::to_u16(text), true);
}

void TextView::select_all() {
  check();
  std::lock_guard lock(mu_);
  selection_ = {0, text_.length()};
}

ScreenFrame TextView::first_rect_for_character_range(NSRange range) const {
  check();
  const std::u16string text_ = plain();
  long end = std::min<long>(range.location, static_cast<long>(text_.size()));
  long line = 0, column = 0;
  for (long i = 0; i < end; ++i) {
    if (text_[i] == u'\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  long width = 0;
  for (long i = end; i < range.location + range.length && i < static_cast<long>(text_.size());
       ++i) {
    if (text_[i] == u'\n') break;
    ++width;
  }
  // The view's frame on the screen: through its window when it has one.
  Rect f = frame();
  if (auto w = window()) {
    Point origin = w->convert_point_to_screen(convert_to_window({0, 0}));
    f.x = origin.x;
    f.y = origin.y;
  }
  double top = f.y + f.height - 4 - line * line_height;
  return {f.x + 4 + column * cell_width, top - line_height, width * cell_width, line_height};
}

bool TextView::is_editable() const {
  check();
  return editable;
}

void TextView::copy_all() {
  check();
  write_to_pasteboard({0, long(plain().size())});
}

void TextView::write_to_pasteboard(NSRange range) {
  AttributedString part;
  {
    std::lock_guard lock(mu_);
    part = text_.substring(range);
  }
  pasteboard::clear_contents();
  pasteboard::Item item;
  item.set_data(pasteboard::TypeString, part.string());
  if (rich_text) item.set_data(pasteboard::TypeRTF, rtf::write(part));
  pasteboard::write_objects({item});
}

std::optional<AttributedString> TextView::from_pasteboard() const {
  if (rich_text) {
    if (auto data = pasteboard::data_for_type(pasteboard::TypeRTF)) return rtf::read(*data);
    if (auto data = pasteboard::data_for_type(pasteboard::TypeHTML)) {
      AttributedString page = html::read(*data);
      // The reader ends the page's last paragraph; a paste does not add one.
      if (page.string16().ends_with(u"\n")) page.delete_characters({page.length() - 1, 1});
      return page;
    }
  }
  return std::nullopt;
}

AttributedString TextView::attributed_string() const {
  check();
  std::lock_guard lock(mu_);
  return text_;
}

void TextView::set_attributed_string(const AttributedString& text) {
  check();
  {
    std::lock_guard lock(mu_);
    text_ = text;
    selection_ = {text_.length(), 0};
  }
  undo_->remove_all_actions();
}

void TextView::insert_attributed(const AttributedString& text) {
  check();
  replace(sim_selection(), text, true);
}

void TextView::edit_text_storage(const std::function<void(AttributedString&)>& edit) {
  check();
  std::lock_guard lock(mu_);
  edit(text_);
  const long length = text_.length();
  selection_.location = std::min(selection_.location, length);
  selection_.length = std::min(selection_.length, length - selection_.location);
}

long TextView::text_length() const {
  check();
  std::lock_guard lock(mu_);
  return text_.length();
}

void TextView::scroll_range_to_visible(NSRange range) {
  check();
  std::lock_guard lock(mu_);
  scrolled_to_ = range;
}

NSRange TextView::sim_scrolled_to() const {
  std::lock_guard lock(mu_);
  return scrolled_to_;
}

void TextView::insert_attachment(std::shared_ptr<TextAttachment> attachment) {
  check();
  NSRange sel = sim_selection();
  TextAttributes a;
  {
    std::lock_guard lock(mu_);
    a = typing_attributes.value_or(text_.attributes_at(sel.location > 0 ? sel.location - 1 : 0));
  }
  a.attachment = std::move(attachment);
  replace(sel, AttributedString(std::u16string(1, AttachmentCharacter), a), true);
}

bool TextView::sim_click_character(long index) {
  std::string link;
  {
    std::lock_guard lock(mu_);
    if (index < 0 || index >= text_.length()) return false;
    link = text_.attributes_at(index).link;
  }
  if (link.empty()) return false;
  if (!on_click_link || !on_click_link(link, index)) workspace::open_url(link);
  return true;
}

std::shared_ptr<UndoManager> TextView::undo_manager() const {
  return allows_undo ? undo_ : nullptr;
}

bool TextView::try_to_perform(const std::string& action) {
  NSRange sel = sim_selection();
  if (action == "copy:" && copy_hook && copy_hook(*this)) return true;
  if (action == "paste:" && paste_hook && paste_hook(*this)) return true;
  if (action == "copy:" || action == "cut:") {
    if (sel.length == 0) return true;
    write_to_pasteboard(sel);
    if (action == "cut:" && editable) replace(sel, u"", true);
    return true;
  }
  if (action == "paste:") {
    if (!editable) return true;
    if (auto styled = from_pasteboard()) replace(sel, *styled, true);
    else if (auto s = pasteboard::string_for_type()) replace(sel, base::text::to_u16(*s), true);
    return true;
  }
  if (action == "selectAll:") {
    sim_select(0, long(plain().size()));
    return true;
  }
  if (action == "undo:" || action == "redo:") {
    if (!allows_undo) return Responder::try_to_perform(action);
    if (action == "undo:") undo_->undo();
    else undo_->redo();
    return true;
  }
  return Responder::try_to_perform(action);
}

void TextView::key_down(const AppEvent& event) {
  constexpr std::uint64_t chord = EventModifierCommand | EventModifierControl;
  if (event.modifier_flags & chord) return Responder::key_down(event);
  NSRange sel = sim_selection();
  long n = long(base::text::to_u16(sim_text()).size());
  switch (event.key_code) {
    case KEY_DELETE:
      if (!editable) return;
      if (sel.length) replace(sel, u"", true);
      else if (sel.location > 0) {
        // One code point back, both halves of a surrogate pair together.
        std::u16string t = base::text::to_u16(sim_text());
        long from = sel.location - 1;
        if (from > 0 && (t[from] & 0xFC00) == 0xDC00 && (t[from - 1] & 0xFC00) == 0xD800) --from;
        replace({from, sel.location - from}, u"", true);
      }
      return;
    case KEY_LEFT:
      sim_select(sel.length ? sel.location : std::max(0L, sel.location - 1), 0);
      return;
    case KEY_RIGHT:
      sim_select(sel.length ? sel.location + sel.length : std::min(n, sel.location + 1), 0);
      return;
    case KEY_UP:
      if (field_editor_) sim_select(0, 0);
      return;
    case KEY_DOWN:
      if (field_editor_) sim_select(n, 0);
      return;
    case KEY_RETURN:
      if (auto field = field_.lock()) {
        if (field->action) field->action(*field);
        return;
      }
      if (editable) replace(sel, u"\n", true);
      return;
    case KEY_TAB:
      if (field_editor_) return Responder::key_down(event);
      if (editable) replace(sel, u"\t", true);
      return;
    default:
      break;
  }
  if (!editable || event.characters.empty()) return;
  unsigned char c = static_cast<unsigned char>(event.characters[0]);
  if (c < 0x20 || c == 0x7F) return;  // control characters type nothing
  replace(sel, base::text::to_u16(event.characters), true);
}

std::string TextView::sim_text() const { return base::text::from_u16(plain()); }

std::u16string TextView::plain() const {
  std::lock_guard lock(mu_);
  return text_.string16();
}

NSRange TextView::sim_selection() const {
  std::lock_guard lock(mu_);
  return selection_;
}

void TextView::sim_select(long location, long length) {
  std::lock_guard lock(mu_);
  long n = text_.length();
  location = std::clamp(location, 0L, n);
  selection_ = {location, std::clamp(length, 0L, n - location)};
}

namespace sim {

int off_main_thread_calls() { return off_main; }
void reset_text_views() { off_main = 0; }

}  // namespace sim

}  // namespace platform
