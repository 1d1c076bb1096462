#include "agent/conversation_handlers.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "agent/cards.h"
#include "agent/documents.h"
#include "agent/python_sandbox.h"
#include "agent/skills.h"
#include "agent/tool_arguments.h"
#include "base/process.h"
#include "base/text.h"

namespace agent {
namespace {

namespace text = base::text;
using base::Json;

ToolResult ask_user(const SharedTurn& turn, const Json& arguments) {
  std::vector<std::string> choices;
  for (const auto& part : text::split(text_arg(arguments, "choices"), "|")) {
    std::string choice = text::strip(part);
    if (!choice.empty() && choices.size() < MOST_CHOICES) choices.push_back(std::move(choice));
  }
  std::string picked;
  if (!choices.empty() && turn->confirm) {
    core::ConfirmRequest request;
    request.title = text::slice(text_arg(arguments, "question"), 0, 200);
    request.choices = choices;
    const core::ConfirmAnswer answer = turn->confirm(request);
    if (const auto* chosen = std::get_if<std::string>(&answer)) picked = *chosen;
  }
  turn->state->with([&](TurnFacts& facts) { facts.picked.push_back(picked); });
  return picked.empty() ? "The user picked none." : "The user picked: " + picked;
}

ToolResult show_cards_tool(const SharedTurn& turn, const Json& arguments) {
  const std::vector<Card> cards = show_cards(arguments.is_object() ? arguments.value("items", Json()) : Json());
  if (cards.empty()) return "No cards: each needs a title";
  turn->state->with([&](TurnFacts& facts) { facts.cards.insert(facts.cards.end(), cards.begin(), cards.end()); });
  return "Shown to the user as " + std::to_string(cards.size()) +
         " cards under your reply. Don't list them again: reply in a sentence or two";
}

ToolResult run_python_tool(const SharedTurn& turn, const Json& arguments, const Status& status) {
  const std::string code = text_arg(arguments, "code");
  const bool fetched = turn->state->with([](const TurnFacts& facts) { return facts.fetched; });
  if (fetched && turn->confirm) {
    core::ConfirmRequest request;
    request.title = turn->say("Run this Python?", "להריץ את קוד הפייתון הזה?");
    request.details = text::slice(code, 0, 1500);
    request.button = "Run";
    const core::ConfirmAnswer answer = turn->confirm(request);
    const bool* yes = std::get_if<bool>(&answer);
    if (yes == nullptr || !*yes) return "The user didn't allow it.";
  }
  show(status, turn->say("Running Python…", "מריץ פייתון…"));
  return run_python(code, turn->chat_id.empty() ? std::nullopt : std::optional<std::string>(turn->chat_id));
}

ToolResult make_document_tool(const SharedTurn& turn, const Json& arguments, const Status& status) {
  show(status, turn->say("Making the document…", "מכין את המסמך…"));
  try {
    return make_document(text_arg(arguments, "kind"), text_arg(arguments, "title"), text_arg(arguments, "content"));
  } catch (const std::invalid_argument& e) {
    return std::string("Not made: ") + e.what();
  } catch (const std::system_error& e) {
    return std::string("Not made: ") + e.what();
  } catch (const base::ProcessError& e) {
    return std::string("Not made: ") + e.what();
  }
}

}  // namespace

void add_conversation_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn) {
  tools.add_handler("askUser", [turn](const Json& arguments, const Status&) { return ask_user(turn, arguments); });
  tools.add_handler("showCards",
                    [turn](const Json& arguments, const Status&) { return show_cards_tool(turn, arguments); });
  tools.add_handler("updatePlan", [turn](const Json& arguments, const Status& status) {
    show(status, turn->say("Planning…", "מתכנן…"));
    return ToolResult("Plan saved:\n" + text::strip(text_arg(arguments, "plan")));
  });
  tools.add_handler("runPython", [turn](const Json& arguments, const Status& status) {
    return run_python_tool(turn, arguments, status);
  });
  tools.add_handler("makeDocument", [turn](const Json& arguments, const Status& status) {
    return make_document_tool(turn, arguments, status);
  });
  tools.add_handler("useSkill", [turn](const Json& arguments, const Status& status) {
    const std::string name = text_arg(arguments, "name");
    show(status, turn->say("Reading the " + name + " skill…", "קורא את הכישור " + name + "…"));
    return ToolResult(skills::use(name));
  });
  tools.add_handler("readSkillFile", [](const Json& arguments, const Status&) {
    return ToolResult(skills::read(text_arg(arguments, "name"), text_arg(arguments, "path")));
  });
}

}  // namespace agent
