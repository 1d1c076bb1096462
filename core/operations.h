#pragma once
// The operations of the back end, each with its kind and the role that holds it: the one table
// that `offers` answers from. Adding an operation is one row here, its place in its role's
// interface, its implementation and its fake.
#include <optional>
#include <string_view>
#include <vector>

namespace core {

// OP(name, kind, role, partners...): `with` operations name the operations they come with.
// required: every back end offers it. optional: the core falls back when it is missing.
// switch_: the feature that needs it is off without it. with: offered together with its
// partner, and called only where the partner is present.
#define ORVESSA_OPERATIONS(OP)                                            \
  OP(is_input_control_enabled, required, application)                     \
  OP(request_permission, required, application)                           \
  OP(rename_old_bundle, optional, application)                            \
  OP(after_rename, optional, application)                                 \
  OP(offer_install, required, application)                                \
  OP(single_instance, optional, application)                              \
  OP(run_tray, required, windows)                                         \
  OP(load_api_key, required, application)                                 \
  OP(permissions, optional, application)                                  \
  OP(enable_permission, with, application, full_disk_access)              \
  OP(full_disk_access, optional, application)                             \
  OP(apple_off, switch_, application)                                     \
  OP(set_status, required, application)                                  \
  OP(tr, optional, windows)                                               \
                                                                          \
  OP(focused_text, required, field)                                       \
  OP(focused_label, required, field)                                      \
  OP(front_app, required, field)                                          \
  OP(caret_at_end, required, field)                                       \
  OP(caret, optional, field)                                              \
  OP(field_value, required, field)                                        \
  OP(field_selection, optional, field)                                    \
  OP(focused_editable, optional, field)                                   \
  OP(own_field, optional, field)                                          \
  OP(private_field, required, field)                                      \
  OP(search_field, optional, field)                                       \
  OP(name_selection_field, optional, field)                               \
  OP(message_box, optional, field)                                        \
  OP(message_context, switch_, field)                                     \
  OP(field_chat, optional, field)                                         \
  OP(screen_chat, switch_, field)                                         \
  OP(set_text, required, field)                                           \
  OP(selected_text, required, field)                                      \
  OP(window_text, switch_, field)                                         \
  OP(clipboard_text, optional, windows)                                   \
  OP(completions, optional, field)                                        \
  OP(snippet_triggers, optional, windows)                                 \
  OP(ask_fields, optional, windows)                                       \
  OP(remember_typing, optional, windows)                                  \
                                                                          \
  OP(intercept, optional, keys)                                           \
  OP(set_combo_handler, optional, keys)                                   \
  OP(held_modifiers, optional, keys)                                      \
  OP(retype, required, keys)                                              \
  OP(caret_left, required, keys)                                          \
  OP(holding, optional, keys)                                             \
  OP(take_undo, optional, keys)                                           \
  OP(hold_enter, optional, keys)                                          \
  OP(press_enter, required, keys)                                         \
  OP(set_layout, required, keys)                                          \
                                                                          \
  /* The lexicon treats `guesses` as a switch; elsewhere it falls back. */ \
  OP(guesses, switch_, spelling)                                          \
  OP(correction, with, spelling, guesses)                                 \
  OP(guesses_in_context, optional, spelling)                              \
  OP(correction_in_context, optional, spelling)                           \
  OP(contextual_spelling_choice, switch_, spelling)                       \
  OP(sentence_spelling, switch_, spelling)                                \
  OP(pick_spelling, switch_, spelling)                                    \
                                                                          \
  OP(show_fixes, switch_, overlays)                                       \
  OP(hide_fixes, with, overlays, show_fixes)                              \
  OP(fixes_shown, optional, overlays)                                     \
  OP(fixes_contains, optional, overlays)                                  \
  OP(show_suggestion, switch_, overlays)                                  \
  OP(hide_suggestion, optional, overlays)                                 \
  OP(suggestion_shown, optional, overlays)                                \
  OP(show_busy, required, overlays)                                       \
  OP(selection_toolbar, switch_, overlays)                                \
  OP(toolbar_contains, optional, overlays)                                \
  OP(hide_toolbar, optional, overlays)                                    \
  OP(show_shortcuts, switch_, overlays)                                   \
  OP(hide_shortcuts, optional, overlays)                                  \
  OP(grab_text, optional, windows)                                        \
                                                                          \
  OP(show_selection, required, windows)                                   \
  OP(selection_ready, switch_, windows)                                   \
  OP(show_result, required, windows)                                      \
  OP(show_chat, required, windows)                                        \
  OP(show_clipboard, required, windows)                                   \
  OP(chat_partial, required, windows)                                     \
  OP(chat_reply, required, windows)                                       \
  OP(chat_confirm, optional, windows)                                     \
  OP(tasks_changed, optional, windows)                                    \
  OP(meeting_started, optional, windows)                                  \
  OP(meeting_heard, optional, windows)                                    \
  OP(meeting_progress, optional, windows)                                 \
  OP(meeting_partial, optional, windows)                                  \
  OP(meeting_summary, optional, windows)                                  \
  OP(dictated, optional, windows)                                         \
  OP(dictation_failed, optional, notices)                                 \
                                                                          \
  OP(notify, switch_, notices)                                            \
  OP(offer, switch_, notices)                                             \
  OP(notifications, switch_, notices)                                     \
  OP(copy_code, with, notices, notifications)                             \
  OP(live_activities, optional, notices)                                  \
  OP(speak, switch_, notices)                                             \
  OP(speaking, optional, notices)                                         \
  OP(stop_speaking, optional, notices)                                    \
  OP(chime, optional, notices)                                            \
                                                                          \
  OP(scrape_messages, optional, gathering)                                \
  OP(watch_replies, optional, gathering)                                  \
  OP(watch_screen, optional, gathering)                                   \
  OP(recent_texts, with, gathering, full_disk_access)                     \
  OP(recent_events, optional, gathering)                                  \
  OP(recent_documents, optional, gathering)                               \
  OP(user_active, optional, gathering)                                    \
  OP(battery, optional, gathering)                                        \
  OP(downloaded_since, optional, gathering)                               \
                                                                          \
  OP(read_screen, switch_, chat_data)                                     \
  OP(look_at_screen, with, chat_data, read_screen)                        \
  OP(can_see_screen, optional, chat_data)                                 \
  OP(read_feed, switch_, chat_data)                                       \
  OP(top_posts, with, chat_data, read_feed)                               \
  OP(chrome_profiles, with, chat_data, read_feed)                         \
  OP(allow_chrome_js, with, chat_data, read_feed, page_open)              \
  OP(open_tabs, switch_, chat_data)                                       \
  OP(browser_history, switch_, chat_data)                                 \
  OP(recent_calls, switch_, chat_data)                                    \
  OP(inbox, with, chat_data, manage_mail)                                 \
  OP(manage_mail, switch_, chat_data)                                     \
  OP(add_event, switch_, chat_data)                                       \
  OP(page_open, switch_, chat_data)                                       \
  OP(page_tab, with, chat_data, page_open)                                \
  OP(page_read, with, chat_data, page_open)                               \
  OP(page_act, with, chat_data, page_open)                                \
  OP(html_pdf, switch_, chat_data)                                        \
  OP(export_document_pdf, optional, chat_data)                            \
  OP(app_control, switch_, chat_data)                                     \
  OP(automation_state, optional, chat_data)                               \
  OP(see_app, with, chat_data, use_app)                                   \
  OP(use_app, switch_, chat_data)                                         \
  OP(control_label, with, chat_data, use_app)                             \
                                                                          \
  /* The platform's global keyboard and mouse listeners, which `start` installs */ \
  OP(listen_keys, required, listeners)                                    \
  OP(listen_mouse, required, listeners)

#define ORVESSA_OP_ENUM(name, ...) name,
enum class Op { ORVESSA_OPERATIONS(ORVESSA_OP_ENUM) };
#undef ORVESSA_OP_ENUM

enum class OpKind { required, optional, switch_, with };

// The roles a back end is made of. Operations of a role the back end does not hold as an
// object of its own are still answered by the back end itself.
enum class Role {
  application, field, keys, spelling, overlays, windows, notices, gathering, chat_data,
  listeners,
};

struct OpInfo {
  Op op;
  std::string_view name;
  OpKind kind;
  Role role;
  std::vector<Op> partners;  // for `with`: the operations it comes with
};

// Every operation of the interface, in the order of the enum.
const std::vector<OpInfo>& operations();
const OpInfo& op_info(Op op);
std::optional<Op> op_named(std::string_view name);

}  // namespace core
