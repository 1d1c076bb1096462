#include "agent/unattended.h"

#include <map>
#include <vector>

#include "agent/cards.h"
#include "agent/turn_answer.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/notices.h"

namespace agent {
namespace tasks = memory::tasks;
namespace text = base::text;

namespace {

// Each marker's text up to the next marker, trimmed; a marker given twice keeps its last text.
// The text before the first marker comes under "".
std::map<std::string, std::string> marked(const base::Regex& marker, const std::string& answer) {
  std::map<std::string, std::string> parts;
  std::string name;
  std::size_t from = 0;
  for (const base::Match& m : marker.find_all(answer)) {
    parts[name] = text::strip(std::string_view(answer).substr(from, m.start() - from));
    name = m.group(1);
    from = m.end();
  }
  parts[name] = text::strip(std::string_view(answer).substr(from));
  return parts;
}

std::optional<std::string> part(const std::map<std::string, std::string>& parts, const std::string& name) {
  const auto found = parts.find(name);
  return found == parts.end() ? std::nullopt : std::optional<std::string>(found->second);
}

}  // namespace

GoalAnswer goal_answer(const std::string& answer) {
  static const base::Regex marker{_GOAL_LINE};
  const auto parts = marked(marker, answer);
  return {part(parts, "").value_or(""), part(parts, "NOTES"), part(parts, "ASK"), parts.contains("DONE")};
}

std::string notified_text(const std::string& answer) {
  return text::strip(_IMAGES().sub(cards_text(answer), ""));
}

core::ConfirmAnswer _Unattended::chat_confirm(const core::ConfirmRequest& asked) {
  return apps_ && asked.kind == "app" && asked.always;
}

void _Unattended::chat_reply(const std::optional<std::string>& answer, const core::Texts&) {
  if (answer) tell(*answer);
}

void _Unattended::tell(const std::string& answer) const {
  if (answer.empty()) return;
  core::Backend& backend = core::backend();
  if (!backend.offers(core::Op::notify)) return;
  backend.notices().notify(title_, notified_text(answer), chat_ ? base::Json(*chat_) : base::Json());
}

void _WatchRun::chat_reply(const std::optional<std::string>& answer, const core::Texts&) {
  if (!answer) return;
  static const base::Regex marker{_WATCH_LINE};
  const auto parts = marked(marker, *answer);
  const std::string now = part(parts, "NOW").value_or("");
  if (!now.empty()) tasks::set_notes(task_.id, now);
  if (!text::lower(part(parts, "TRUE").value_or("")).starts_with("yes")) return;
  save_();
  const std::string told = part(parts, "TELL").value_or("");
  tell(!told.empty() ? told : !now.empty() ? now : *answer);
}

void _GoalRun::chat_reply(const std::optional<std::string>& answer, const core::Texts&) {
  if (!answer) return;
  const GoalAnswer said = goal_answer(*answer);
  if (said.notes || said.ask) {
    tasks::set_notes(task_.id, said.notes.value_or(task_.notes.value_or("")), said.ask.value_or(""));
  }
  if (said.done) tasks::remove(task_.id);
  std::vector<std::string> shown;
  if (!said.update.empty()) shown.push_back(said.update);
  if (said.ask && !said.ask->empty()) shown.push_back("❓ " + *said.ask);
  if (said.done) shown.push_back("✅ Done.");
  const std::string notes = said.notes.value_or("");
  tell(!shown.empty() ? text::join(shown, "\n\n") : !notes.empty() ? notes : *answer);
}

}  // namespace agent
