#include "agent/page_tool.h"

#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "agent/acting_rules.h"
#include "agent/json_text.h"
#include "agent/tool_arguments.h"
#include "base/guarded.h"
#include "base/text.h"
#include "base/url.h"
#include "core/backend.h"
#include "core/chat_data.h"
#include "core/settings.h"
#include "core/text_helpers.h"
#include "memory/browser.h"

namespace agent {
namespace {

using base::Json;
namespace text = base::text;

constexpr std::string_view ATTENDED_ONLY = "Failed: the browser is used in an attended chat only.";
constexpr std::string_view NO_WINDOW = "Failed: neither Chrome nor Safari has a window open.";
constexpr std::string_view SAFARI = "Safari";

// What one chat knows of its tab. Tool calls of one model round run side by side and share it.
struct PageRecord {
  std::mutex lock;
  std::optional<core::TabRef> tab;
  std::map<std::string, std::string> controls;  // ref → the control's name, from the last read
  std::string url;                              // as the last read reported it
};

// Kept for the life of the process: a chat opened again goes on with its tab.
std::shared_ptr<PageRecord> page_record(const std::string& chat_id) {
  static auto* records = new base::Guarded<std::map<std::string, std::shared_ptr<PageRecord>>>();
  return records->with([&](auto& kept) {
    std::shared_ptr<PageRecord>& record = kept[chat_id];
    if (!record) record = std::make_shared<PageRecord>();
    return record;
  });
}

bool asks(std::string_view action, std::string_view label, std::string_view typed, bool every_action,
          bool site_allowed) {
  if (action == "type") return false;
  return risky(std::string(label) + " " + std::string(typed)) || every_action || !site_allowed;
}

std::string site_of(const std::string& url) {
  const std::optional<base::url::Parts> parts = base::url::parse(url);
  return parts ? text::lower(parts->host) : std::string();
}

std::string reference_text(const Json& ref) { return ref.is_string() ? ref.get<std::string>() : ref.dump(); }

// `expect` as the model gave it: JSON text to read, or a value to take as it is.
Json expectation(const Json& arguments) {
  const Json given = arguments.is_object() ? arguments.value("expect", Json()) : Json();
  if (given.is_string()) {
    const std::string& written = given.get_ref<const std::string&>();
    if (text::strip(written).empty()) return Json();
    std::optional<Json> parsed = base::try_parse_json(written);
    if (!parsed) throw std::invalid_argument("expect is not valid JSON.");
    return *parsed;
  }
  return given.empty() ? Json() : given;
}

class PageTool {
 public:
  PageTool(const TurnContext& turn, PageRecord& record) : turn_(turn), record_(record) {}

  std::string open(const Json& arguments) {
    const std::string url = memory::public_url(text_arg(arguments, "url"));
    record_.tab.reset();
    record_.controls.clear();
    record_.url.clear();
    const bool show = text::lower(text_arg(arguments, "show")) != "false";
    const std::optional<core::TabRef> tab = core::backend().chat_data().page_open(url, show);
    if (!tab) throw std::runtime_error("No browser can open pages here.");
    record_.tab = *tab;
    log_action("pageOpen", arguments, url);
    return base::dump(Json{{"status", "performed_unverified"}, {"browser", tab->browser}, {"read_again", "pageRead"}});
  }

  // pageRead or pageAct on the chat's tab, else the front one.
  std::string on_tab(const std::string& tool, const Json& arguments) {
    std::optional<core::TabRef> tab = record_.tab;
    if (!tab) tab = core::backend().chat_data().page_tab();
    if (!tab) return std::string(NO_WINDOW);
    try {
      return tool == "pageRead" ? read(*tab, arguments) : act(*tab, arguments);
    } catch (const core::Cancelled&) {
      throw;
    } catch (const std::runtime_error& e) {
      if (std::string_view(e.what()).find("JavaScript") == std::string_view::npos) throw;
      return scripts_off(tool, *tab, arguments);
    }
  }

 private:
  std::string read(const core::TabRef& tab, const Json& arguments) {
    const Json page = core::backend().chat_data().page_read(tab, static_cast<int>(integer_arg(arguments, "offset")),
                                                text::strip(text_arg(arguments, "find")));
    const auto controls = page.find("controls");
    if (controls != page.end() && controls->is_array() && !controls->empty()) {
      record_.controls.clear();
      for (const Json& control : *controls) {
        if (!control.is_object()) continue;
        record_.controls[reference_text(control.value("ref", Json()))] = control.value("name", "");
      }
    }
    const auto url = page.find("url");
    record_.url = url != page.end() && url->is_string() ? url->get<std::string>() : std::string();
    return json_text(page);
  }

