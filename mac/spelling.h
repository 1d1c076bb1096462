#pragma once
// The Mac's answers to the core's spelling engine: the system spell checker's correction,
// guesses and completions of a word within its sentence, and the on-device model's choice
// between candidate spellings and its spelling of a whole sentence.
//
// Indexes from the core count characters (code points); the spell checker counts UTF-16
// units, and every range handed to it is converted here.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mac {

using Words = std::vector<std::string>;

// Spell-checker questions, asked on the main thread, waiting there at most 1 s; a time-out
// gives no correction and no guesses.
std::optional<std::string> correction_in_context(const std::string& text, long start,
                                                 long length, const std::string& lang);
std::optional<std::string> correction(const std::string& word, const std::string& lang);
Words guesses_in_context(const std::string& text, long start, long length,
                         const std::string& lang);
Words guesses(const std::string& word, const std::string& lang);
Words completions(const std::string& text);

// Questions to the on-device model, on the calling thread, up to 5 s each; every failure
// gives nothing. Answers that came back are kept (the last 128 and 64) and asked again never.
std::optional<std::string> contextual_spelling_choice(const std::string& text, long start,
                                                      long length, const std::string& lang,
                                                      const Words& candidates,
                                                      const std::string& above = "");
std::optional<std::string> sentence_spelling(const std::string& sentence,
                                             const std::string& above = "");

// The core's kept prompt server: the trimmed answer to one prompt within the time limit, or
// nothing at once while it serves another prompt; errors are thrown. Start-up installs it
// once the model access is loaded; until then every question runs a helper of its own.
using PromptServer = std::function<std::optional<std::string>(const std::string& prompt,
                                                              double timeout)>;
void set_prompt_server(PromptServer server);

namespace detail {

// (UTF-16 units of the text before `start`, UTF-16 units of the word).
std::pair<long, long> _spelling_range(const std::string& text, long start, long length);
bool _one_spelling_edit(const std::string& word, const std::string& candidate);
// Forgets the model's kept answers.
void _clear_spelling_caches();

}  // namespace detail
}  // namespace mac
