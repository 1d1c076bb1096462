#include "agent/app_tools.h"

#include <string>
#include <utility>
#include <vector>

#include "agent/acting_rules.h"
#include "agent/json_text.h"
#include "agent/tool_arguments.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/focused_field.h"
#include "core/chat_data.h"
#include "core/text_helpers.h"
#include "memory/app_control.h"

namespace agent {
namespace {

using base::Json;
using memory::app_control::Controller;
using memory::app_control::ControlError;
namespace text = base::text;

// The turn's notes of what was observed last and which applications the user allowed.
constexpr const char* SEEN_APP = "seen_app";
constexpr const char* SEEN_TEXT = "seen_text";
constexpr const char* CONTROLLED = "controlled";
constexpr std::size_t PRICE_LINES_SHOWN = 8;

// The chat's binding, when the back end hands one out.
std::shared_ptr<Controller> controller_of(const TurnContext& turn) {
  if (!core::has_backend()) return nullptr;
  return std::dynamic_pointer_cast<Controller>(core::backend().chat_data().app_control(turn.chat_id));
}

std::string noted(const TurnContext& turn, const char* key) {
  return turn.state->with([&](const TurnFacts& facts) {
    const auto it = facts.own.find(key);
    return it != facts.own.end() && it->is_string() ? it->get<std::string>() : std::string();
  });
}

bool controlled(const TurnContext& turn, const std::string& app) {
  return turn.state->with([&](const TurnFacts& facts) {
    const auto it = facts.own.find(CONTROLLED);
    if (it == facts.own.end()) return false;
    for (const Json& name : *it)
      if (name == app) return true;
    return false;
  });
}

void note_controlled(const TurnContext& turn, const std::string& app) {
  turn.state->with([&](TurnFacts& facts) {
    Json& names = facts.own[CONTROLLED];
    if (!names.is_array()) names = Json::array();
    for (const Json& name : names)
      if (name == app) return;
    names.push_back(app);
  });
}

std::string front_app() {
  return core::has_backend() ? core::backend().field().front_app() : std::string();
}

// seeApp, appWindows and selectAppWindow: one observation, kept as the turn's latest.
std::string observe(const TurnContext& turn, const std::string& tool, const Json& arguments, const Status& status) {
  turn.state->with([](TurnFacts& facts) { facts.fetched = true; });
  const std::string app = text_arg(arguments, "app");
  if (std::shared_ptr<Controller> controller = controller_of(turn)) {
    Json result;
    try {
      result = tool == "appWindows"
                   ? controller->inspect(app)
                   : controller->snapshot(app, text_arg(arguments, "window"), text::strip(text_arg(arguments, "find")));
    } catch (const ControlError& e) {
      result = blocked(e.what());
    }
    std::string seen = json_text(result);
    turn.state->with([&](TurnFacts& facts) {
      const auto target = result.find("target");
      if (target != result.end() && target->is_object()) facts.own[SEEN_APP] = target->value("name", "");
      facts.own[SEEN_TEXT] = seen;
    });
    return seen;
  }
  const std::string shown = app.empty() ? front_app() : app;
  if (status) status(turn.say("Looking at " + shown + "…", "מסתכל על " + shown + "…"));
  std::string seen = core::backend().chat_data().see_app(app);
  turn.state->with([&](TurnFacts& facts) {
    facts.own[SEEN_APP] = shown;
    facts.own[SEEN_TEXT] = seen;
  });
  return seen;
}

// The money shown in the latest observation, for the question before a risky action: its
// heading and up to eight lines. The controller's observations are one line of JSON, whose
// controls and title stand in for the lines and the heading of a text observation.
std::pair<std::string, std::vector<std::string>> money_shown(const std::string& seen) {
  std::string heading;
  std::vector<std::string> candidates;
  const std::optional<Json> observed = base::try_parse_json(seen);
  if (observed && observed->is_object() && observed->contains("content")) {
    heading = text::strip(observed->value("title", ""));
    candidates = text::split(observed->value("content", ""), "\n");
  } else {
    candidates = text::split(seen, "\n");
    if (candidates.empty()) return {};
    heading = text::strip(candidates.front());
    candidates.erase(candidates.begin());
  }
  std::vector<std::string> lines;
  for (const std::string& line : candidates) {
    if (lines.size() == PRICE_LINES_SHOWN) break;
    if (PRICE_LINE().contains(line)) lines.push_back(text::strip(line));
  }
  return {heading, lines};
}

// The title of the latest observation when it is the controller's JSON.
std::string seen_title(const std::string& seen) {
  const std::optional<Json> observed = base::try_parse_json(seen);
  if (!observed || !observed->is_object()) return {};
  const auto title = observed->find("title");
  return title != observed->end() && title->is_string() ? title->get<std::string>() : std::string();
}

std::string asked_action(const TurnContext& turn, const std::string& action, const std::string& label,
                         const std::string& typed) {
  if (action == "click") return turn.say("Click “" + label + "”", "ללחוץ על “" + label + "”");
  if (action == "type") return turn.say("Type “" + typed + "”", "להקליד “" + typed + "”");
  if (action == "select") return turn.say("Select “" + label + "”", "לבחור “" + label + "”");
  if (action == "keys") return turn.say("Press " + typed, "ללחוץ " + typed);
  if (action == "menu") return turn.say("Pick " + typed, "לבחור " + typed);
  return action;
}

bool risky_action(const std::string& action, const std::string& label, const std::string& typed) {
  if (risky(label)) return true;
  const std::string lowered = text::lower(typed);
  if (action == "keys")
    return lowered.find("return") != std::string::npos || lowered.find("enter") != std::string::npos;
  return action == "type" && typed.find('\n') != std::string::npos;
}

std::string question_details(const TurnContext& turn, const std::string& what, bool is_risky,
                             const std::shared_ptr<Controller>& controller) {
  std::string details = what;
  const std::string seen = noted(turn, SEEN_TEXT);
  if (is_risky) {
    auto [heading, lines] = money_shown(seen);
    if (!lines.empty()) details += "\n\n" + heading + "\n" + text::join(lines, "\n");
  }
  if (!controller) return details;
  if (const std::optional<memory::app_control::AppRecord> target = controller->target()) {
    details += "\nTarget: " + target->name + " (pid:" + std::to_string(target->pid) + ")\nWindow: " +
               controller->window().value_or("");
    if (const std::string title = seen_title(seen); !title.empty()) details += " — " + title;
  }
  return details;
}

ToolResult use_app(const TurnContext& turn, const Json& arguments, const Status& status) {
  const std::string action = text_arg(arguments, "action");
  const std::string typed = text_arg(arguments, "text");
  const long number = integer_arg(arguments, "number");
  const std::string given = text_arg(arguments, "app");
  std::string app = given.empty() ? noted(turn, SEEN_APP) : given;
  if (app.empty()) app = front_app();
  const Json expect = arguments.is_object() ? arguments.value("expect", Json()) : Json();

  const std::shared_ptr<Controller> controller = controller_of(turn);
  // Keys, menus and shared input would disturb the user: the controller refuses them itself.
  if (controller && action != "type" && action != "click" && action != "select")
    return json_text(controller->act(action, number, typed, given, expect));

  std::string label;
  if (controller) {
    try {
      label = controller->label(number);
    } catch (const ControlError& e) {
      return json_text(blocked(e.what()));
    }
  } else {
    label = action == "click" ? core::backend().chat_data().control_label(static_cast<int>(number)) : typed;
  }

  const bool is_risky = risky_action(action, label, typed);
  if (is_risky || ask_every_action(turn) ||
      (!allowed_always(turn, CONTROL_ALLOWED, app) && !controlled(turn, app))) {
    core::ConfirmRequest request;
    request.title = turn.say("Use " + app + "?", "להשתמש ב" + app + "?");
    request.details = question_details(turn, asked_action(turn, action, label, typed), is_risky, controller);
    request.button = turn.say("Allow", "אפשר");
    request.always = !is_risky;
    request.kind = "app";
    const core::ConfirmAnswer answer = ask(turn, request);
    if (!allowed(answer)) return std::string(DIDNT_ALLOW);
    note_controlled(turn, app);
    if (said_always(answer) && !allowed_always(turn, CONTROL_ALLOWED, app)) keep_always(turn, CONTROL_ALLOWED, app);
  }

  if (status) status(turn.say("Using " + app + "…", "משתמש ב" + app + "…"));
  if (!controller) return core::backend().chat_data().use_app(action, static_cast<int>(number), typed, given);
  if (turn.stopped && turn.stopped()) throw core::Cancelled();
  return json_text(controller->act(action, number, typed, given, expect));
}

}  // namespace

const base::Regex& PRICE_LINE() {
  static const base::Regex pattern(
      R"re((?i)[₪$€£]\s*\d|\d[\d,.]*\s*(?:[₪$€£]|(?:ש"?ח|nis|usd|eur)\b))re"
      R"re(|\b(?:total|subtotal|price|amount|to pay|order summary)\b)re"
      R"re(|סך הכל|לתשלום|מחיר|סה"?כ)re");
  return pattern;
}

void add_app_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn) {
  for (const char* tool : {"seeApp", "appWindows", "selectAppWindow"}) {
    tools.add_handler(tool, [turn, name = std::string(tool)](const Json& arguments, const Status& status) {
      return ToolResult(observe(*turn, name, arguments, status));
    });
  }
  tools.add_handler("useApp", [turn](const Json& arguments, const Status& status) {
    return use_app(*turn, arguments, status);
  });
}

}  // namespace agent
