#pragma once
// AppKit's controls that the program's windows are made of: text fields and labels
// (NSTextField, with the window's field editor while one is edited), buttons (NSButton),
// image views (NSImageView), spinners (NSProgressIndicator) and scroll views (NSScrollView).
// On the main thread only, as AppKit requires.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/kit/image.h"
#include "platform/kit/view.h"

namespace platform {

class TextView;

enum class TextAlignment { Left, Right, Center, Justified, Natural };
enum class WritingDirection { Natural, LeftToRight, RightToLeft };

// NSFont: a family (empty for the system font) at a size, a weight and a slant.
struct Font {
  double size = 13;
  std::string weight = "regular";  // "regular", "medium", "semibold", "bold"
  std::string family;              // "" the system font, else a family name ("Menlo")
  bool italic = false;
  bool fixed_pitch = false;        // every glyph as wide as the next (the monospaced fonts)
  bool bold() const { return weight == "semibold" || weight == "bold"; }
  bool operator==(const Font&) const = default;
};

// Styled text with one run of attributes, as a placeholder is given.
struct StyledText {
  std::string text;
  std::optional<Color> color;
  Font font;
  TextAlignment alignment = TextAlignment::Natural;
  WritingDirection base_writing_direction = WritingDirection::Natural;
};

class TextField : public View {
 public:
  static std::shared_ptr<TextField> make(Rect frame = {});
  // labelWithString:: a one-line, non-editable, non-selectable field without bezel.
  static std::shared_ptr<TextField> label(const std::string& text);
  // wrappingLabelWithString:: a label whose text wraps onto more lines within its width.
  static std::shared_ptr<TextField> wrapping_label(const std::string& text);
  std::string class_name() const override { return "NSTextField"; }

  // stringValue: while the field is being edited, the field editor's text.
  std::string string_value() const;
  void set_string_value(const std::string& text);

  std::string placeholder_string;
  std::optional<StyledText> placeholder_attributed_string;
  TextAlignment alignment = TextAlignment::Natural;
  WritingDirection base_writing_direction = WritingDirection::Natural;
  Font font;
  Color text_color{0, 0, 0, 1};
  bool editable = true, selectable = true, bezeled = true, bordered = false;
  bool draws_background = true, focus_ring = true;
  bool truncates_tail = false;  // lineBreakMode NSLineBreakByTruncatingTail
  bool truncates_middle = false;  // lineBreakMode NSLineBreakByTruncatingMiddle
  bool uses_single_line_mode = false;
  bool wraps = false;  // lineBreakMode NSLineBreakByWordWrapping
  // The target's action, sent when Return ends a line in the field.
  std::function<void(TextField&)> action;
  // controlTextDidChange: of the delegate, after each edit.
  std::function<void(TextField&)> on_change;
  // controlTextDidEndEditing: of the delegate: the field stopped being edited (the window's
  // first responder moved on), its value now the text typed.
  std::function<void(TextField&)> on_end_editing;

  // currentEditor: the window's field editor while this field is being edited, else none.
  std::shared_ptr<TextView> current_editor() const;
  bool accepts_first_responder() const override { return editable || selectable; }

 protected:
  TextField() = default;

 private:
  friend class Window;
  std::string value_;
  std::weak_ptr<TextView> editor_;
};

class Button : public View {
 public:
  static std::shared_ptr<Button> make(Rect frame = {});
  std::string class_name() const override { return "NSButton"; }

  // setButtonType:: a momentary push button, one that stays pressed until clicked again
  // (push-on/push-off), or a check box; the last two flip `state` on every click.
  enum class Type { MomentaryPushIn, PushOnPushOff, Switch };
  Type type = Type::MomentaryPushIn;
  std::string bezel_style = "rounded";  // "recessed" for a sidebar's buttons
  bool shows_border_only_while_mouse_inside = false;
  std::string title;
  std::shared_ptr<Image> image;
  std::string key_equivalent;  // "\r" for Return, "" for none
  std::uint64_t key_equivalent_modifier_mask = 0;
  long tag = 0;
  std::string represented_object;
  int state = 0;  // NSControlStateValueOff 0, On 1
  bool enabled = true;
  bool bordered = true;
  std::string alignment = "natural";  // "left" for left-aligned titles
  std::string font = "system";        // "menu" for the menu font at the standard size
  Font title_font;
  // Drawing of the button's layer and title, by the names of the system colours.
  double corner_radius = 0;
  std::string background = "clear";
  std::string text_color = "controlTextColor";
  std::optional<Color> title_color;   // a title drawn in a colour of its own
  std::function<void(Button&)> action;  // the target's action, sent on a click

  // sizeToFit: the width the title needs, with the button's inner margins.
  void size_to_fit();
  // performClick:: when the button is enabled, its state flipped (unless momentary), then the
  // action.
  void perform_click();

 protected:
  Button() = default;
};

class ImageView : public View {
 public:
  static std::shared_ptr<ImageView> make(Rect frame = {});
  std::string class_name() const override { return "NSImageView"; }
  std::shared_ptr<Image> image;
  std::optional<Color> content_tint_color;
  bool editable = false;  // accepts a picture dropped on it

 protected:
  ImageView() = default;
};

// NSProgressIndicator in the spinning style.
class ProgressIndicator : public View {
 public:
  static std::shared_ptr<ProgressIndicator> make(Rect frame = {});
  std::string class_name() const override { return "NSProgressIndicator"; }
  bool spinning = true;
  bool animating = false;
  bool displayed_when_stopped = true;
  void start_animation() { animating = true; }
  void stop_animation() { animating = false; }

 protected:
  ProgressIndicator() = default;
};

// NSClipView: the scroll view's window onto its document, scrolled by moving its bounds'
// origin (in the document's coordinates).
class ClipView : public View {
 public:
  static std::shared_ptr<ClipView> make(Rect frame = {});
  std::string class_name() const override { return "NSClipView"; }
  // The part of the document it shows.
  Rect document_visible_rect() const;
  // scrollToPoint:: the bounds' new origin; observers hear of it when it posts bounds changes.
  void scroll_to_point(Point origin);
  bool posts_bounds_changed_notifications = false;
  // NSViewBoundsDidChangeNotification's observers; each is kept while its owner lives.
  void observe_bounds_changes(std::weak_ptr<void> owner, std::function<void()> observer);

 protected:
  ClipView() = default;

 private:
  Point origin_;
  std::vector<std::pair<std::weak_ptr<void>, std::function<void()>>> observers_;
};

class ScrollView : public View {
 public:
  static std::shared_ptr<ScrollView> make(Rect frame = {});
  std::string class_name() const override { return "NSScrollView"; }
  std::shared_ptr<View> document_view() const { return document_; }
  // The document goes into the clip view.
  void set_document_view(std::shared_ptr<View> view);
  std::shared_ptr<ClipView> content_view() const { return clip_; }
  bool draws_background = true;
  bool has_vertical_scroller = false;

 protected:
  ScrollView() = default;

 private:
  std::shared_ptr<View> document_;
  std::shared_ptr<ClipView> clip_;
};

}  // namespace platform
