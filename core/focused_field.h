#pragma once
// The focused field role: the text field that has the keyboard in the front application, what
// it holds and what kind of box it is, the conversation shown around it, its text changed in
// place, the selection anywhere and the completions of a word being typed. Each optional
// operation's default is what the core does without it; a switch operation's default keeps its
// feature off.
#include <optional>
#include <string>
#include <utility>

#include "core/backend_role.h"
#include "core/backend_types.h"

namespace core {

class FocusedField : public BackendRole {
 public:
  // The field that has the keyboard and its text; none for the text when it cannot be read.
  virtual std::pair<FieldRef, std::optional<std::string>> focused_text() {
    missing(Op::focused_text);
  }
  // The focused field's description.
  virtual std::string focused_label() { missing(Op::focused_label); }
  virtual std::string front_app() { missing(Op::front_app); }
  // Whether the caret stands at the end of text, the field's text as last read.
  virtual bool caret_at_end(const FieldRef& /*field*/, const std::string& /*text*/) {
    missing(Op::caret_at_end);
  }
  // The caret's position in code points, or none when the field cannot tell.
  virtual std::optional<long> caret(const FieldRef& /*field*/) { return std::nullopt; }
  // The field's text now; none when the field is gone.
  virtual std::optional<std::string> field_value(const FieldRef& /*field*/) {
    missing(Op::field_value);
  }
  virtual std::optional<std::string> field_selection(const FieldRef& /*field*/) {
    return std::nullopt;
  }
  // Without a way to tell, every field counts as one the user can type in.
  virtual bool focused_editable(const FieldRef& /*field*/) { return true; }
  // A text view of the program's own windows.
  virtual bool own_field(const FieldRef& /*field*/) { return false; }
  // A password box (the program's own fields count as private too).
  virtual bool private_field(const FieldRef& /*field*/) { missing(Op::private_field); }
  virtual bool search_field(const FieldRef& /*field*/) { return false; }
  // A box where people's names are picked (recipients, invitees).
  virtual bool name_selection_field(const FieldRef& /*field*/) { return false; }
  // A box for writing a message.
  virtual bool message_box(const FieldRef& /*field*/) { return false; }
  // (application name, channel, context) for a message sent now from the field.
  virtual MessageContext message_context(const FieldRef& /*field*/) { return {}; }
  // The conversation shown above the field, up to limit characters.
  virtual std::optional<std::string> field_chat(const FieldRef& /*field*/, int /*limit*/ = 1500) {
    return std::nullopt;
  }
  // The conversation the front window shows, up to limit characters.
  virtual std::string screen_chat(int /*limit*/ = 4000) { return {}; }
  // Changes the field's text from old_text to new_text, only the stretch that differs, with the
  // caret carried along.
  virtual void set_text(const FieldRef& /*field*/, const std::string& /*old_text*/,
                        const std::string& /*new_text*/) {
    missing(Op::set_text);
  }
  // The text selected in the front application; whole: the field's whole text where nothing is
  // selected; copy: read through the clipboard too, where the field itself cannot tell.
  virtual std::optional<std::string> selected_text(bool /*whole*/ = true, bool /*copy*/ = true) {
    missing(Op::selected_text);
  }
  // The text of the front window.
  virtual std::string window_text() { return {}; }
  // The system's completions of the last word of text.
  virtual Texts completions(const std::string& /*text*/) { return {}; }
};

}  // namespace core
