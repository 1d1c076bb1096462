#pragma once
// Every preference of the program, kept in one JSON object in ~/.kelbrin.json. Each read
// normalises every known key, so a missing, old or hand-edited file always yields a complete
// and valid set. Secrets never go into this file.
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json.h"
#include "core/backend_types.h"

namespace core {

struct Entry {
  std::string_view key;
  std::string_view value;
};

// The entry's value for key, nullopt when the table has no such key.
std::optional<std::string_view> find_entry(std::span<const Entry> table, std::string_view key);

// Vendor to default endpoint; the on-device model needs none.
inline constexpr std::array<Entry, 3> VENDORS{{
    {"anthropic", "https://api.anthropic.com/v1/messages"},
    {"openai", "https://api.openai.com/v1/chat/completions"},
    {"apple", ""},
}};
inline constexpr std::array<Entry, 3> MODELS{{
    {"anthropic", "claude-opus-5"},
    {"openai", "gpt-5-mini"},
    {"apple", ""},
}};
inline constexpr std::array<Entry, 3> VENDOR_NAMES{{
    {"apple", "Apple"},
    {"anthropic", "Anthropic"},
    {"openai", "OpenAI"},
}};

inline constexpr std::array<std::string_view, 2> DEFAULT_ENGLISH_APPS{"Terminal", "iTerm2"};
// Applications that pass keys on to another computer or system.
inline constexpr std::array<std::string_view, 8> DEFAULT_OFF_APPS{
    "Windows App", "Microsoft Remote Desktop", "Parallels Desktop", "VMware Fusion",
    "UTM",         "Screen Sharing",           "TeamViewer",        "AnyDesk"};

inline constexpr std::array<std::string_view, 3> TOOLBAR_MODES{"off", "button", "all"};

inline constexpr std::array<int, 30> AUTOCOMPLETE_MS = [] {
  std::array<int, 30> steps{};
  for (int i = 0; i < 30; ++i) steps[i] = 100 * (i + 1);
  return steps;
}();

inline constexpr std::string_view GRAB_DEFAULT = "combo:1179648:19:\u21E7\u2318" "2";  // Shift-Command-2

struct McpServer {
  std::string_view name;
  std::string_view url;
};
// Remote tool servers offered to every user once.
inline constexpr std::array<McpServer, 2> BUILT_IN_MCP{{
    {"Kiwi.com flights", "https://mcp.kiwi.com"},
    {"trivago hotels", "https://mcp.trivago.com/mcp"},
}};

// The kinds of notification sent unasked, in the order `nudge_kinds` keeps them and Settings
// lists them, each with its check box's label.
struct NudgeKind {
  std::string_view kind;
  std::string_view label;
};
inline constexpr std::array<NudgeKind, 8> NUDGE_KINDS{{
    {"leave", "When to leave for a meeting"},
    {"prep", "What to know before a meeting"},
    {"record", "Offer to record an online meeting"},
    {"follow_up", "A follow-up email after a meeting"},
    {"promises", "Promises not kept yet"},
    {"admin", "Flights, parcels and bills"},
    {"dates", "Dates in messages, to add to the calendar"},
    {"tips", "Tips on what Orvessa can do"},
}};

struct ToneCommand {
  std::string_view name;
  std::string_view prompt;
};
// Built-in AI commands the menu-bar application adds to the user's commands, each once.
inline constexpr std::array<ToneCommand, 6> TONE_COMMANDS{{
    {"Shorter",
     "Cut it down to its essentials. Keep what it is about, the main message, any request or "
     "call to action, and the key facts (names, numbers, dates, times, lists). Cut hype, filler, "
     "repetition, side remarks and lines that only restate the point. Keep its layout: line "
     "breaks and lists stay. The result must be clearly shorter."},
    {"Longer",
     "Rewrite it about one and a half times as long by phrasing each point more fully. Use only "
     "what the text says or clearly implies: no new facts, examples, numbers, names, claims or "
     "commentary."},
    {"Friendlier",
     "Make it warmer and friendlier: kind, personal, upbeat wording, contractions, and a "
     "friendly opening or closing line if it fits. Natural and sincere, no slang, emojis or "
     "hype. Keep every fact, name, number, date and time exactly as it is, and add none. Keep "
     "about the same length and the same layout: line breaks and lists stay. The wording must "
     "change."},
    {"More Formal",
     "Make it formal and professional: polite, precise wording, complete sentences, no slang, "
     "contractions, exclamations or casual greetings. Keep every fact, name, number, date and "
     "time exactly as it is, and add none. Keep its length and layout. The wording must "
     "change."},
    {"Simpler",
     "Make it simpler to read: swap long or fancy everyday words for short common ones and "
     "split long sentences into shorter ones. Never replace a term the text is about, such as a "
     "technical, product or field term (keep 'agent', 'graph engineering' and the like word for "
     "word), and keep every name, fact, number, date and time. Keep the same layout and "
     "punctuation: a paragraph stays one paragraph, with no new line breaks, lists or headings. "
     "The wording must change."},
    {"Repurpose",
     "Someone else wrote this. Rewrite it as a fresh, original piece: keep its core message, "
     "insights and key takeaways, but use your own wording, a different structure and a natural "
     "tone of your own, so nothing reads as copied. Add no new claims."},
}};

// Reads the settings file afresh: an object with every known key, in the file's key order,
// each normalised. A missing file gives the defaults; so does a broken one, which is first set
// aside under a new name so that no save overwrites it. It never throws.
base::Json load_config();

// The cached load_config result shared by every caller. It is replaced whole, never changed in
// place, so a holder keeps one consistent set. Only the first call after a save reads the file.
std::shared_ptr<const base::Json> settings();

// Lays `changes` (an object of some keys) over the settings read fresh from the file, writes
// them back whole with the keys a newer version wrote, and drops the caches. Saves are serialised, so concurrent saves
// of different keys all land. A failed write throws std::system_error, keeps the old file and
// keeps the caches; callers off the main flow catch and log it. Throws std::invalid_argument
// when `changes` is not an object.
void save_config(const base::Json& changes);

// save_config for callers on the listener and background threads, where a failed write must
// not fail the feature: the failure becomes one log line and the result false.
bool save_config_or_log(const base::Json& changes);

// Drops the cached settings and Always-English list; the next read of either reads the file.
void drop_caches();

// A switch that is on: the key holds true. Any other value reads as off.
bool setting_on(const base::Json& s, std::string_view key);
bool setting_on(std::string_view key);  // in the cached settings
// A text setting, or "" when the key holds anything else.
std::string setting_text(const base::Json& s, std::string_view key);
std::string setting_text(std::string_view key);  // in the cached settings

// The application, or a field described like "Terminal 1, zsh", is kept on the English layout.
bool is_english_app(std::string_view name, std::string_view label);
// The program does nothing in this application.
bool is_off_app(std::string_view name);
// Slack's quick switcher or search box, whose short queries are never spelled or completed.
bool slack_search(const FieldRef& field);

}  // namespace core
