#include "mac/backend_roles.h"

#include "core/focused_field.h"
#include "mac/focused_field.h"
#include "mac/front_chat.h"
#include "mac/page_text.h"
#include "mac/screen_text.h"
#include "mac/spelling.h"

namespace mac {
namespace {

class MacFocusedField : public core::FocusedField {
 public:
  std::pair<core::FieldRef, std::optional<std::string>> focused_text() override {
    return mac::focused_text();
  }
  std::string focused_label() override { return mac::focused_label(); }
  std::string front_app() override { return mac::front_app(); }
  bool caret_at_end(const core::FieldRef& field, const std::string& text) override {
    return mac::caret_at_end(field, text);
  }
  std::optional<long> caret(const core::FieldRef& field) override { return mac::caret(field); }
  std::optional<std::string> field_value(const core::FieldRef& field) override {
    return mac::field_value(field);
  }
  std::optional<std::string> field_selection(const core::FieldRef& field) override {
    return mac::field_selection(field);
  }
  bool focused_editable(const core::FieldRef& field) override {
    return mac::focused_editable(field);
  }
  bool own_field(const core::FieldRef& field) override { return mac::own_field(field); }
  bool private_field(const core::FieldRef& field) override { return mac::private_field(field); }
  bool search_field(const core::FieldRef& field) override { return mac::search_field(field); }
  bool name_selection_field(const core::FieldRef& field) override {
    return mac::name_selection_field(field);
  }
  bool message_box(const core::FieldRef& field) override { return mac::message_box(field); }
  core::MessageContext message_context(const core::FieldRef& field) override {
    return mac::message_context(field);
  }
  std::optional<std::string> field_chat(const core::FieldRef& field, int limit) override {
    return mac::field_chat(field, limit);
  }
  std::string screen_chat(int limit) override { return mac::screen_chat(limit); }
  void set_text(const core::FieldRef& field, const std::string& old_text,
                const std::string& new_text) override {
    mac::set_text(field, old_text, new_text);
  }
  std::optional<std::string> selected_text(bool whole, bool copy) override {
    return mac::selected_text(whole, copy);
  }
  std::string window_text() override { return mac::window_text(); }
  core::Texts completions(const std::string& text) override { return mac::completions(text); }
};

}  // namespace

std::shared_ptr<core::FocusedField> field_role() { return std::make_shared<MacFocusedField>(); }

}  // namespace mac
