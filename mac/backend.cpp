#include "mac/backend.h"

#include <fmt/format.h>

#include "mac/focused_field.h"
#include "platform/accessibility.h"

namespace mac {

using core::Op;

NotAvailable::NotAvailable(std::string_view operation)
    : core::BackendLoadError(
          fmt::format("The macOS back end has no {} on this Mac yet", operation)) {}

std::shared_ptr<MacBackend> load_backend() {
  // Kept for the life of the process: threads the back end starts may still use it at exit.
  static auto* kept = new std::shared_ptr<MacBackend>(new MacBackend);
  return *kept;
}

bool MacBackend::offers(Op op) const {
  static const std::set<Op> optional_offered{
      Op::caret,        Op::field_selection,      Op::focused_editable, Op::own_field,
      Op::search_field, Op::name_selection_field, Op::message_box,
  };
  return core::op_info(op).kind == core::OpKind::required || optional_offered.count(op) > 0;
}

// ---- Application

bool MacBackend::is_input_control_enabled() { return platform::ax::is_process_trusted(); }
void MacBackend::request_permission() { throw NotAvailable("request_permission"); }
void MacBackend::offer_install() { throw NotAvailable("offer_install"); }
void MacBackend::run_tray(core::TextControl&) { throw NotAvailable("run_tray"); }
std::string MacBackend::load_api_key() { throw NotAvailable("load_api_key"); }
void MacBackend::set_status(const std::optional<std::string>&) { throw NotAvailable("set_status"); }

// ---- The focused field

std::pair<core::FieldRef, std::optional<std::string>> MacBackend::focused_text() {
  return mac::focused_text();
}
std::string MacBackend::focused_label() { return mac::focused_label(); }
std::string MacBackend::front_app() { return mac::front_app(); }
bool MacBackend::caret_at_end(const core::FieldRef& field, const std::string& text) {
  return mac::caret_at_end(field, text);
}
std::optional<std::string> MacBackend::field_value(const core::FieldRef& field) {
  return mac::field_value(field);
}
bool MacBackend::private_field(const core::FieldRef& field) { return mac::private_field(field); }
void MacBackend::set_text(const core::FieldRef& field, const std::string& old_text,
                          const std::string& new_text) {
  mac::set_text(field, old_text, new_text);
}
std::optional<std::string> MacBackend::selected_text(bool whole, bool copy) {
  return mac::selected_text(whole, copy);
}
std::optional<long> MacBackend::do_caret(const core::FieldRef& field) { return mac::caret(field); }
std::optional<std::string> MacBackend::do_field_selection(const core::FieldRef& field) {
  return mac::field_selection(field);
}
bool MacBackend::do_focused_editable(const core::FieldRef& field) {
  return mac::focused_editable(field);
}
bool MacBackend::do_own_field(const core::FieldRef& field) { return mac::own_field(field); }
bool MacBackend::do_search_field(const core::FieldRef& field) { return mac::search_field(field); }
bool MacBackend::do_name_selection_field(const core::FieldRef& field) {
  return mac::name_selection_field(field);
}
bool MacBackend::do_message_box(const core::FieldRef& field) { return mac::message_box(field); }

// ---- Services still to come

void MacBackend::retype(int, const std::string&, bool) { throw NotAvailable("retype"); }
void MacBackend::caret_left(int) { throw NotAvailable("caret_left"); }
void MacBackend::press_enter(const std::optional<std::string>&) {
  throw NotAvailable("press_enter");
}
void MacBackend::set_layout(const core::Layout&) { throw NotAvailable("set_layout"); }
void MacBackend::show_busy(const core::FieldRef&) { throw NotAvailable("show_busy"); }
void MacBackend::show_selection(const std::optional<std::string>&, ActFunction, const core::Texts&,
                                const std::optional<std::string>&) {
  throw NotAvailable("show_selection");
}
core::ResultFill MacBackend::show_result(const std::string&) { throw NotAvailable("show_result"); }
void MacBackend::show_chat(const base::Json&, std::function<void(const std::string&)>,
                           std::function<void()>) {
  throw NotAvailable("show_chat");
}
void MacBackend::show_clipboard() { throw NotAvailable("show_clipboard"); }
void MacBackend::chat_partial(const std::string&) { throw NotAvailable("chat_partial"); }
void MacBackend::chat_reply(const std::string&, const core::Texts&) {
  throw NotAvailable("chat_reply");
}
void MacBackend::listen_keys(core::KeyHandlers) { throw NotAvailable("listen_keys"); }
void MacBackend::listen_mouse(core::ClickHandler) { throw NotAvailable("listen_mouse"); }

}  // namespace mac
