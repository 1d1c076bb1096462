#pragma once
// The program's editable text views (NSTextView), the window's field editor among them: read
// and changed on the main thread only, as AppKit requires. Ranges count UTF-16 units;
// rectangles are AppKit screen frames (origin bottom-left, y upwards).
//
// The simulated Mac has no screen: a text view is laid out in lines of fixed-width cells from
// the top-left of its frame. A call off the main thread throws std::logic_error (the real
// process would abort) and is counted.
#include <memory>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/desktop/screen.h"
#include "platform/kit/controls.h"
#include "platform/kit/styled_text.h"
#include "platform/kit/view.h"
#include "platform/kit/window.h"

namespace platform {

class TextView : public View {
 public:
  static std::shared_ptr<TextView> make(const std::string& text = "");
  std::string class_name() const override { return "NSTextView"; }

  std::string string() const;
  void set_string(const std::string& text);
  NSRange selected_range() const;
  void set_selected_range(NSRange range);     // clamped to the text
  void insert_text(const std::string& text);  // over the selection, as if typed (undoable)
  void select_all();
  ScreenFrame first_rect_for_character_range(NSRange range) const;
  bool is_editable() const;

  // Set up by the window that owns the view (any thread, before it shows).
  bool editable = true;
  bool allows_undo = true;
  bool rich_text = false;
  std::string delegate_identifier;  // a table's identifier while the view edits one of its rows
  double cell_width = 8, line_height = 16;
  TextAlignment alignment = TextAlignment::Natural;
  WritingDirection base_writing_direction = WritingDirection::Natural;
  bool draws_background = true;
  // textContainerInset: the space between the frame and the text, across and down.
  Size text_container_inset;
  // The height of the laid-out text (the layout manager's used rectangle), insets left out.
  // The simulated Mac lays it out in its cells: lines as wide as the frame less the inset on
  // either side; each character one cell, scaled by its font's size against 13 points; a tab
  // reaching the paragraph's next tab stop (past them, the next multiple of its tab interval,
  // 28 points by default); words wrapping to the head indent. A line is `line_height` scaled
  // by the paragraph's font, plus the paragraph's line spacing; each paragraph adds its spacing
  // after and, but for the first, its spacing before.
  double laid_out_height() const;
  // The whole text copied: its plain string as the general pasteboard's only item. A styled
  // view puts its styled forms there too.
  virtual void copy_all();

  // The styled storage (textStorage), read whole and replaced whole (setAttributedString:).
  AttributedString attributed_string() const;
  void set_attributed_string(const AttributedString& text);
  // The storage changed in place (NSTextStorage between beginEditing and endEditing), without
  // a copy of the whole text; the selection is kept within what is left. Not undoable.
  void edit_text_storage(const std::function<void(AttributedString&)>& edit);
  long text_length() const;
  // scrollRangeToVisible:; the simulated Mac keeps the last range asked for.
  void scroll_range_to_visible(NSRange range);
  // What typed and pasted plain text takes; unset, the attributes of the text around it.
  std::optional<TextAttributes> typing_attributes;
  // A picture put in at the selection, as a drop or a paste does (undoable).
  void insert_attachment(std::shared_ptr<TextAttachment> attachment);
  // Styled text put in at the selection (undoable).
  void insert_attributed(const AttributedString& text);

  // linkTextAttributes: the colour links are drawn in, over their own (unset: the system's), and
  // the pointer over them (empty: the text's I-beam).
  std::optional<Color> link_color;
  std::string link_cursor;
  // selectedTextAttributes: the selection's background (unset: the system's).
  std::optional<Color> selected_background;

  // textView:clickedOnLink:atIndex: of the delegate: true when it took the click; without a
  // delegate or when it declines, the workspace opens the link.
  std::function<bool(const std::string& link, long index)> on_click_link;
  // The program's own copy: and paste: (a subclass's overrides): true when they took the action.
  std::function<bool(TextView&)> copy_hook, paste_hook;
  // textDidChange: of the delegate, after each edit of a view that edits no field.
  std::function<void(TextView&)> on_change;

  // The field editor's side: the text field it edits now, if any.
  std::shared_ptr<TextField> editing_field() const { return field_.lock(); }
  bool is_field_editor() const { return field_editor_; }

  bool accepts_first_responder() const override { return true; }
  std::shared_ptr<UndoManager> undo_manager() const override;
  bool try_to_perform(const std::string& action) override;
  // Typing: text through the input source, Delete, the arrows, Return and Tab.
  void key_down(const AppEvent& event) override;

  // The simulated Mac's side, for tests: no main-thread check.
  std::string sim_text() const;
  NSRange sim_selection() const;
  NSRange sim_scrolled_to() const;
  void sim_select(long location, long length);
  // A click on a character: a link there goes to the delegate, else to the workspace. True
  // when there was a link.
  bool sim_click_character(long index);

 protected:
  TextView() = default;

 private:
  friend class Window;
  void check() const;
  void replace(NSRange range, const std::u16string& with, bool undoable);
  void replace(NSRange range, const AttributedString& with, bool undoable);
  void changed();
  // The selection as the pasteboard's items: the plain string, and RTF from a rich view.
  void write_to_pasteboard(NSRange range);
  // What the pasteboard holds, styled when the view is rich and the data is.
  std::optional<AttributedString> from_pasteboard() const;
  std::u16string plain() const;
  mutable std::mutex mu_;
  AttributedString text_;
  NSRange selection_;
  NSRange scrolled_to_;
  std::shared_ptr<UndoManager> undo_ = std::make_shared<UndoManager>();
  std::weak_ptr<TextField> field_;
  bool field_editor_ = false;
};

namespace sim {
int off_main_thread_calls();
void reset_text_views();
}  // namespace sim

}  // namespace platform
