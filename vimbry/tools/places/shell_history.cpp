#include "vimbry/tools/places/shell_history.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "base/files.h"
#include "base/regex.h"
#include "base/text.h"
#include "vimbry/conversation.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"

namespace vimbry::places {
namespace {

constexpr std::size_t commandsListed = 30;
constexpr std::size_t commandShownLength = 300;

// The commands of one history file, appended newest first: the zsh timed form
// ": <start>:<elapsed>;<command>" gives its command, and each is trimmed of spaces and tabs.
// They point into the file's text.
void appendNewestFirst(std::string_view text, std::vector<std::string_view>& commands) {
  std::size_t oldest = commands.size();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    if (line.starts_with(": ")) {
      std::size_t semicolon = line.find(';');
      line = semicolon == std::string_view::npos ? std::string_view() : line.substr(semicolon + 1);
    }
    std::size_t first = line.find_first_not_of(" \t");
    line = first == std::string_view::npos ? std::string_view() : line.substr(first, line.find_last_not_of(" \t") - first + 1);
    commands.push_back(line);
  }
  std::reverse(commands.begin() + static_cast<std::ptrdiff_t>(oldest), commands.end());
}

}  // namespace

bool ShellHistory::secret(std::string_view line) {
  // One pattern, compiled once for the process (a function-local static is made under the
  // one-time initialisation). The providers' prefixes: API keys "sk-", "pk-", "rk-" and
  // "sk_live_"/"pk_test_"...; source-hosting tokens "ghp_", "gho_", "ghu_", "ghs_", "ghr_" and
  // "github_pat_"; team-chat tokens "xoxb-", "xoxp-", "xoxe-" (also "xoxe.") and "xapp-";
  // cloud access key ids "AKIA" and "ASIA" with their twelve characters after.
  static const base::Regex pattern(
      R"re((?:pass|password|passwd)\b)re"
      R"re(|secret|token|bearer|credential|authoriz)re"
      R"re(|(?:api|private)[_-]?key)re"
      R"re(|\s-p\S)re"
      R"re(|\b(?:sk|pk|rk)-[a-z0-9]|\b(?:sk|pk|rk)_(?:live|test)_[a-z0-9])re"
      R"re(|\b(?:ghp|gho|ghu|ghs|ghr)_[a-z0-9]|\bgithub_pat_[a-z0-9])re"
      R"re(|\bxox[bpe][-.][a-z0-9]|\bxapp-[a-z0-9])re"
      R"re(|\b(?:akia|asia)[a-z0-9]{12})re"
      R"re(|:[^@/ ]+@)re",
      base::re::IGNORECASE);
  return pattern.contains(line);
}

std::string ShellHistory::call(const SearchFor<shellGuide>& arguments) {
  doing("Reading your Terminal history…", "קורא את היסטוריית הטרמינל…");
  fetched = true;
  std::vector<std::string> texts;
  for (const char* file : {".zsh_history", ".bash_history"}) {
    if (auto bytes = base::files::read(base::files::home() / file)) texts.push_back(base::text::valid_utf8(*bytes));
  }
  std::vector<std::string_view> commands;
  for (const std::string& text : texts) appendNewestFirst(text, commands);
  std::string search = arguments.trimmed();
  std::unordered_set<std::string_view> seen;
  std::vector<std::string> lines;
  for (std::string_view command : commands) {
    if (lines.size() == commandsListed) break;
    // The search first: it is the cheaper test, and the line is dropped by either.
    if (command.empty() || !holds(command, search) || secret(command)) continue;
    if (!seen.insert(command).second) continue;
    lines.push_back("- " + base::text::grapheme_prefix(command, commandShownLength));
  }
  if (lines.empty()) return say("No commands like that.", "לא נמצאו פקודות כאלה.");
  return base::text::join(lines, "\n");
}

}  // namespace vimbry::places
