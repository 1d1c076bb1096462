#pragma once
// Suggestions at the caret: after a short pause, grey text right after the caret (the ending
// of the word being typed, the answer of a sum before "=", or the rest of the message from a
// model that reads the conversation above the box), and three model-written replies to the
// last message of a chat on request.
//
// Every key raises the controller's `suggesting` generation (and a key that types nothing also
// `completing`); work started for an older generation shows nothing. One thread waits out the
// pause for all keys; model calls run on threads of their own.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/backend_types.h"
#include "core/features.h"

namespace core {

class TextControl;
struct Services;
struct CalcAnswer;

inline constexpr std::size_t REPLIES_KEPT = 20;
inline constexpr int SUGGEST_READS = 6;
inline constexpr double SUGGEST_READ_PAUSE = 0.05;
inline constexpr double SPACE_PAUSE = 0.2;        // the pause after a space, with completions on
inline constexpr double COMPLETE_TIMEOUT = 8;
inline constexpr double REPLIES_TIMEOUT = 15;
inline constexpr double CHAT_ABOVE_FRESH = 60;    // seconds a read conversation is reused
inline constexpr int VOICE_SAMPLES = 8;           // the user's sent messages asked for
inline constexpr std::size_t VOICE_SAMPLES_NEEDED = 3;  // fewer show no voice
// Put before a sum's answer to mean "replace the sum": a noncharacter no keyboard types.
inline constexpr const char* REPLACE_MARK = "\xEF\xBF\xBF";

// The key handler calls this on every key press (the key) and the mouse handler on every
// left-button press (none). Runs on the listener's thread and returns at once.
void wait_to_suggest(TextControl& c, const std::optional<Key>& key);
// The waiting thread's body; returns once the controller stops.
void suggest_loop(const std::shared_ptr<TextControl>& c);
// One suggestion for the request of that generation.
void suggest(TextControl& c, long generation);
void show_answer(TextControl& c, const FieldRef& field, const std::string& before,
                 const CalcAnswer& answer);

// The ghost text's Tab and menu (on threads of the back end's).
void take_suggestion(TextControl& c, const std::string& rest);
void take_sentence(TextControl& c, const std::string& rest);
void take_reply(TextControl& c, const std::string& reply);

// The rest of the message being typed, asked of the model (on a thread of its own).
void complete_message(const std::shared_ptr<TextControl>& c, const FieldRef& field,
                      const std::string& before, long generation);
// The conversation above the field for the spelling check: the one read for this field less
// than a minute ago, else read afresh (text above, else the memory's lines of its channel).
std::string conversation(TextControl& c, const FieldRef& field);
// Three replies to the last message of the chat whose message box is empty and focused.
void suggest_replies(TextControl& c);
// Releases and hides the replies' busy mark when no owner is given or the owner holds it.
void hide_reply_busy(TextControl& c, std::optional<std::uint64_t> owner = std::nullopt);

// The words a model answer adds to the typed text, or "" when it adds nothing usable.
std::string completion_found(const std::string& text, const std::string& answer);
std::vector<std::string> replies_found(const std::string& answer);
std::vector<std::string> word_candidates(const std::string& text, const Texts& completions,
                                         const std::string& context);
// The identity text added to every reply, completion and revision in context.
std::string reply_identity(const Services& services);
// The user's own sent messages in that language (the channel's first) as examples of their
// voice, or "" when there are too few; throws what the memory throws.
std::string voice_said(const Services& services, bool hebrew, const std::string& channel);

// The controller's wake-up of the suggestions, for the key and mouse handlers.
void install_suggestions(Features& features);

// Whether a model can be asked: the on-device one, or a cloud vendor with endpoint and key.
bool model_usable(const base::Json& settings, const std::string& api_key);

namespace detail {
std::string _chat_language(const std::string& text);
}  // namespace detail

}  // namespace core
