#include "agent/chat_turn.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "agent/chat_control.h"
#include "agent/chat_prompts.h"
#include "agent/dispatch.h"
#include "agent/gateway.h"
#include "agent/local_handlers.h"
#include "agent/mcp.h"
#include "agent/mcp_choice.h"
#include "agent/saved_chats.h"
#include "agent/streamed.h"
#include "agent/time_text.h"
#include "agent/tool_offer.h"
#include "agent/transport.h"
#include "base/clock.h"
#include "base/http.h"
#include "base/log.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/chat_ui.h"
#include "core/debug_log.h"
#include "core/settings.h"
#include "core/text_helpers.h"
#include "memory/learned_facts.h"
#include "memory/memory.h"

namespace agent {
namespace {

namespace text = base::text;
using base::Json;
using core::ChatState;
using core::TextControl;

constexpr std::string_view MY_MESSAGE = "My message: ";

std::string setting(const Json& config, const char* key) {
  const auto found = config.find(key);
  return found != config.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string vendor_name(const std::string& vendor) {
  const auto name = core::find_entry(core::VENDOR_NAMES, vendor);
  return name ? std::string(*name) : vendor;
}

// The whole message asks only for the time or the date.
const base::Regex& CLOCK_ONLY() {
  static const base::Regex pattern(
      R"re((?i)^\s*(?:(?:what['’]?s|what is)\s+the\s+(?:time|date)(?:\s+(?:now|today))?|what\s+time\s+is\s+it(?:\s+now)?|what\s+day\s+is\s+(?:it|today)|(?:what['’]?s|what is)\s+today['’]?s\s+date|current\s+time|מה\s+השעה(?:\s+עכשיו)?|מה\s+התאריך(?:\s+היום)?|איזה\s+יום\s+(?:היום|זה|יש\s+היום))\s*[?.!]*\s*$)re");
  return pattern;
}

template <class E>
bool raised_as(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const E&) {
    return true;
  } catch (...) {
    return false;
  }
}

// The on-device model ran out of room. Without a cloud route the helper passes the framework's
// own overflow on, which names no length in words.
bool too_long(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    const std::string said = e.what();
    return said.find("too long") != std::string::npos || said.find("ארוך מדי") != std::string::npos ||
           said.find("exceededContextWindowSize") != std::string::npos;
  } catch (...) {
    return false;
  }
}

// The earlier turns without their notes: message and answer only.
std::vector<Turn> without_notes(const std::vector<Turn>& turns) {
  std::vector<Turn> cut;
  for (const Turn& turn : turns) cut.push_back(Turn(turn.begin(), turn.begin() + std::min<long>(2, static_cast<long>(turn.size()))));
  return cut;
}

bool any_notes(const std::vector<Turn>& turns) {
  return std::any_of(turns.begin(), turns.end(), [](const Turn& turn) { return turn.size() > 2; });
}

std::string without_first(std::string told, const std::string& block) {
  if (block.empty()) return told;
  const auto at = told.find(block);
  if (at != std::string::npos) told.erase(at, block.size());
  return told;
}

// What the turn gathers before it asks the model.
struct Composed {
  std::string told;       // the message sent
  std::string recalled;   // the block of found lines in it, empty when none
  std::vector<std::string> found;  // the found lines
  std::vector<Turn> turns;         // earlier turns sent
  std::string instructions;
};

std::string cloud_instructions(const std::vector<core::AttachedFile>& files, const std::string& vendor,
                               const std::string& summary) {
  std::string said(CHAT_PROMPT);
  const std::vector<std::string> facts = memory::facts();
  if (!facts.empty()) {
    said += FACTS_SAID;
    for (const std::string& fact : facts) said += "- " + fact + "\n";
  }
  if (!files.empty()) said += "\n\n" + _attached(files, vendor);
  if (!summary.empty()) said += fmt::format(fmt::runtime(SUMMARY_SAID), summary);
  return said;
}

std::string apple_instructions(const Json& config, const std::set<std::string>& off) {
  std::string servers;
  for (const mcp::Server& server : chat_servers(config, off)) servers += "; their " + server.name;
  return std::string(APPLE_CHAT_PROMPT) + fmt::format(fmt::runtime(APPLE_CAN), servers) +
         memory::about_user(memory::facts());
}

// The message each steered text was typed under, and the files that came with it.
std::string saved_message(const std::string& typed, const std::vector<std::string>& taken,
                          const std::vector<core::AttachedFile>& files) {
  std::string message = typed;
  for (const std::string& steered : taken) message += "\n\n" + steered;
  for (const auto& file : files) message += "\n📎 " + file.first;
  return message;
}

class Steering {
 public:
  explicit Steering(std::shared_ptr<core::Steer> steer) : steer_(std::move(steer)) {}

