#pragma once
// What the model makes of a meeting: notes of a transcript of any length (points of each
// piece, reduced until the whole fits one call), answers to questions about it, and the notes
// translated between Hebrew and English. Each takes the model operation as the controller's
// services carry it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "core/services.h"

namespace memory::meetings {

using Revise = decltype(core::Services::revise);
using Progress = std::function<void(int done, int total)>;
using OnText = std::function<void(const std::string& so_far)>;
using QA = std::pair<std::string, std::string>;  // an earlier question and its answer

// Each prompt names the answer's language in its "{}": "Hebrew" or "English".
inline constexpr std::string_view MEETING_POINTS_PROMPT =
    "Below is a part of a meeting transcript made by speech recognition, so some words may be "
    "misheard. List the topics discussed in it and any action items (who, what, by when) as "
    "short bullet points in {}. Keep names, numbers and dates as they are, and use only what "
    "the transcript says. Reply with the bullet points only.\n\n";
inline constexpr std::string_view MEETING_NOTES_PROMPT =
    "Below is a meeting transcript made by speech recognition, so some words may be misheard, "
    "or notes taken on its parts. Write a summary of the meeting in {}. Start with a title of "
    "at most 6 words on its own first line, as \"# \" and the title. Then give the topics "
    "discussed, each with what was said about it in a sentence or two, then the action items "
    "(who, what, by when). Use only what the text says. Reply with the summary only.\n\n";
inline constexpr std::string_view MEETING_ASK_PROMPT =
    "Below is a meeting transcript made by speech recognition, or a part of one. Answer the "
    "question about the meeting in {}, using only what the transcript says. When the "
    "transcript does not answer it, reply exactly \"-\".\n\n";
inline constexpr std::string_view MEETING_MERGE_PROMPT =
    "Below are answers to a question about a meeting, found in different parts of its "
    "transcript. Combine them into one answer to the question in {}. Reply with the answer "
    "only.\n\n";
inline constexpr std::string_view MEETING_TRANSLATE_PROMPT =
    "Translate the meeting summary below into {}. Keep its Markdown (\"#\", \"-\", \"**\") as "
    "it is. Reply with the translation only, nothing else.\n\n";

// The model error that says the on-device model's context is full.
inline constexpr std::string_view CONTEXT_FULL = "exceededContextWindowSize";

// The notes of a transcript. progress gets each piece's number and the count while points
// are made, then (0, 0) as the notes themselves are written, which stream to on_text.
std::string meeting_notes(const std::string& transcript, const base::Json& config,
                          const std::string& api_key, const Progress& progress,
                          const OnText& on_text, const Revise& revise);

// The answer to a question about the meeting, or none when the transcript does not say.
// on_text gets the answer as it grows, when one call gives it.
std::optional<std::string> meeting_answer(const std::string& transcript,
                                          const std::string& question,
                                          const std::vector<QA>& history,
                                          const base::Json& config, const std::string& api_key,
                                          const OnText& on_text, const Revise& revise);

// (the language translated into, the translation): Hebrew notes into English, any other into
// Hebrew. on_text gets the finished pieces and the one under way.
std::pair<std::string, std::string> translate_summary(const std::string& notes,
                                                      const base::Json& config,
                                                      const std::string& api_key,
                                                      const OnText& on_text,
                                                      const Revise& revise);

}  // namespace memory::meetings
