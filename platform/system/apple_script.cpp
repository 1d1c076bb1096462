#include "platform/system/apple_script.h"

#include "platform/system/sim_dir.h"

namespace platform {

namespace {

// The scripted rule that fits the source, or null.
base::Json rule_for(const std::string& source) {
  base::Json file = read_sim_object(sim_dir() / "applescript.json");
  if (!file.contains("compile") || !file["compile"].is_array()) return nullptr;
  const base::Json& rules = file["compile"];
  for (const base::Json& rule : rules) {
    if (!rule.is_object()) continue;
    auto contains = rule.find("contains");
    if (contains == rule.end() || (contains->is_string() && source.find(contains->get<std::string>()) != std::string::npos)) {
      return rule;
    }
  }
  return nullptr;
}

}  // namespace

std::optional<AppleScript> AppleScript::with_source(std::string source) {
  base::Json rule = rule_for(source);
  if (rule.is_object() && rule.contains("noScript") && rule["noScript"] == true) return std::nullopt;
  return AppleScript(std::move(source));
}

std::optional<base::Json> AppleScript::compile() const {
  base::Json rule = rule_for(source_);
  if (rule.is_object()) {
    if (!rule.contains("error")) return std::nullopt;
    return rule["error"];
  }
  if (source_.find('`') != std::string::npos) {
    return base::Json{{"NSAppleScriptErrorMessage", "Expected expression but found unknown token."},
                      {"NSAppleScriptErrorNumber", -2741}};
  }
  return std::nullopt;
}

}  // namespace platform
