#include "core/backend.h"

#include <mutex>

#include "base/text.h"

namespace core {
namespace {

using K = OpKind;

std::vector<OpInfo> make_table() {
  return {
      {Op::is_input_control_enabled, "is_input_control_enabled", K::required, {}},
      {Op::request_permission, "request_permission", K::required, {}},
      {Op::rename_old_bundle, "rename_old_bundle", K::optional, {}},
      {Op::after_rename, "after_rename", K::optional, {}},
      {Op::offer_install, "offer_install", K::required, {}},
      {Op::single_instance, "single_instance", K::optional, {}},
      {Op::run_tray, "run_tray", K::required, {}},
      {Op::load_api_key, "load_api_key", K::required, {}},
      {Op::permissions, "permissions", K::optional, {}},
      {Op::enable_permission, "enable_permission", K::with, {Op::full_disk_access}},
      {Op::full_disk_access, "full_disk_access", K::optional, {}},
      {Op::apple_off, "apple_off", K::switch_, {}},
      {Op::set_status, "set_status", K::required, {}},
      {Op::tr, "tr", K::optional, {}},

      {Op::focused_text, "focused_text", K::required, {}},
      {Op::focused_label, "focused_label", K::required, {}},
      {Op::front_app, "front_app", K::required, {}},
      {Op::caret_at_end, "caret_at_end", K::required, {}},
      {Op::caret, "caret", K::optional, {}},
      {Op::field_value, "field_value", K::required, {}},
      {Op::field_selection, "field_selection", K::optional, {}},
      {Op::focused_editable, "focused_editable", K::optional, {}},
      {Op::own_field, "own_field", K::optional, {}},
      {Op::private_field, "private_field", K::required, {}},
      {Op::search_field, "search_field", K::optional, {}},
      {Op::name_selection_field, "name_selection_field", K::optional, {}},
      {Op::message_box, "message_box", K::optional, {}},
      {Op::message_context, "message_context", K::switch_, {}},
      {Op::field_chat, "field_chat", K::optional, {}},
      {Op::screen_chat, "screen_chat", K::switch_, {}},
      {Op::set_text, "set_text", K::required, {}},
      {Op::selected_text, "selected_text", K::required, {}},
      {Op::window_text, "window_text", K::switch_, {}},
      {Op::clipboard_text, "clipboard_text", K::optional, {}},
      {Op::completions, "completions", K::optional, {}},
      {Op::snippet_triggers, "snippet_triggers", K::optional, {}},
      {Op::ask_fields, "ask_fields", K::optional, {}},
      {Op::remember_typing, "remember_typing", K::optional, {}},

      {Op::intercept, "intercept", K::optional, {}},
      {Op::set_combo_handler, "set_combo_handler", K::optional, {}},
      {Op::held_modifiers, "held_modifiers", K::optional, {}},
      {Op::retype, "retype", K::required, {}},
      {Op::caret_left, "caret_left", K::required, {}},
      {Op::holding, "holding", K::optional, {}},
      {Op::take_undo, "take_undo", K::optional, {}},
      {Op::hold_enter, "hold_enter", K::optional, {}},
      {Op::press_enter, "press_enter", K::required, {}},
      {Op::set_layout, "set_layout", K::required, {}},

      // The lexicon treats `guesses` as a switch; elsewhere it falls back to an empty list.
      {Op::guesses, "guesses", K::switch_, {}},
      {Op::correction, "correction", K::with, {Op::guesses}},
      {Op::guesses_in_context, "guesses_in_context", K::optional, {}},
      {Op::correction_in_context, "correction_in_context", K::optional, {}},
      {Op::contextual_spelling_choice, "contextual_spelling_choice", K::switch_, {}},
      {Op::sentence_spelling, "sentence_spelling", K::switch_, {}},
      {Op::pick_spelling, "pick_spelling", K::switch_, {}},

      {Op::show_fixes, "show_fixes", K::switch_, {}},
      {Op::hide_fixes, "hide_fixes", K::with, {Op::show_fixes}},
      {Op::fixes_shown, "fixes_shown", K::optional, {}},
      {Op::fixes_contains, "fixes_contains", K::optional, {}},
      {Op::show_suggestion, "show_suggestion", K::switch_, {}},
      {Op::hide_suggestion, "hide_suggestion", K::optional, {}},
      {Op::suggestion_shown, "suggestion_shown", K::optional, {}},
      {Op::show_busy, "show_busy", K::required, {}},
      {Op::selection_toolbar, "selection_toolbar", K::switch_, {}},
      {Op::toolbar_contains, "toolbar_contains", K::optional, {}},
      {Op::hide_toolbar, "hide_toolbar", K::optional, {}},
      {Op::show_shortcuts, "show_shortcuts", K::switch_, {}},
      {Op::hide_shortcuts, "hide_shortcuts", K::optional, {}},
      {Op::grab_text, "grab_text", K::optional, {}},

      {Op::show_selection, "show_selection", K::required, {}},
      {Op::selection_ready, "selection_ready", K::switch_, {}},
      {Op::show_result, "show_result", K::required, {}},
      {Op::show_chat, "show_chat", K::required, {}},
      {Op::show_clipboard, "show_clipboard", K::required, {}},
      {Op::chat_partial, "chat_partial", K::required, {}},
      {Op::chat_reply, "chat_reply", K::required, {}},
      {Op::chat_confirm, "chat_confirm", K::optional, {}},
      {Op::tasks_changed, "tasks_changed", K::optional, {}},
      {Op::meeting_started, "meeting_started", K::optional, {}},
      {Op::meeting_heard, "meeting_heard", K::optional, {}},
      {Op::meeting_progress, "meeting_progress", K::optional, {}},
      {Op::meeting_partial, "meeting_partial", K::optional, {}},
      {Op::meeting_summary, "meeting_summary", K::optional, {}},
      {Op::dictated, "dictated", K::optional, {}},
      {Op::dictation_failed, "dictation_failed", K::optional, {}},

      {Op::notify, "notify", K::switch_, {}},
      {Op::offer, "offer", K::switch_, {}},
      {Op::notifications, "notifications", K::switch_, {}},
      {Op::copy_code, "copy_code", K::with, {Op::notifications}},
      {Op::live_activities, "live_activities", K::optional, {}},
      {Op::speak, "speak", K::switch_, {}},
      {Op::speaking, "speaking", K::optional, {}},
      {Op::stop_speaking, "stop_speaking", K::optional, {}},
      {Op::chime, "chime", K::optional, {}},

      {Op::scrape_messages, "scrape_messages", K::optional, {}},
      {Op::watch_replies, "watch_replies", K::optional, {}},
      {Op::watch_screen, "watch_screen", K::optional, {}},
      {Op::recent_texts, "recent_texts", K::with, {Op::full_disk_access}},
      {Op::recent_events, "recent_events", K::optional, {}},
      {Op::recent_documents, "recent_documents", K::optional, {}},
      {Op::user_active, "user_active", K::optional, {}},
      {Op::battery, "battery", K::optional, {}},
      {Op::downloaded_since, "downloaded_since", K::optional, {}},

      {Op::read_screen, "read_screen", K::switch_, {}},
      {Op::look_at_screen, "look_at_screen", K::with, {Op::read_screen}},
      {Op::can_see_screen, "can_see_screen", K::optional, {}},
      {Op::read_feed, "read_feed", K::switch_, {}},
      {Op::top_posts, "top_posts", K::with, {Op::read_feed}},
      {Op::chrome_profiles, "chrome_profiles", K::with, {Op::read_feed}},
      {Op::allow_chrome_js, "allow_chrome_js", K::with, {Op::read_feed, Op::page_open}},
      {Op::open_tabs, "open_tabs", K::switch_, {}},
      {Op::browser_history, "browser_history", K::switch_, {}},
      {Op::recent_calls, "recent_calls", K::switch_, {}},
      {Op::inbox, "inbox", K::with, {Op::manage_mail}},
      {Op::manage_mail, "manage_mail", K::switch_, {}},
      {Op::add_event, "add_event", K::switch_, {}},
      {Op::page_open, "page_open", K::switch_, {}},
      {Op::page_tab, "page_tab", K::with, {Op::page_open}},
      {Op::page_read, "page_read", K::with, {Op::page_open}},
      {Op::page_act, "page_act", K::with, {Op::page_open}},
      {Op::html_pdf, "html_pdf", K::switch_, {}},
      {Op::export_document_pdf, "export_document_pdf", K::optional, {}},
      {Op::app_control, "app_control", K::switch_, {}},
      {Op::automation_state, "automation_state", K::optional, {}},
      {Op::see_app, "see_app", K::with, {Op::use_app}},
      {Op::use_app, "use_app", K::switch_, {}},
      {Op::control_label, "control_label", K::with, {Op::use_app}},

      {Op::listen_keys, "listen_keys", K::required, {}},
      {Op::listen_mouse, "listen_mouse", K::required, {}},
  };
}

std::mutex backend_mutex;
std::shared_ptr<Backend> the_backend;

}  // namespace

const std::vector<OpInfo>& operations() {
  static const std::vector<OpInfo> table = make_table();
  return table;
}

const OpInfo& op_info(Op op) { return operations().at(static_cast<std::size_t>(op)); }

std::optional<Op> op_named(std::string_view name) {
  for (const auto& info : operations())
    if (info.name == name) return info.op;
  return std::nullopt;
}

bool Backend::offers(std::string_view name) const {
  auto op = op_named(name);
  return op && offers(*op);
}

Texts Backend::guesses_in_context(const std::string& text, long start, long length,
                                  const std::string& language) {
  if (offers(Op::guesses_in_context)) return do_guesses_in_context(text, start, length, language);
  return guesses(base::text::slice(text, start, start + length), language);
}

std::optional<std::string> Backend::correction_in_context(const std::string& text, long start,
                                                          long length,
                                                          const std::string& language) {
  if (offers(Op::correction_in_context))
    return do_correction_in_context(text, start, length, language);
  return correction(base::text::slice(text, start, start + length), language);
}

void Backend::export_document_pdf(const std::string& source, const std::string& destination) {
  if (!offers(Op::export_document_pdf)) throw std::runtime_error(std::string(NO_PDF_EXPORT));
  do_export_document_pdf(source, destination);
}

Backend& backend() {
  std::lock_guard lock(backend_mutex);
  if (!the_backend)
    throw BackendLoadError("No back end for this platform: Orvessa runs on macOS only");
  return *the_backend;
}

void set_backend(std::shared_ptr<Backend> b) {
  std::lock_guard lock(backend_mutex);
  the_backend = std::move(b);
}

bool has_backend() {
  std::lock_guard lock(backend_mutex);
  return the_backend != nullptr;
}

}  // namespace core