  void open() {
    std::lock_guard lock(steer_->steer_lock);
    steer_->steer.emplace();
  }
  // The messages typed since the last call, now part of the reply. A reply that Esc abandoned
  // takes nothing once its turn is over: what is typed then belongs to the next turn.
  std::vector<std::string> take() {
    std::vector<std::string> taken;
    {
      std::lock_guard lock(steer_->steer_lock);
      if (steer_->steer && !closed_) taken.swap(*steer_->steer);
    }
    if (taken.empty()) return taken;
    taken_.with([&](std::vector<std::string>& all) { all.insert(all.end(), taken.begin(), taken.end()); });
    Json said = Json::array();
    for (const std::string& words : taken) said.push_back(words);
    core::debug("steered by the user", {said});
    return taken;
  }
  // Closes steering; the messages still waiting are left over for turns of their own.
  std::vector<std::string> close() {
    std::lock_guard lock(steer_->steer_lock);
    if (closed_) return {};
    closed_ = true;
    std::vector<std::string> left = steer_->steer.value_or(std::vector<std::string>());
    steer_->steer.reset();
    return left;
  }
  std::vector<std::string> taken() const { return taken_.get(); }

 private:
  std::shared_ptr<core::Steer> steer_;
  bool closed_ = false;  // guarded by the steer lock
  base::Guarded<std::vector<std::string>> taken_;
};

}  // namespace

ModelFailure model_failure(const std::exception_ptr& failure, const std::string& vendor, bool hebrew) {
  try {
    std::rethrow_exception(failure);
  } catch (const Filtered&) {
    return {"filtered",
            hebrew ? "מסנן התוכן של Azure חסם את זה: הוא חשב שמשהו בצ'אט הוא ניסיון תקיפה. צ'אט חדש אולי יעבור."
                   : "Azure's content filter blocked this, taking something in the chat for an attack on me. "
                     "A new chat may get past it."};
  } catch (const core::Cancelled&) {
    return {"cancelled", std::nullopt};
  } catch (const HttpStatusError& e) {
    base::log::failed("Chat failed", e);
    if (e.status != 401 && e.status != 403) return {e.what(), std::nullopt};
    const std::string name = vendor_name(vendor);
    return {e.what(), hebrew ? fmt::format("{} דחה את מפתח ה-API ({}): בדוק אותו בהגדרות.", name, e.status)
                             : fmt::format("{} turned down the API key ({}): check it in Settings.", name, e.status)};
  } catch (const base::HttpError& e) {
    base::log::failed("Chat failed", e);
    if (vendor == "apple") return {e.what(), std::nullopt};
    const std::string name = vendor_name(vendor);
    return {e.what(), hebrew ? fmt::format("לא הצלחתי להגיע ל-{} ({}). בדוק את החיבור לאינטרנט ונסה שוב.", name, e.what())
                             : fmt::format("Couldn't reach {} ({}). Check the internet connection, then Retry.", name,
                                           e.what())};
  } catch (const std::exception& e) {
    base::log::failed("Chat failed", e);
    return {e.what(), std::nullopt};
  }
}

void chat_reply(TextControl& c, const core::ChatMessage& sent) { chat_turn(c, sent, core::backend_chat_ui()); }

