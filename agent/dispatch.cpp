#include "agent/dispatch.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>

#include "agent/acting_rules.h"
#include "agent/apple_helper.h"
#include "agent/chat_control.h"
#include "agent/disk_access.h"
#include "agent/helper_tool.h"
#include "agent/json_text.h"
#include "agent/saved_chats.h"
#include "agent/short_text.h"
#include "agent/tool_patterns.h"
#include "agent/tool_topics.h"
#include "base/clock.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/debug_log.h"
#include "core/text_helpers.h"
#include "core/undo_refs.h"
#include "memory/actions.h"

namespace agent {
namespace {

namespace text = base::text;
using base::Json;

constexpr std::size_t ARGUMENTS_NOTED = 300;
constexpr std::size_t ERROR_KEPT = 300;
constexpr std::string_view CARDS_HINT = "\n\n(Show these to the user with showCards, not as a list in your reply.)";

bool offered(const ToolList& list, std::string_view name) {
  const std::vector<Json> tools = list.snapshot();
  return std::any_of(tools.begin(), tools.end(),
                     [&](const Json& tool) { return tool.value("name", "") == name; });
}

bool acting(std::string_view name, const Json& arguments) {
  const auto& names = memory::actions::ACTING;
  if (std::find(names.begin(), names.end(), name) == names.end()) return false;
  // Listing reminders changes nothing.
  return !(name == "reminders" && arguments.is_object() && arguments.value("action", Json()) == "list");
}

bool chat_still_open(core::TextControl& control, const std::shared_ptr<const core::ChatTurns>& chat) {
  return control.chat.with([&](const core::ChatState& s) { return s.chat == chat; });
}

// A name without a handler of its own: one tool run in the on-device helper, whose findings
// join the turn's state.
ToolResult helper_run(const Dispatched& d, const std::string& name, const Json& arguments, const Status& status) {
  return ToolResult(helper_tool(*d.turn, name, arguments, status));
}

// The tools that read the user's texts, which the Messages database gives only with Full Disk
// Access.
constexpr std::array<std::string_view, 5> READS_TEXTS = {"searchMyMessages", "findOpenChats", "findPromises",
                                                         "aboutPerson", "getChats"};

ToolResult handled(const Dispatched& d, const std::string& name, const Json& arguments, const Status& status) {
  if (std::find(READS_TEXTS.begin(), READS_TEXTS.end(), name) != READS_TEXTS.end() && TEXTS_ASKED().contains(d.typed)) {
    ask_disk_access(d.turn->confirm, d.turn->say("Reading all your texts", "קריאת כל ההודעות שלך"), d.turn->hebrew);
  }
  if (std::optional<Handler> handler = d.tools->handler(name)) return (*handler)(arguments, status);
  return helper_run(d, name, arguments, status);
}

// What follows every call, whether it gave a result or failed.
void after_call(const Dispatched& d, const std::string& name, const Json& arguments,
                const std::string& result_text, const std::optional<std::string>& error, double ms) {
  core::debug("tool " + name, {arguments, "->", error ? *error : result_text});
  if (name != "web_search") d.records->note(note_line(name, arguments, result_text));
  core::trace({{"chat", d.turn->chat_id},
               {"tool", name},
               {"arguments", arguments},
               {"ms", ms},
               {"chars", text::length(result_text)},
               {"error", error ? Json(*error) : Json()}});
  if (error) return;
  if (acting(name, arguments)) log_action(name, arguments, result_text, core::_undo_of(name, result_text));
  d.records->checkpoint(name, [&] {
    if (!chat_still_open(*d.control, d.chat)) return false;
    core::debug("saving the chat so far");
    const std::string shown = d.records->shown();
    const core::ChatTurn pending{d.typed, (shown.empty() ? "" : shown + "\n\n") + INTERRUPTED(d.turn->hebrew),
                                 d.records->notes()};
    return bool(save_chat(*d.control, pending, d.chat));
  });
}

}  // namespace

void TurnRecords::note(std::string line) {
  used_.with([&](std::vector<std::string>& used) { used.push_back(std::move(line)); });
}

std::string TurnRecords::notes() const {
  std::string joined;
  for (const std::string& line : used()) joined += (joined.empty() ? "" : "\n") + line;
  return cut(joined, NOTES_ROOM);
}

void TurnRecords::checkpoint(const std::string& tool, const std::function<bool()>& save) {
  std::lock_guard lock(saving_);
  if (closed_) return;
  // The name goes in first: a save that lands counts, and a failed one leaves a name that only
  // makes the turn's end save the chat once more.
  checkpointed_.with([&](std::vector<std::string>& names) { names.push_back(tool); });
  if (!save()) checkpointed_.with([](std::vector<std::string>& names) { names.pop_back(); });
}

void TurnRecords::close() {
  std::lock_guard lock(saving_);
  closed_ = true;
}

bool TurnRecords::closed() const {
  std::lock_guard lock(saving_);
  return closed_;
}

const base::Regex& TOOL_FAILED() {
  static const base::Regex pattern(R"re((?i)\s*(failed\b|could not\b|couldn['’]t\b|not made:))re");
  return pattern;
}

std::string note_line(const std::string& name, const Json& arguments, const std::string& result) {
  return name + "(" + cut(json_text(arguments), ARGUMENTS_NOTED) + ") → " + cut(result, NOTE_ROOM);
}

RunTool dispatcher(Dispatched d) {
  return [d = std::move(d)](const std::string& name, const Json& arguments, const Status& status) {
    const double start = base::clock().monotonic();
    const auto elapsed = [&] { return (base::clock().monotonic() - start) * 1000.0; };
    ToolResult result;
    try {
      result = handled(d, name, arguments, status);
    } catch (const core::Cancelled&) {
      after_call(d, name, arguments, "", "cancelled", elapsed());
      throw;
    } catch (const std::exception& e) {
      // A broken handler is one failed tool: the model hears of it and the reply goes on.
      result = ToolResult(std::string("Failed: ") + e.what());
      after_call(d, name, arguments, result.text, e.what(), elapsed());
      return result;
    }
    const bool failed = TOOL_FAILED().match(result.text).has_value();
    const auto& cards = CARD_RESULTS;
    if (!failed && !result.png && std::find(cards.begin(), cards.end(), name) != cards.end() &&
        offered(*d.tools->list(), "showCards")) {
      result.text += CARDS_HINT;
    }
    if (status) status(d.turn->say("Thinking…", "חושב…"));
    after_call(d, name, arguments, result.text,
               failed ? std::optional<std::string>(cut(result.text, ERROR_KEPT)) : std::nullopt, elapsed());
    return result;
  };
}

}  // namespace agent
