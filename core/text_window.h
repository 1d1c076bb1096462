#pragma once
// The text window: the selected text (or the front window's) with choices that each stream a
// model answer into the window (summary, translation, revision, reply, a question, the user's
// commands) without touching the application the text came from; and long texts worked in
// pieces sized for the vendor.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "core/rewrite_prompts.h"

namespace core {

class TextControl;
struct Services;

inline constexpr std::size_t CHUNK_APPLE = 4000;        // a rewrite of the whole text
inline constexpr std::size_t READ_CHUNK_APPLE = 12000;  // a reading: summary or answer
inline constexpr std::size_t CHUNK_OTHER = 200000;
inline constexpr std::size_t SHORTEST_HALVED = 1000;
inline constexpr const char* CONTEXT_TOO_LONG = "exceededContextWindowSize";

using History = std::vector<std::pair<std::string, std::string>>;  // (question, answer)

// Opens the window over `given`, or over the selection or front window's text (job).
void read_selection(TextControl& c, const std::optional<std::string>& given,
                    const std::optional<std::string>& start);
// One of the window's choices, answered into the window (job).
void answer_selection(TextControl& c, const std::string& text, const base::Json& settings,
                      const std::string& api_key, const std::string& title,
                      const std::optional<std::string>& question,
                      const std::shared_ptr<History>& history);

// The answer for a text of any length: one request when it fits, else pieces worked one by
// one and joined (a whole rewrite) or summed up once more (a reading). Throws what the model
// throws, Cancelled included.
std::string revise_long(const Services& services, const std::string& text,
                        const base::Json& settings, const std::string& api_key,
                        const std::string& prompt, bool whole,
                        const std::function<void(const std::string&)>& on_text = {},
                        const std::optional<std::string>& piece_prompt = std::nullopt,
                        std::optional<std::size_t> size = std::nullopt,
                        PromptId prompt_id = PromptId::other);

}  // namespace core
