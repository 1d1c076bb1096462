#pragma once
// The process state every mode and tool shares. One process serves one job (or one message
// after another in a streamed chat); tool bodies may run on threads of their own, so every
// value here is read and changed atomically with respect to the others.
#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/guarded.h"
#include "vimbry/command_line.h"

namespace vimbry {

// A value shared by tool threads: each get, set or change made through with() happens whole.
template <class T>
using Shared = base::Guarded<T>;

// A result card shown under the reply; all five keys are always present.
struct Card {
  std::string title;
  std::string subtitle;
  std::string highlight;
  std::string link;
  std::vector<std::string> buttons;
  bool operator==(const Card&) const = default;
};

struct SavedPlace {
  std::string_view name;
  std::string_view words;    // pattern of words that name the place in a request
  std::string_view address;  // pattern of words that ask for its address
};

struct TripMode {
  std::string_view pattern;
  std::string_view mode;  // a travel mode of the directions tool: driving, walking, transit
};

// Per-message values.
extern Shared<std::string> userMessage;
extern Shared<std::optional<std::string>> chatImage;
extern Shared<std::vector<std::string>> pictures;  // file URLs
extern Shared<std::vector<Card>> cards;
extern std::atomic<bool> inHebrew;
extern std::atomic<bool> acted;
extern std::atomic<bool> fetched;

// Held from writing a question line until its answer line is read, so every answer line
// reaches the exchange that asked for it.
extern std::mutex remoteLock;

inline constexpr std::array<SavedPlace, 2> savedPlaces{{
    {"work", R"re(\bwork\b|\boffice\b|לעבודה|העבודה|למשרד|המשרד)re",
     R"re((?:work|office) address|כתובת (?:ה)?(?:עבודה|משרד))re"},
    {"home", R"re(\bhome\b|הביתה|הבית|^בית$)re", R"re(home address|כתובת (?:ה)?בית)re"},
}};

inline constexpr std::string_view reminding =
    R"re((?i)\bremind me\b|\badd a reminder\b|תזכיר(?:י)? לי|הוסף תזכורת|תוסיף תזכורת)re";

inline constexpr std::array<TripMode, 3> tripModes{{
    {R"re(walk|on foot|ברגל|הליכה|ללכת|אלך)re", "walking"},
    {R"re(\bbus\b|train|transit|אוטובוס|רכבת|תחבורה ציבורית)re", "transit"},
    {R"re(drive|\bcar\b|ברכב|במכונית|לנסוע|אסע)re", "driving"},
}};

// (language code, locale)
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 2> dictationLocales{{
    {"he", "he-IL"},
    {"en", "en-US"},
}};

// Values fixed at start from the command line and the bundle.
struct Process {
  CommandLine commandLine;
  bool insideApp = false;
  bool meeting = false;
  std::vector<std::string> words;
};

// Gives the process state its first values; run before anything looks at a flag.
void begin(CommandLine commandLine);
const Process& process();

// Whether an executable path lies inside the application bundle.
bool insideBundle(std::string_view executablePath);
// The vocabulary that --words carries: its value split at line feeds, empty pieces dropped.
std::vector<std::string> wordsFrom(const CommandLine& commandLine);

}  // namespace vimbry
