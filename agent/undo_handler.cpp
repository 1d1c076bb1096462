#include "agent/undo_handler.h"

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "agent/acting_rules.h"
#include "agent/helper_tool.h"
#include "agent/json_text.h"
#include "agent/tool_arguments.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/text_helpers.h"
#include "core/undo_refs.h"
#include "core/windows.h"
#include "memory/actions.h"
#include "memory/file_ops.h"
#include "memory/receipt.h"
#include "memory/tasks.h"

namespace agent {
namespace {

namespace text = base::text;
namespace file_ops = memory::file_ops;
using base::Json;

constexpr std::size_t RESULT_SHOWN = 300;
constexpr std::string_view RESULT_CHANGED =
    "The result changed after it was created. Undo stopped to preserve those changes.";

std::string id_text(const Json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

// An exported or saved file goes to the Trash through a journaled batch of its own, and only
// while it is as it was made: the user's later edits are never thrown away.
memory::Receipt trash_result(const Json& reference) {
  file_ops::Files& files = file_ops::FILES();
  const std::filesystem::path made = file_ops::path(id_text(reference.value("id", Json())), files.roots());
  if (!file_ops::same(file_ops::fingerprint(made), reference.value("fingerprint", Json()))) {
    return blocked(RESULT_CHANGED);
  }
  return files.execute(files.plan(Json::array({Json{{"op", "trash"}, {"src", made.string()}}})));
}

// The file kinds: every failure is a "blocked" receipt, and only a verified one marks the entry.
std::string undo_files(long long number, std::string_view kind, const Json& reference) {
  memory::Receipt receipt;
  try {
    receipt = kind == core::undo_kind::FILE_BATCH ? file_ops::FILES().undo(id_text(reference.value("id", Json())))
                                                  : trash_result(reference);
  } catch (const core::Cancelled&) {
    throw;
  } catch (const std::runtime_error& e) {
    // File refusals, system errors and a damaged journal alike.
    receipt = blocked(e.what());
  } catch (const std::logic_error& e) {
    receipt = blocked(e.what());  // an invalid reference or journal id
  }
  if (receipt.value("status", "") == memory::receipt_status::VERIFIED) memory::actions::mark_undone(number);
  return json_text(receipt);
}

std::string undo_other(const TurnContext& turn, std::string_view kind, const Json& reference, const Status& status) {
  const Json id = reference.value("id", Json());
  if (kind == core::undo_kind::EVENT) return helper_tool(turn, "deleteEvent", Json{{"id", id_text(id)}}, status);
  if (kind == core::undo_kind::TASK) {
    const long long number = id.is_number_integer() ? id.get<long long>() : integer_arg(reference, "id");
    const std::optional<std::string> gone = memory::tasks::remove(number);
    if (core::has_backend()) core::backend().windows().tasks_changed();
    return gone ? "Cancelled: " + *gone : "Not done: no such task, cancelled already?";
  }
  if (kind == core::undo_kind::FILE) {
    const std::optional<std::filesystem::path> to = memory::actions::trash(id_text(id));
    return to ? "Moved to the Trash: " + to->string() : "Not done: the file is gone already.";
  }
  throw std::invalid_argument("An undo reference of an unknown kind: " + std::string(kind));
}

ToolResult undo(const TurnContext& turn, const Json& arguments, const Status& status) {
  const long long number = integer_arg(arguments, "number");
  const std::optional<memory::actions::ActionEntry> entry = memory::actions::find(number);
  if (!entry) return "No action with that number: listMyActions.";
  if (entry->contains("undone")) return "Undone already.";
  const std::string tool = entry->value("tool", "");
  const auto reference = entry->find("undo");
  if (reference == entry->end() || !reference->is_object()) {
    return tool + " cannot be undone: tell the user what to do by hand, if anything.";
  }

  const Json logged = entry->value("result", Json(""));
  const std::string result = logged.is_string() ? logged.get<std::string>() : json_text(logged);
  core::ConfirmRequest request;
  request.title = turn.say("Undo this?", "לבטל את זה?");
  request.details = tool + ": " + text::slice(result, 0, static_cast<long>(RESULT_SHOWN));
  request.button = turn.say("Undo", "בטל");
  if (!said_yes(ask(turn, request))) return std::string(DIDNT_ALLOW);

  const std::string kind = reference->value("kind", "");
  if (kind == core::undo_kind::FILE_BATCH || kind == core::undo_kind::FILE_RESULT) {
    return undo_files(number, kind, *reference);
  }
  std::string done = undo_other(turn, kind, *reference, status);
  if (!done.starts_with("Not done")) memory::actions::mark_undone(number);
  return done;
}

}  // namespace

void add_undo_handler(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn) {
  tools.add_handler("undoAction", [turn](const Json& arguments, const Status& status) {
    const Status shown = status ? status : Status([](const std::string&) {});
    return undo(*turn, arguments, shown);
  });
}

}  // namespace agent
