#pragma once
// Facts the user tells about themselves in the chat: after an on-device reply the model is
// asked what lasting facts the message told, and each one that the message itself bears out is
// offered to be kept, once; the kept facts end the on-device chat's instructions.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/tool_types.h"
#include "base/json.h"

namespace memory {

extern const std::string LEARN_PROMPT;

// After a chat turn on the on-device model: asks the configured model once what the message
// told about its writer and offers up to two such facts. Blocks; the chat turn runs it on a
// thread of its own. Failures are logged.
void learn_after(const std::string& message, const base::Json& config,
                 const agent::OnConfirm& confirm, bool hebrew);

// The fact one line of the model's answer gives, when the message bears it out: a relation
// line ("Daughter: Noa") whose words the message said, or a note with at most one new word.
std::optional<std::string> learned(const std::string& line, const std::string& message);

// Offers a fact to be kept unless it is known or was refused before; the text tells the model
// what came of it. The callback answers with the choice made (a text), or false when the user
// closed the question; without a callback nothing is asked or kept.
std::string offer_fact(const std::string& fact, const agent::OnConfirm& confirm, bool hebrew);

// The block that ends the on-device chat's instructions, each line ending with a line break.
std::string about_user(const std::vector<std::string>& facts);

}  // namespace memory
