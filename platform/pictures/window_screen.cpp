#include "platform/pictures/window_screen.h"

#include <algorithm>

#include "base/text.h"
#include "platform/kit/application.h"
#include "platform/kit/fonts.h"
#include "platform/kit/form_controls.h"
#include "platform/kit/panel.h"
#include "platform/kit/table_view.h"
#include "platform/kit/text_view.h"

namespace platform::terminal {
namespace {

namespace text = base::text;

// A view worth a line, with its place on the screen (window coordinates, y upwards).
struct Shown {
  std::shared_ptr<View> view;
  Point at;
};

// A table's row that acts on a click, such as a saved chat in the chat's sidebar: a key
// presses it as it presses a button.
bool clickable_row(const View& v) {
  const auto* row = dynamic_cast<const TableRowView*>(&v);
  if (!row || row->group_row) return false;
  auto table = row->table();
  return table && (table->action || table->double_action);
}

bool in_clickable_row(const View& v) {
  for (auto up = v.superview(); up; up = up->superview())
    if (clickable_row(*up)) return true;
  return false;
}

// A clickable row's texts, in the order its cell holds them.
void row_texts(const View& v, std::string& out) {
  for (const auto& sub : v.subviews()) {
    if (!sub->shown()) continue;
    if (const auto* field = dynamic_cast<const TextField*>(sub.get());
        field && !field->string_value().empty())
      out += (out.empty() ? "" : "  ") + field->string_value();
    row_texts(*sub, out);
  }
}

// The leaves that show something, and the clickable rows in place of what they hold but their
// buttons, top to bottom and then left to right.
std::vector<Shown> shown_views(const std::shared_ptr<Window>& window) {
  std::vector<Shown> out;
  for (const auto& v : find_views(window->content_view(), [](View& v) {
         if (clickable_row(v)) return true;
         if (dynamic_cast<Button*>(&v)) return true;
         return (dynamic_cast<TextField*>(&v) || dynamic_cast<TextView*>(&v) ||
                 dynamic_cast<ImageView*>(&v) || dynamic_cast<ProgressIndicator*>(&v)) &&
                !in_clickable_row(v);
       })) {
    if (!v->shown()) continue;
    Rect f = v->frame();
    out.push_back({v, v->convert_to_window({0, f.height})});
  }
  std::stable_sort(out.begin(), out.end(), [](const Shown& a, const Shown& b) {
    if (a.at.y != b.at.y) return a.at.y > b.at.y;
    return a.at.x < b.at.x;
  });
  return out;
}

std::string with_caret(const std::string& t, NSRange sel) {
  return terminal::with_caret(t, sel.location, sel.length);
}

std::string masked(const TextField& field, std::string t) {
  return dynamic_cast<const SecureTextField*>(&field) ? SecureTextField::bullets(t) : t;
}

std::string field_line(const TextField& field) {
  if (auto editor = field.current_editor()) {
    std::string t = masked(field, editor->sim_text());
    if (t.empty()) {
      std::string hint = field.placeholder_attributed_string
                             ? field.placeholder_attributed_string->text
                             : field.placeholder_string;
      return "[\u258F" + (hint.empty() ? std::string() : " (" + hint + ")") + "]";
    }
    return "[" + with_caret(t, editor->sim_selection()) + "]";
  }
  std::string t = masked(field, field.string_value());
  if (!field.editable) {
    if (field.truncates_middle) return fonts::truncated_middle(t, field.font, field.frame().width);
    return field.truncates_tail ? fonts::truncated_tail(t, field.font, field.frame().width) : t;
  }
  if (t.empty()) {
    std::string hint = field.placeholder_attributed_string
                           ? field.placeholder_attributed_string->text
                           : field.placeholder_string;
    return "[ " + hint + " ]";
  }
  return "[" + t + "]";
}

// A view's line; a button gets the next number when `button_number` counts them, else it is
// marked when highlighted, as a pop-up's rows are that no key reaches by number.
std::string view_line(const View& v, int* button_number) {
  if (const auto* field = dynamic_cast<const TextField*>(&v)) return field_line(*field);
  if (const auto* tv = dynamic_cast<const TextView*>(&v)) {
    bool focused = false;
    if (auto w = tv->window()) focused = w->first_responder().get() == tv;
    std::string t = focused ? with_caret(tv->sim_text(), tv->sim_selection()) : tv->sim_text();
    return text::replace_all(t, "\n", "\r\n  \u2502   ");
  }
  if (const auto* b = dynamic_cast<const Button*>(&v)) {
    std::string title = b->title.empty() && b->image ? "\u25A3" : b->title;
    if (b->type == Button::Type::Switch) title = (b->state ? "\u2611 " : "\u2610 ") + title;
    if (!button_number)
      return (b->background == "selectedContentBackgroundColor" ? "\u25B8 " : "  ") + title;
    return "(" + std::to_string(++*button_number) + ") " + title;
  }
  if (clickable_row(v)) {
    std::string texts;
    row_texts(v, texts);
    texts = text::replace_all(texts, "\n", " ");
    if (!button_number) return "  " + texts;
    return "(" + std::to_string(++*button_number) + ") " + texts;
  }
  if (const auto* spinner = dynamic_cast<const ProgressIndicator*>(&v))
    return spinner->animating ? "\u27F3" : "";
  if (const auto* image = dynamic_cast<const ImageView*>(&v))
    return image->image ? "\u25A3" : "";
  return "";
}

bool is_pop_up(const Window& w) { return w.style_mask & StyleNonactivatingPanel; }

// A window's shown views, a line each, between a heading and a closing corner.
std::string panel_lines(const std::shared_ptr<Window>& w, const std::string& heading,
                        int* button_number) {
  std::string out = "\r\n  \u250C " + heading + "\r\n";
  for (const auto& s : shown_views(w)) {
    std::string line = view_line(*s.view, button_number);
    if (!line.empty()) out += "  \u2502 " + line + "\r\n";
  }
  return out + "  \u2514\r\n";
}

}  // namespace

std::string with_caret(const std::string& t, long location, long length) {
  std::size_t from = text::u16_to_cp(t, std::size_t(location));
  std::size_t to = text::u16_to_cp(t, std::size_t(location + length));
  if (from == to) return text::slice(t, 0, long(from)) + "\u258F" + text::slice(t, long(from));
  return text::slice(t, 0, long(from)) + "[" + text::slice(t, long(from), long(to)) + "]" +
         text::slice(t, long(to));
}

std::vector<std::shared_ptr<View>> numbered_views(const std::shared_ptr<Window>& window) {
  std::vector<std::shared_ptr<View>> out;
  for (const auto& s : shown_views(window))
    if (dynamic_cast<Button*>(s.view.get()) || clickable_row(*s.view)) out.push_back(s.view);
  return out;
}

std::string draw_windows() {
  std::string out;
  auto key = application::key_window();
  for (const auto& w : application::windows()) {
    if (is_pop_up(*w)) continue;
    std::string name = w->title.empty() ? w->identifier : w->title;
    if (name.empty()) name = w->class_name();
    int number = 0;
    out += panel_lines(w, name + (w == key ? "  (keys go here)" : ""), &number);
  }
  return out;
}

std::string draw_pop_ups() {
  std::string out;
  for (const auto& w : application::windows())
    if (is_pop_up(*w)) out += panel_lines(w, "pop-up" + (w->title.empty() ? "" : ": " + w->title), nullptr);
  return out;
}

bool press_numbered_button(int n) {
  auto window = application::key_window();
  if (!window || n < 1) return false;
  auto numbered = numbered_views(window);
  if (std::size_t(n) > numbered.size()) return false;
  const auto& pressed = numbered[std::size_t(n) - 1];
  if (auto button = std::dynamic_pointer_cast<Button>(pressed)) {
    button->perform_click();
    return true;
  }
  auto table = std::static_pointer_cast<TableRowView>(pressed)->table();
  for (long row = 0; row < table->number_of_rows(); ++row) {
    if (table->row_view_at_row(row) != pressed) continue;
    if (table->action) table->sim_click_row(row);
    else table->sim_double_click_row(row);
    return true;
  }
  return false;
}

}  // namespace platform::terminal
