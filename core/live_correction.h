#pragma once
// Where the typing engines meet a real text field: the check at each word end that fixes the
// focused field's layout, spelling and capitals and writes the fix back while the user's keys
// are held, Command-Z after a fix, the held-back Return, the Always-English applications, the
// whole-field flip, snippets, the menu of fixes and keeping what is typed.
//
// Everything that reads or writes a field runs as a job on the controller's worker; the entry
// points marked "listener" run on the key listener's thread and only queue jobs.
#include <optional>
#include <string>
#include <utility>

#include "core/backend_types.h"
#include "core/features.h"

namespace core {

class TextControl;

inline constexpr double CHECK_DELAY = 0.04;
inline constexpr int LANDING_READS = 4;
inline constexpr double LANDING_PAUSE = 0.03;
inline constexpr double HOLD_SETTLE = 0.04;
inline constexpr double SEND_WAIT = 0.5;
inline constexpr double SENT_WAIT = 0.5;
inline constexpr double RETYPE_DELAY = 0.08;
inline constexpr double SNIPPET_DELAY = 0.04;
inline constexpr int TYPED_MIN = 40;
// The key of a message context that names the chat a message goes to.
inline constexpr const char* CHAT_NAME = "chat";

// The check at a word end (job). `typed`: the key that ended the word, which must show at the
// end of the field's text. True when a fix was written.
bool check_active_text(TextControl& c, double delay = CHECK_DELAY,
                       const std::optional<std::string>& typed = std::nullopt, bool sent = false);
// The layout correction of the whole text: (corrected text, language) or (none, none).
std::pair<std::optional<std::string>, std::optional<std::string>> check_text(const std::string& text);

// Command-Z or Control-Z while a fix can be undone (listener).
void undo_fix(TextControl& c);
void learn_undone(TextControl& c);
void restore(TextControl& c, const std::string& fixed, const std::string& text);  // job

// Return (listener): true when it was held back. held: none, "cmd" or "ctrl".
bool hold_send(TextControl& c, const std::optional<std::string>& held);
void fix_then_enter(TextControl& c);                                      // job
void spell_then_send(TextControl& c, const std::optional<std::string>& held);  // job
void keep_then_send(TextControl& c, const std::optional<std::string>& held);   // job
void remember_sent(TextControl& c);

void enforce_layout(TextControl& c, const std::string& typed);  // job
void flip_active_text(TextControl& c);                          // job

// At a space (listener): true when a snippet will replace the word.
bool expand(TextControl& c);
void type_snippet(TextControl& c, int count, const std::string& snippet,
                  double delay = SNIPPET_DELAY);  // job

void offer_fixes(TextControl& c, const FieldRef& field, const std::string& head,
                 const std::string& context);
void drop_fixes(TextControl& c);
// A menu entry was chosen (on a thread of the back end's).
void take_fix(TextControl& c, const FieldRef& field, const std::string& word, long start,
              const std::string& chosen);
void keep_typing(TextControl& c);  // job

// The controller's typing jobs for the queueing operations.
void install_live_correction(Features& features);

}  // namespace core
