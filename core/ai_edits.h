#pragma once
// The model turned on text the user is looking at: the focused field or its selection
// rewritten in place (revised, put into English, given an emoji, translated, or changed by one
// of the user's own commands), and the prompts these edits and the text window send.
//
// Every edit is a job on the controller's worker; the model call goes through `wait_for`, so
// Esc abandons it and the field is left as it was.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "core/features.h"

namespace core {

class TextControl;
struct Services;

inline constexpr int SUMMARY_SHORT_WORDS = 80;
inline constexpr double FINISH_TIMEOUT = 10;
inline constexpr std::size_t FINISH_TAIL = 1500;
inline constexpr std::size_t CONTEXT_SENT = 1500;

// The edit in place (job): prompt P over the selection, else the whole field; `start` names
// the text window's choice to open where the field cannot be written.
void revise_active_text(TextControl& c, const Prompt& prompt,
                        const std::optional<std::string>& start);

// ---- Prompt builders
std::string summarize_prompt(const std::string& text);
std::string reply_prompt(const Services& services, const std::string& text);
std::string contextual_revision_prompt(const Services& services, const std::string& text,
                                       const std::string& context);
std::string command_prompt(const std::string& instruction, const std::string& text);
// What a question in the window is asked about.
std::string ask_text(const std::optional<std::string>& selected, const std::string& shown,
                     const std::vector<std::pair<std::string, std::string>>& history);

// The reply without a sign-off and name placeholder the model added.
std::string drop_added_signoff(const std::string& text, const std::string& reply);
// The revision with the few words that finish its last sentence, when both it and the text
// before it stop mid-sentence.
std::string finish_sentence(const Services& services, const std::string& original,
                            const std::string& revised, const base::Json& settings,
                            const std::string& api_key);

// The controller's edit and window jobs, and the command prompt the shortcuts use.
void install_ai_edits(Features& features);

}  // namespace core
