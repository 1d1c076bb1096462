#include "vimbry/tools/places/clipboard_history.h"

#include <optional>
#include <vector>

#include "base/files.h"
#include "base/text.h"
#include "vimbry/conversation.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"

namespace vimbry::places {
namespace {

constexpr std::size_t copiesListed = 10;
constexpr std::size_t copyShownLength = 200;

// Each entry's copied text ("" for one without), or nothing when the file is not a history.
std::optional<std::vector<std::string>> copiedTexts() {
  auto bytes = base::files::read(base::files::home() / ".kelbrin_clipboard" / "history.json");
  if (!bytes) return std::nullopt;
  auto file = json(*bytes);
  if (!file || !file->is_object()) return std::nullopt;
  auto history = file->find("history");
  if (history == file->end() || !history->is_array()) return std::nullopt;
  std::vector<std::string> texts;
  for (const auto& entry : *history) {
    if (!entry.is_object()) return std::nullopt;
    texts.push_back(text(entry, "text"));
  }
  return texts;
}

}  // namespace

std::string ClipboardHistory::call(const SearchFor<clipboardGuide>& arguments) {
  doing("Reading your clipboard history…", "קורא את היסטוריית ההעתקות…");
  fetched = true;
  auto texts = copiedTexts();
  if (!texts) return say("No clipboard history.", "אין היסטוריית העתקות.");
  std::string search = arguments.trimmed();
  std::vector<std::string> lines;
  for (const std::string& copied : *texts) {
    if (lines.size() == copiesListed) break;
    if (copied.empty() || !holds(copied, search)) continue;
    lines.push_back("- " + base::text::grapheme_prefix(base::text::replace_all(copied, "\n", " "), copyShownLength));
  }
  if (lines.empty()) return say("Nothing like that was copied.", "לא הועתק משהו כזה.");
  return base::text::join(lines, "\n");
}

}  // namespace vimbry::places
