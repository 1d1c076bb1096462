#pragma once
// What dictation makes of the recognisers' lines: the likelier language, the spoken commands
// ("new line", "comma", "delete that" and their Hebrew forms) done, and at the end the Hebrew
// text punctuated or put into English by the model.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json.h"
#include "core/services.h"

namespace memory::dictation {

inline constexpr double VOICE_PAUSE = 1.8;  // seconds without a change: hands-free stops
inline constexpr double VOICE_WAIT = 6;     // seconds a hands-free dictation waits for words

struct VoiceCommand {
  std::string_view said;
  std::string_view typed;  // what it stands for; empty for a delete
  bool takes_back = false;  // a delete: the last sentence goes
};

// The spoken commands, in this order.
inline constexpr std::array<VoiceCommand, 15> VOICE_COMMANDS = {{
    {"new paragraph", "\n\n"},
    {"פסקה חדשה", "\n\n"},
    {"new line", "\n"},
    {"שורה חדשה", "\n"},
    {"question mark", "?"},
    {"סימן שאלה", "?"},
    {"exclamation mark", "!"},
    {"exclamation point", "!"},
    {"סימן קריאה", "!"},
    {"comma", ","},
    {"פסיק", ","},
    {"colon", ":"},
    {"נקודתיים", ":"},
    {"delete that", "", true},
    {"מחק את זה", "", true},
}};

struct Commanded {
  std::string text;  // with its spoken commands done
  int count = 0;     // how many were done
  std::string last;  // the words of the last one, as they were said
};
Commanded voice_commands(std::string_view text);

// (language "he" or "en", its text) of one dictation line, or (none, "") until the line allows
// a choice. Throws std::invalid_argument for a line not of a dictation line's shape.
std::pair<std::optional<std::string>, std::string> pick_dictation(const base::Json& heard);

// One line of `vimbry --dictate` made into the text to type: its language and its text with
// the commands done; none for a line that is not a dictation line or allows no choice yet.
struct Heard {
  std::string lang;
  Commanded said;
};
std::optional<Heard> hear(std::string_view line);

// Whether the text holds a Hebrew letter.
bool has_hebrew(std::string_view s);

// The finished dictation punctuated, or put into English when the settings ask for it, or as
// it was when no model can be asked, the model fails, or its punctuation changed a word.
std::string dictation_rewrite(const std::string& text, const base::Json& config,
                              const std::string& api_key,
                              const decltype(core::Services::revise)& revise);

namespace detail {
// Words that, right before a command, make it ordinary words ("the comma").
inline constexpr std::string_view _ARTICLE =
    R"re(\b(a|an|the|this|that|my|your|our|his|her|their|its|one)\s+$)re";

// The pattern of every command's words, longest first, as whole words.
const std::string& _VOICE();
}  // namespace detail

}  // namespace memory::dictation
