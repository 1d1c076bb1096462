#include "agent/screen_handlers.h"

#include <algorithm>

#include "agent/disk_access.h"
#include "agent/tool_arguments.h"
#include "base/clock.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/chat_data.h"
#include "core/settings.h"
#include "memory/memory.h"

namespace agent {
namespace {

namespace text = base::text;
using base::Json;

ToolResult read_screen(const SharedTurn& turn, const Status& status) {
  turn->note_fetched();
  show(status, turn->say("Reading your screen…", "קורא את המסך…"));
  return core::backend().chat_data().read_screen();
}

ToolResult look_at_screen(const SharedTurn& turn, const Status& status) {
  turn->note_fetched();
  show(status, turn->say("Looking at your screen…", "מסתכל על המסך…"));
  std::optional<std::string> png = core::backend().chat_data().look_at_screen();
  if (!png) return "No screenshot: Screen Recording is off, which the user may leave so. Use readScreen for the text.";
  return ToolResult("The screenshot.", std::move(*png));
}

ToolResult open_tabs(const SharedTurn& turn, const Status& status) {
  show(status, turn->say("Looking at your tabs…", "בודק את הלשוניות…"));
  core::Texts tabs = core::backend().chat_data().open_tabs();
  if (tabs.empty()) return "No tabs open in Chrome or Safari.";
  if (tabs.size() > TABS_LISTED) tabs.resize(TABS_LISTED);
  return text::join(tabs, "\n");
}

// Pages the memory kept as they were visited, for words the browsers' history no longer has.
std::vector<std::string> kept_pages(const std::string& words) {
  std::vector<std::string> pages;
  for (const memory::MessageHit& hit : memory::search(words)) {
    if (hit.row.app != "Browser") continue;
    if (pages.size() == KEPT_PAGES_LISTED) break;
    pages.push_back("[" + base::format_local(hit.row.ts, "%a %d %b %H:%M") + "] " + text::replace_all(hit.row.text, "\n", " · "));
  }
  return pages;
}

ToolResult browser_history(const SharedTurn& turn, const Json& arguments, const Status& status) {
  show(status, turn->say("Reading your browser…", "קורא את הדפדפן…"));
  const std::string& said = turn->said();
  if (text::lower(said).find("safari") != std::string::npos || said.find("ספארי") != std::string::npos) {
    ask_disk_access(turn->confirm, turn->say("Reading Safari's history", "קריאת ההיסטוריה של ספארי"), turn->hebrew);
  }
  const long asked = integer_arg(arguments, "days");
  const int days = static_cast<int>(std::clamp(asked == 0 ? 7L : asked, 1L, static_cast<long>(HISTORY_DAYS_MOST)));
  std::string kind = text::lower(text::strip(text_arg(arguments, "kind")));
  if (kind != "bookmarks" && kind != "downloads") kind = "visits";
  const std::string search = text::strip(text_arg(arguments, "search"));
  std::vector<std::string> lines = core::backend().chat_data().browser_history(search, days, 60, kind);

  // The back end has just said which browsers' folders it was kept out of.
  const std::string access = core::setting_text(core::load_config(), "browser_history");
  std::string note;
  if (access.starts_with("blocked")) {
    note = "\n(Orvessa is kept out of some browsers' data: " + access +
           ", by a security agent such as Nordvale or macOS's Privacy & Security. searchMyMessages has pages kept as "
           "they were visited.)";
  }
  if (lines.empty()) {
    const std::vector<std::string> kept = kept_pages(search.empty() ? said : search);
    if (!kept.empty()) {
      lines.push_back("Not in the browsers' history now; kept by Orvessa as they were visited:");
      lines.insert(lines.end(), kept.begin(), kept.end());
      note.clear();
    }
  }
  return (lines.empty() ? "Nothing like that in the browsers Orvessa can read." : text::join(lines, "\n")) + note;
}

}  // namespace

void add_screen_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn) {
  tools.add_handler("readScreen", [turn](const Json&, const Status& status) { return read_screen(turn, status); });
  tools.add_handler("lookAtScreen", [turn](const Json&, const Status& status) { return look_at_screen(turn, status); });
  tools.add_handler("openTabs", [turn](const Json&, const Status& status) { return open_tabs(turn, status); });
  tools.add_handler("browserHistory", [turn](const Json& arguments, const Status& status) {
    return browser_history(turn, arguments, status);
  });
}

}  // namespace agent
