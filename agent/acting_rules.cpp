#include "agent/acting_rules.h"

#include "base/json.h"
#include "base/log.h"
#include "base/text.h"
#include "core/settings.h"
#include "memory/actions.h"

namespace agent {
namespace {

using base::Json;

// Where this turn's tools keep the "always" lists they changed, by settings key.
constexpr const char* TURN_ALWAYS = "always";

Json listed(const Json& object, std::string_view key) {
  const auto it = object.find(std::string(key));
  return it != object.end() && it->is_array() ? *it : Json::array();
}

// The list under `key` as this turn sees it: its own additions, else the loaded settings'.
Json turn_list(const TurnContext& turn, const TurnFacts& facts, std::string_view key) {
  const Json kept = listed(facts.own.value(TURN_ALWAYS, Json::object()), key);
  return kept.empty() ? listed(turn.config, key) : kept;
}

}  // namespace

const base::Regex& RISKY() {
  static const base::Regex pattern(
      R"((?i)\b(?:send|post|publish|submit|pay|buy|purchase|order|checkout|delete|remove|trash|erase|)"
      R"(transfer|confirm|sign|accept|share|reply|forward|unsubscribe|shut ?down|restart|log ?out))"
      "|שלח|פרסם|שלם|קנה|הזמן|מחק|הסר|אשר|שתף|השב|העבר");
  return pattern;
}

bool risky(std::string_view label) { return RISKY().contains(label); }

bool said_yes(const core::ConfirmAnswer& answer) {
  const bool* yes = std::get_if<bool>(&answer);
  return yes != nullptr && *yes;
}

bool said_always(const core::ConfirmAnswer& answer) {
  const std::string* text = std::get_if<std::string>(&answer);
  return text != nullptr && *text == "always";
}

bool allowed(const core::ConfirmAnswer& answer) { return said_yes(answer) || said_always(answer); }

core::ConfirmAnswer ask(const TurnContext& turn, core::ConfirmRequest request) {
  if (!turn.confirm) return false;
  request.details = base::text::slice(request.details, 0, static_cast<long>(DETAILS_ROOM));
  return turn.confirm(request);
}

void log_action(std::string_view tool, const Json& arguments, const std::string& result,
                const std::optional<Json>& undo) {
  try {
    memory::actions::log(tool, arguments, result, undo);
  } catch (const std::exception& e) {
    base::log::failed("Keeping the action failed", e);
  }
}

memory::Receipt blocked(std::string_view reason) {
  return Json{{"status", memory::receipt_status::BLOCKED}, {"reason", std::string(reason)}};
}

bool ask_every_action(const TurnContext& turn) { return core::setting_on(turn.config, "ask_every_action"); }

bool allowed_always(const TurnContext& turn, std::string_view key, std::string_view entry) {
  const Json list = turn.state->with([&](const TurnFacts& facts) { return turn_list(turn, facts, key); });
  for (const Json& item : list) {
    if (item.is_string() && item.get_ref<const std::string&>() == entry) return true;
  }
  return false;
}

void keep_always(const TurnContext& turn, std::string_view key, const std::string& entry) {
  // Under the turn's lock, so two tools of one round answered "always" side by side both land.
  turn.state->with([&](TurnFacts& facts) {
    Json list = turn_list(turn, facts, key);
    list.push_back(entry);
    core::save_config(Json{{std::string(key), list}});
    if (!facts.own.contains(TURN_ALWAYS)) facts.own[TURN_ALWAYS] = Json::object();
    facts.own[TURN_ALWAYS][std::string(key)] = std::move(list);
  });
}

}  // namespace agent
