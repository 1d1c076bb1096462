#pragma once
// Two yes/no questions put to the on-device model, each as one bare run of the helper: whether
// a chat message may be answered from the user's own messages, and which found lines really
// answer it. A failed, missing or slow helper counts as yes: the gates may only narrow recall
// when the model answered.
#include <string>
#include <string_view>
#include <vector>

#include "agent/gateway.h"

namespace memory {

inline constexpr std::string_view RECALL_GATE_PROMPT =
    "Message: {}\n\nIs this asking about something in the user's own life (their people, plans, "
    "conversations, places, work) that someone may have written or said to them? Reply yes or "
    "no.";
inline constexpr std::string_view RELEVANT_PROMPT =
    "Question: {}\nMessage: {}\n\nDoes this message contain information that answers the "
    "question? A message that only mentions the same word, place or time without answering it "
    "does not. Reply yes or no.";

// Whether the message is about the user's own life.
bool personal(const std::string& message, double timeout = agent::LLM_TIMEOUT);

// The found lines that answer the question, in their order; every line is asked at once.
std::vector<std::string> relevant(const std::string& question,
                                  const std::vector<std::string>& found,
                                  double timeout = agent::LLM_TIMEOUT);

}  // namespace memory
