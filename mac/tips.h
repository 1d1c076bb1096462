#pragma once
// Tips: a notification that tells the user, once ever, of a feature they would use; and the
// loop that offers the tips of the pages a browser in front shows (a translate site, a chat
// site) every 15 seconds.
#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace base {
class Event;
}

namespace mac {

// The browsers whose front window a tip may concern, by application name.
inline constexpr std::array<std::string_view, 7> BROWSERS{
    "Google Chrome", "Safari", "Arc", "Microsoft Edge", "Firefox", "Brave Browser", "Dia"};

// A tip of a page: its key, the window-title pattern (case-insensitive) that tells the page,
// the shortcut setting it names and its text, whose "{}" takes that shortcut's label.
struct TipPage {
  std::string_view key;
  std::string_view pattern;
  std::string_view setting;
  std::string_view text;
};
inline constexpr std::array<TipPage, 2> TIP_PAGES{{
    {"translate", R"re((?i)google translate|google תרגום|morfix|מורפיקס|deepl)re", "english_key",
     "{} translates what you type or select, in any app, without a translate site."},
    // A chat site names itself first in its title; a page that only mentions one does not count.
    {"chat", R"re((?i)^\s*(?:chatgpt|gemini|claude|perplexity)\b)re", "chat_key",
     "{} opens Orvessa's chat, which also knows your calendar, mail, messages and meetings."},
}};
inline constexpr double TIPS_EVERY = 15;  // seconds

// On a thread of its own: posts "💡 Tip" with the text (already in the interface language,
// placeholders filled) unless Orvessa is paused, tips are off, or the key was told before. The
// told-once store is asked last, so a tip is not used up while it cannot be shown.
void tip(const std::string& key, const std::string& text);

// One look at the front application: the tips of the pages its focused window shows, when it
// is a browser and Orvessa is not paused.
void tips_pass();
// Every TIPS_EVERY seconds a pass, until `stop` is set; a failed pass is logged and the loop
// goes on.
void tips_loop(std::shared_ptr<base::Event> stop);

}  // namespace mac