void chat_turn(TextControl& c, const core::ChatMessage& sent, const std::shared_ptr<core::ChatUi>& ui) {
  std::vector<double> laps;
  core::lap(laps, "chat start");
  const std::shared_ptr<TextControl> control = c.shared_from_this();

  // A. Start
  std::string message = sent.message;
  if (text::strip(message).empty()) message = sent.file.empty() ? "What is in this picture?" : "What is in this file?";
  const Json config = core::load_config();
  std::string api_key;
  try {
    api_key = core::backend().load_api_key();
  } catch (const std::exception& e) {
    base::log::failed("Reading the API key failed", e);
  }
  std::shared_ptr<const core::ChatTurns> chat;
  std::string chat_id;
  std::set<std::string> off;
  c.chat.with([&](ChatState& s) {
    s.files.insert(s.files.end(), sent.file.begin(), sent.file.end());
    chat = s.chat;
    chat_id = s.chat_id;
    off = s.chat_off;
  });
  const auto records = std::make_shared<TurnRecords>();
  const bool hebrew = core::detail::_language(message) == "Hebrew";
  const std::string language = hebrew ? "Hebrew" : "English";
  const std::string typed = message;
  const std::string vendor = setting(config, "vendor");
  const bool apple = vendor == "apple";
  const core::ChatTurns earlier = c.chat.with([&](const ChatState&) { return *chat; });
  const std::string trip = message;

  std::optional<std::string> answer;
  std::vector<std::string> found;
  std::vector<std::string> left_over;
  const auto steering = std::make_shared<Steering>(c.steering);

  const bool picture_or_file = !sent.png.empty() || !sent.file.empty();
  bool ask_model = false;
  if (!picture_or_file && CLOCK_ONLY().fullmatch(message)) {
    answer = detail::_now(language);
  } else {
    ask_model = apple || (!setting(config, "url").empty() && !api_key.empty());
  }

  if (ask_model) {
    // C. The message, the earlier turns and the instructions
    const std::vector<core::AttachedFile> files = c.chat.with([](const ChatState& s) { return s.files; });
    std::string recalled;
    std::string told = apple ? _attached(files, vendor) + recalled : recalled;
    if (!told.empty() && !told.ends_with(MY_MESSAGE)) told += MY_MESSAGE;
    told += trip + "\n\n(Now: " + detail::_now(language) + "." + _on_screen(sent.screen, !sent.png.empty()) +
            " Answer in " + language + ".)";

    std::vector<Turn> turns;
    std::string instructions;
    if (apple) {
      turns.assign(earlier.begin(), earlier.end());
      instructions = apple_instructions(config, off);
    } else {
      Fitted fit = fitted(c, config, api_key, CHAT_ROOM);
      turns.assign(fit.turns.begin(), fit.turns.end());
      instructions = cloud_instructions(files, vendor, fit.summary);
    }

    const std::string thinking = "*" + std::string(hebrew ? "חושב…" : "Thinking…") + "*";
    const std::shared_ptr<core::EventFlag> cancel = c.cancel;
    const OnText show = core::detail::_streamer(
        [ui](const std::string& so_far) { ui->chat_partial(so_far); },
        [records, control, chat, cancel] {
          return !records->closed() && !cancel->is_set() &&
                 control->chat.with([&](const ChatState& s) { return s.chat == chat; });
        });
    const OnText on_text = [records, show, thinking](const std::string& so_far) {
      records->show(so_far);
      show(_JSON_START().match(so_far) ? thinking : so_far);
    };

    auto turn = std::make_shared<TurnContext>();
    turn->config = config;
    turn->api_key = api_key;
    turn->vendor = vendor;
    turn->hebrew = hebrew;
    turn->message = told;
    turn->chat_id = chat_id;
    if (ui->can_confirm()) {
      const auto lock = std::make_shared<std::mutex>();
      turn->confirm = [ui, lock, lang = turn->lang()](const core::ConfirmRequest& request) {
        core::ConfirmRequest asked = request;
        asked.lang = lang;
        return detail::_one_at_a_time(*lock, [&](const core::ConfirmRequest& r) { return ui->chat_confirm(r); },
                                      asked);
      };
    }
    turn->state->with([&](TurnFacts& facts) {
      facts.found = found;
      facts.fetched = !found.empty() || !files.empty() || sent.screen.has_value() || !sent.png.empty() ||
                      (!apple && any_notes(std::vector<Turn>(earlier.begin(), earlier.end())));
    });

    // D. The tools offered
    turn->attended = turn->confirm && !ui->unattended();
    turn->uses_apps = turn->attended || ui->apps();
    OfferAsked asked;
    asked.config = config;
    asked.message = message;
    asked.previous = earlier.empty() || earlier.back().empty() ? "" : earlier.back().front();
    asked.attended = turn->attended;
    asked.uses_apps = turn->uses_apps;
    asked.recording = c.meeting.get() != nullptr;
    asked.off = off;
    asked.workflow_used = c.chat.with([](const ChatState& s) { return s.workflow_chat.has_value(); });
    asked.cancel = cancel;
    asked.remote = [](const mcp::RunEntry& entry) -> Handler {
      return [entry](const Json& arguments, const Status&) { return mcp::call(entry.url, entry.name, arguments); };
    };
    const Offered offered = offer_tools(asked);
    add_local_handlers(*offered.tools, turn);
    instructions += offered.note;
    Json names = Json::array();
    for (const Json& tool : offered.tools->list()->snapshot()) names.push_back(tool.value("name", ""));
    const std::string model = setting(config, "model");
    core::debug("chat " + chat_id, {vendor, model.empty() ? "(default)" : model, names, offered.scheduling});

    const RunTool run_tool = dispatcher({turn, offered.tools, records, control, chat, typed});

    // E. The model
    if (!apple) steering->open();
    // Whatever ends the turn, messages typed later start turns of their own.
    struct Closing {
      std::shared_ptr<Steering> steering;
      ~Closing() { steering->close(); }
    } closing{steering};
    const double started = base::clock().monotonic();
    ReviseOptions options;
    options.prompt = instructions;
    options.timeout = CHAT_TIMEOUT;
    options.on_text = on_text;
    options.png = sent.png;
    options.on_confirm = turn->confirm;
    options.tools = offered.tools->list();
    options.run_tool = run_tool;
    options.effort = "medium";
    if (!apple) options.steered = [steering] { return steering->take(); };
    bool abandoned = false;
    const auto ask = [&](const std::string& words, const std::vector<Turn>& with) -> std::exception_ptr {
      ReviseOptions o = options;
      o.turns = with;
      try {
        std::optional<std::string> reply =
            c.wait_for([words, config, api_key, o] { return revise(words, config, api_key, o); });
        abandoned = !reply;
        answer = std::move(reply);
        return nullptr;
      } catch (...) {
        return std::current_exception();
      }
    };
    std::exception_ptr failure = ask(told, turns);
    if (failure && raised_as<Filtered>(failure) && ((!recalled.empty() && !found.empty()) || any_notes(turns))) {
      core::debug("filtered: asked again without the messages found and the earlier turns' notes");
      failure = ask(without_first(told, recalled) + std::string(FILTERED_NOTE), without_notes(turns));
    } else if (failure && apple && too_long(failure)) {
      core::debug("too long for Apple's model: asked again with the last turn only");
      failure = ask(told, turns.empty() ? turns : std::vector<Turn>{turns.back()});
      if (failure && too_long(failure) && !recalled.empty()) {
        core::debug("still too long: asked again without the messages found, nor the turns");
        failure = ask(without_first(told, recalled), {});
      }
    }
    std::optional<std::string> error;
    if (failure) {
      ModelFailure said = model_failure(failure, vendor, hebrew);
      error = said.error;
      answer = said.answer;
    } else if (abandoned) {
      answer.reset();
    }
    left_over = steering->close();
    core::trace({{"chat", chat_id},
                 {"model", model.empty() ? vendor : model},
                 {"ms", (base::clock().monotonic() - started) * 1000.0},
                 {"tools", records->used().size()},
                 {"chars", answer ? text::length(*answer) : 0},
                 {"error", error ? Json(*error) : Json()}});
    core::lap(laps, "chat model");
    found = turn->state->with([](const TurnFacts& facts) { return facts.found; });
  }
  if (answer && answer->empty()) answer.reset();

  // G. Saving and reporting
  records->close();
  const ChatTurn turn_saved = [&] {
    ChatTurn saved{saved_message(typed, steering->taken(), sent.file), answer.value_or("")};
    const std::string notes = records->notes();
    if (!apple && !notes.empty()) saved.push_back(notes);
    return saved;
  }();
  const bool kept = c.chat.with([&](ChatState& s) {
    if (s.chat != chat) return false;
    if (answer) s.chat->push_back(turn_saved);
    return true;
  });
  if (!kept) return;
  if (answer) {
    save_chat(c, std::nullopt, chat);
    if (earlier.empty()) {
      c.threads->start("kelbrin_chat_name", [control, chat_id, turn_saved, config, api_key] {
        name_chat(*control, chat_id, turn_saved, config, api_key);
      });
    }
  } else if (!records->checkpointed().empty()) {
    save_chat(c, std::nullopt, chat);
  }
  ui->chat_reply(answer, found);
  for (const std::string& words : left_over) {
    c.put([words](TextControl& self) { self.services().chat_reply(self, core::ChatMessage{words, {}, {}, {}}); });
  }
}

}  // namespace agent
