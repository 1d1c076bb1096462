#include "ui/window_behaviour.h"

#include "base/text.h"
#include "mac/input_sources.h"
#include "platform/desktop/key_codes.h"
#include "platform/desktop/pasteboard.h"
#include "platform/desktop/screen.h"
#include "platform/kit/application.h"
#include "ui/hebrew.h"
#include "ui/open_windows.h"
#include "ui/window_look.h"

namespace ui {
namespace {

using platform::TextAlignment;
using platform::WritingDirection;

bool hebrew_block(char32_t c) { return c >= 0x0590 && c <= 0x05FF; }
bool latin_letter(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }

bool holds_hebrew(const std::string& text) {
  for (char32_t c : base::text::to_u32(text))
    if (hebrew_block(c)) return true;
  return false;
}

// Key positions of the editing shortcuts.
constexpr double PLACEHOLDER_SIZE = 16;

void copy(const std::shared_ptr<platform::Responder>& responder,
          const std::shared_ptr<platform::TextView>& whole) {
  if (whole && responder == whole && whole->selected_range().length == 0) {
    whole->copy_all();
    return;
  }
  if (responder) responder->try_to_perform("copy:");
}

}  // namespace

void mirror(const std::shared_ptr<platform::View>& view) {
  using namespace platform;
  const double width = view->frame().width;
  for (const auto& sub : view->subviews()) {
    Rect f = sub->frame();
    sub->set_frame_origin({width - f.x - f.width, f.y});
    sub->user_interface_layout_direction = LayoutDirection::RightToLeft;
    if (auto scroll = std::dynamic_pointer_cast<ScrollView>(sub)) {
      if (auto doc = scroll->document_view())
        doc->user_interface_layout_direction = LayoutDirection::RightToLeft;
    } else if (auto field = std::dynamic_pointer_cast<TextField>(sub)) {
      if (field->alignment != TextAlignment::Center) field->alignment = TextAlignment::Right;
      // A key hint such as "⌃ ← ⌃ →" keeps its order: only Hebrew text runs right to left.
      if (holds_hebrew(field->string_value()))
        field->base_writing_direction = WritingDirection::RightToLeft;
    } else if (sub->class_name() == "NSView") {
      mirror(sub);
    }
  }
}

namespace detail {

void _follow_keyboard(const std::shared_ptr<platform::TextField>& field,
                      const std::string& placeholder) {
  auto editor = field->current_editor();
  const std::string text = editor ? editor->string() : field->string_value();
  std::optional<bool> by_text;
  for (char32_t c : base::text::to_u32(text))
    if (hebrew_block(c) || latin_letter(c)) {
      by_text = hebrew_block(c);
      break;
    }
  const bool hebrew = by_text.value_or(mac::hebrew());
  const auto direction = hebrew ? WritingDirection::RightToLeft : WritingDirection::LeftToRight;
  const auto alignment = hebrew ? TextAlignment::Right : TextAlignment::Left;
  if (editor && !text.empty()) {
    editor->base_writing_direction = direction;
    editor->alignment = alignment;
    return;
  }
  field->base_writing_direction = direction;
  field->alignment = alignment;
  platform::StyledText shown;
  // Callers pass only keys of the Hebrew table; one missing shows its English.
  shown.text = text_in(placeholder, hebrew);
  shown.color = PLACEHOLDER_GREY;
  shown.font = {PLACEHOLDER_SIZE, "regular"};
  shown.alignment = alignment;
  shown.base_writing_direction = direction;
  field->placeholder_attributed_string = shown;
  if (editor) {
    // Taken again, so the new placeholder and direction show at once.
    if (auto window = field->window()) {
      window->make_first_responder(nullptr);
      window->make_first_responder(field);
    }
  }
}

bool _edit_key(const platform::Window& window, const platform::AppEvent& event,
               const std::shared_ptr<platform::TextView>& whole) {
  if (!(event.modifier_flags & platform::EventModifierCommand)) return false;
  const auto responder = window.first_responder();
  const bool shift = event.modifier_flags & platform::EventModifierShift;
  switch (event.key_code) {
    case platform::KEY_C:
      copy(responder, whole);
      return true;
    case platform::KEY_V:
      if (responder) responder->try_to_perform("paste:");
      return true;
    case platform::KEY_X:
      if (responder) responder->try_to_perform("cut:");
      return true;
    case platform::KEY_A:
      if (responder) responder->try_to_perform("selectAll:");
      return true;
    case platform::KEY_Z:
      if (auto undo = responder ? responder->undo_manager() : nullptr) {
        if (shift) undo->redo();
        else undo->undo();
      }
      return true;
    default:
      return false;
  }
}

void _in_dock(bool shown) {
  using platform::application::ActivationPolicy;
  namespace app = platform::application;
  if (shown) {
    app::set_activation_policy(ActivationPolicy::Regular);
    return;
  }
  if (open_window(MainWindow::text_tools) || open_window(MainWindow::chat) ||
      app::modal_window())
    return;
  app::set_activation_policy(ActivationPolicy::Accessory);
}

void _hide_app() {
  namespace app = platform::application;
  if (auto modal = app::modal_window()) {
    modal->make_key_and_order_front();
    return;
  }
  for (auto which : {MainWindow::clipboard, MainWindow::text_tools, MainWindow::chat})
    if (open_window(which)) return;
  app::hide();
}

platform::Rect _visible_frame_under_pointer() {
  const auto frames = platform::screens();
  const auto visible = platform::visible_frames();
  const auto mouse = platform::mouse_location();
  for (std::size_t i = 0; i < frames.size() && i < visible.size(); ++i) {
    const platform::Rect& f = frames[i];
    if (mouse.x >= f.x && mouse.x < f.x + f.width && mouse.y >= f.y && mouse.y < f.y + f.height)
      return visible[i];
  }
  return visible.empty() ? platform::Rect{} : visible.front();
}

}  // namespace detail
}  // namespace ui