  std::string act(const core::TabRef& tab, const Json& arguments) {
    const std::string action = text_arg(arguments, "action");
    const std::string ref = text_arg(arguments, "ref");
    const std::string typed = text_arg(arguments, "text");
    const Json expect = expectation(arguments);
    const auto named = record_.controls.find(ref);
    const std::string label = named != record_.controls.end() ? named->second : std::string();
    const std::string site = site_of(record_.url);
    const std::string allowed_as = "web:" + site;
    if (asks(action, label, typed, ask_every_action(turn_), allowed_always(turn_, CONTROL_ALLOWED, allowed_as))) {
      std::string capitalised = action;
      if (!capitalised.empty()) capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));
      core::ConfirmRequest request;
      request.title = turn_.say(capitalised + " on " + site + "?", "לבצע " + action + " ב-" + site + "?");
      request.details = "“" + label + "”" + (typed.empty() ? "" : ": " + typed);
      request.button = turn_.say("Allow", "אפשר");
      request.always = !site.empty() && !risky(label) && (action == "type" || !risky(typed));
      request.kind = "web";
      const core::ConfirmAnswer answer = ask(turn_, request);
      if (!allowed(answer)) return json_text(blocked("The user did not allow it."));
      if (said_always(answer) && !allowed_always(turn_, CONTROL_ALLOWED, allowed_as))
        keep_always(turn_, CONTROL_ALLOWED, allowed_as);
    }
    const Json receipt = core::backend().chat_data().page_act(tab, action, ref, typed, expect);
    const std::string status = receipt.is_object() ? receipt.value("status", "") : std::string();
    if (status == memory::receipt_status::VERIFIED || status == memory::receipt_status::PERFORMED_UNVERIFIED)
      log_action("pageAct", arguments, base::dump(receipt));
    return json_text(receipt);
  }

  // The browser will not run page scripts: Safari's setting is the user's to change; Chrome's
  // the back end can turn on, once the user agrees, and the step is tried once more.
  std::string scripts_off(const std::string& tool, const core::TabRef& tab, const Json& arguments) {
    if (tab.browser == SAFARI) return std::string(core::SAFARI_JS_OFF);
    core::ConfirmRequest request;
    request.title = turn_.say("Let Orvessa read pages in Chrome?", "לאפשר ל-Orvessa לקרוא דפים בכרום?");
    request.details = turn_.say("Turns on Chrome's View > Developer > Allow JavaScript from Apple Events.",
                                "מפעיל בכרום את View > Developer > Allow JavaScript from Apple Events.");
    request.button = turn_.say("Turn on", "הפעל");
    if (!allowed(ask(turn_, request)) || !core::backend().chat_data().allow_chrome_js())
      return std::string(core::CHROME_JS_OFF);
    try {
      return tool == "pageRead" ? read(tab, arguments) : act(tab, arguments);
    } catch (const core::Cancelled&) {
      throw;
    } catch (const std::runtime_error& e) {
      if (std::string_view(e.what()).find("JavaScript") == std::string_view::npos) throw;
      return std::string(core::CHROME_JS_OFF);
    }
  }

  const TurnContext& turn_;
  PageRecord& record_;
};

ToolResult page_tool(const TurnContext& turn, const std::string& tool, const Json& arguments, const Status& status) {
  if (!turn.confirm || !turn.attended) return std::string(ATTENDED_ONLY);
  turn.state->with([](TurnFacts& facts) { facts.fetched = true; });
  if (status) status(turn.say("Using the browser…", "משתמש בדפדפן…"));
  const std::shared_ptr<PageRecord> record = page_record(turn.chat_id);
  std::lock_guard guard(record->lock);
  PageTool page(turn, *record);
  try {
    return tool == "pageOpen" ? page.open(arguments) : page.on_tab(tool, arguments);
  } catch (const core::Cancelled&) {
    throw;
  } catch (const std::runtime_error& e) {  // the browser's scripts, the system, a time-out, the address check
    return "Failed: " + std::string(e.what());
  } catch (const std::invalid_argument& e) {
    return "Failed: " + std::string(e.what());
  }
}

}  // namespace

bool page_asks(std::string_view action, std::string_view label, std::string_view typed, std::string_view site,
               const Json& config) {
  const std::string allowed_as = "web:" + std::string(site);
  bool site_allowed = false;
  const auto kept = config.find(std::string(CONTROL_ALLOWED));
  if (kept != config.end() && kept->is_array()) {
    for (const Json& entry : *kept) site_allowed = site_allowed || entry == allowed_as;
  }
  return asks(action, label, typed, core::setting_on(config, "ask_every_action"), site_allowed);
}

void add_page_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn) {
  for (const char* tool : {"pageOpen", "pageRead", "pageAct"}) {
    tools.add_handler(tool, [turn, name = std::string(tool)](const Json& arguments, const Status& status) {
      return page_tool(*turn, name, arguments, status);
    });
  }
}

}  // namespace agent
