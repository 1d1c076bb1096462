#pragma once
// Private Cloud Compute through Apple's local model server (`fm serve`), which the chat turn
// reaches with the OpenAI-style client: whether it is up, and starting it in a Terminal window
// once the user agrees.
#include <string>
#include <string_view>

#include "agent/tool_types.h"
#include "base/regex.h"

namespace agent {

inline constexpr int PCC_PORT = 1976;

// The local server's address, plain HTTP: http://127.0.0.1:<port>, the port as the machine
// has it.
std::string PCC_URL();

// Finds the words "use pcc" in a message, with the punctuation after them.
const base::Regex& USE_PCC();

struct BothLanguages {
  std::string_view english;
  std::string_view hebrew;
  std::string_view in(bool hebrew_said) const { return hebrew_said ? hebrew : english; }
};

inline constexpr BothLanguages PCC_DOWN{
    "Private Cloud Compute isn't running: Orvessa needs Apple's fm serve in Terminal for it.",
    "Private Cloud Compute לא פועל: Orvessa צריך את fm serve של אפל ב-Terminal בשבילו."};
inline constexpr BothLanguages PCC_ON{"This chat now uses Private Cloud Compute.",
                                      "הצ'אט הזה עובד עכשיו עם Private Cloud Compute."};

// Whether the local server answers and can reach Private Cloud Compute; never throws.
bool _pcc_up();

// Asks the user, in the chat's language, to start the server; on a plain yes opens it in
// Terminal and waits for it to come up. True when it did.
bool _start_pcc(const OnConfirm& confirm, bool hebrew);

}  // namespace agent
