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
#include "agent/pcc.h"
#include "agent/remote_tool.h"
#include "agent/saved_chats.h"
#include "agent/session_key.h"
#include "agent/streamed.h"
#include "agent/task_about.h"
#include "agent/time_text.h"
#include "agent/tool_offer.h"
#include "agent/tool_patterns.h"
#include "agent/transport.h"
#include "agent/turn_answer.h"
#include "agent/turn_patterns.h"
#include "agent/turn_recall.h"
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
#include "memory/meeting_files.h"
#include "memory/meetings.h"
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

// Private Cloud Compute is asked for in this message or an earlier one of the chat.
bool pcc_asked(const std::string& message, const core::ChatTurns& earlier) {
  return USE_PCC().contains(message) || std::any_of(earlier.begin(), earlier.end(), [](const core::ChatTurn& turn) {
           return !turn.empty() && USE_PCC().contains(turn.front());
         });
}

std::string without_pcc(const std::string& said) { return text::strip(USE_PCC().sub(said, "")); }

// The earlier turns without the words that switched the chat; a turn that said nothing else is
// left out.
std::vector<Turn> without_pcc(const std::vector<Turn>& turns) {
  std::vector<Turn> kept;
  for (Turn turn : turns) {
    if (turn.empty()) continue;
    turn.front() = without_pcc(turn.front());
    if (!turn.front().empty()) kept.push_back(std::move(turn));
  }
  return kept;
}

// The label of the fact an answer asked the user for, when it asked for an address.
std::optional<std::string_view> address_label(const std::string& answer) {
  const std::string asked = text::strip(answer);
  for (const auto& [question, label] : ADDRESS_ASKED) {
    if (asked == question) return label;
  }
  return std::nullopt;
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

void chat_turn(TextControl& c, const core::ChatMessage& sent, const std::shared_ptr<core::ChatUi>& ui,
               const std::optional<std::string>& own_words) {
  std::vector<double> laps;
  core::lap(laps, "chat start");
  const std::shared_ptr<TextControl> control = c.shared_from_this();

  // A. Start
  std::string message = sent.message;
  if (text::strip(message).empty()) message = sent.file.empty() ? "What is in this picture?" : "What is in this file?";
  Json config = core::load_config();
  std::string api_key;
  try {
    api_key = session_key();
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
  const core::ChatTurns earlier = c.chat.with([&](const ChatState&) { return *chat; });
  const bool picture_or_file = !sent.png.empty() || !sent.file.empty();

  std::optional<std::string> answer;
  std::vector<std::string> found;
  std::vector<std::string> left_over;
  const auto steering = std::make_shared<Steering>(c.steering);

  // The first message under a scheduled task's page is about that task: the on-device model's
  // goal question is answered into the goal's notes, any other message told which task it is.
  const std::optional<memory::tasks::ScheduledTask> page_task =
      earlier.empty() ? task_numbered(c.chat.with([](const ChatState& s) { return s.about_task; }))
                      : std::nullopt;
  if (page_task) {
    const bool on_device = setting(config, "vendor") == "apple";
    if (on_device) answer = answer_goal_question(*page_task, message, hebrew);
    if (!answer) {
      const std::vector<TaskRun> runs = on_device ? std::vector<TaskRun>() : task_runs(*page_task, TASK_RUNS_TOLD);
      message = TASK_ABOUT(*page_task, on_device, runs, message);
    }
  }

  // Private Cloud Compute: the words stay in the saved message, so every later turn of the chat
  // goes there too.
  const bool pcc = !answer && pcc_asked(message, earlier);
  if (pcc) {
    const OnConfirm own_question = [ui](const core::ConfirmRequest& request) { return ui->chat_confirm(request); };
    const OnConfirm ask = ui->can_confirm() ? own_question : OnConfirm();
    const bool up = c.wait_for([ask, hebrew] { return _pcc_up() || _start_pcc(ask, hebrew); }).value_or(false);
    core::debug("Private Cloud Compute (fm serve) asked for", {up});
    message = without_pcc(message);
    if (!up) {
      answer = std::string(PCC_DOWN.in(hebrew));
    } else {
      config["vendor"] = "openai";
      config["url"] = PCC_URL() + "/v1/chat/completions";
      config["model"] = "pcc";
      config["reasoning_effort"] = "";
      api_key = "pcc";
      if (message.empty() && !picture_or_file) answer = std::string(PCC_ON.in(hebrew));
    }
    if (message.empty()) {
      message = !sent.file.empty() ? "What is in this file?" : !sent.png.empty() ? "What is in this picture?" : typed;
    }
  }
  const std::string vendor = setting(config, "vendor");
  const bool apple = vendor == "apple";

  // The answer to an address the assistant asked for is kept, and the question that needed it
  // is what the model answers now.
  std::string trip = message;
  if (!picture_or_file && !earlier.empty() && earlier.back().size() > 1) {
    if (const auto label = address_label(earlier.back()[1])) {
      memory::remember(std::string(*label) + ": " + text::strip(message));
      trip = earlier.back()[0];
    }
  }

  bool ask_model = false;
  if (answer) {
    // answered already
  } else if (!picture_or_file && CLOCK_ONLY().fullmatch(message)) {
    answer = detail::_now(language);
  } else {
    ask_model = apple || (!setting(config, "url").empty() && !api_key.empty());
  }

  if (ask_model) {
    // B. The user's memory
    RecallAsked asked_memory;
    asked_memory.message = own_words.value_or(message);
    asked_memory.trip = own_words.value_or(trip);
    if (!earlier.empty() && !earlier.back().empty()) asked_memory.previous = earlier.back().front();
    asked_memory.vendor = vendor;
    asked_memory.config = config;
    asked_memory.hebrew = hebrew;
    const Recalled recalled_lines =
        recall_for(c, asked_memory, [ui](const std::string& status) { ui->chat_partial(status); });
    found = recalled_lines.found;

    // C. The message, the earlier turns and the instructions
    const std::vector<core::AttachedFile> files = c.chat.with([](const ChatState& s) { return s.files; });
    const std::string& recalled = recalled_lines.block;
    const std::string told_language = core::detail::_language(message);
    std::string told = apple ? _attached(files, vendor) + recalled : recalled;
    if (!told.empty() && !told.ends_with(MY_MESSAGE)) told += MY_MESSAGE;
    told += trip + "\n\n(Now: " + detail::_now(told_language) + "." + _on_screen(sent.screen, !sent.png.empty()) +
            " Answer in " + told_language + ".)";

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
    if (pcc) turns = without_pcc(turns);
    if (core::backend().offers(core::Op::app_control)) {
      instructions += APP_WORK_SAID;
      if (DOC_EDIT_ASKED().contains(message)) instructions += DOC_EDIT_SAID;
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
    turn->typed = message;
    for (const core::ChatTurn& before : earlier) {
      if (!before.empty()) turn->earlier.push_back(before.front());
    }
    turn->chat_id = chat_id;
    turn->recording = [control]() -> std::optional<std::filesystem::path> {
      const std::shared_ptr<memory::meetings::Recording> live = memory::meetings::recording_of(*control);
      if (!live) return std::nullopt;
      return memory::meetings::meeting_paths(live->base).transcript;
    };
    turn->stopped = [control, chat, cancel] {
      return cancel->is_set() || !control->chat.with([&](const ChatState& s) { return s.chat == chat; });
    };
    turn->ran_workflow = [control, chat_id] {
      control->chat.with([&](ChatState& s) { s.workflow_chat = chat_id; });
    };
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
    asked.about_task = page_task.has_value();
    asked.workflow_used = c.chat.with([](const ChatState& s) { return s.workflow_chat && *s.workflow_chat == s.chat_id; });
    asked.cancel = cancel;
    asked.remote = [turn](const std::string& name, const mcp::RunEntry& entry) { return remote_tool(turn, name, entry); };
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
      forget_session_key_if_refused(failure);
      error = said.error;
      answer = said.answer;
      // A stream cut in the middle: what the user read stays, with the failure after it, rather
      // than the failure in its place. Stopped (Esc, another chat), the turn keeps nothing.
      const std::string so_far = text::strip(records->shown());
      if (said.error != "cancelled" && !so_far.empty() && !_JSON_START().match(so_far))
        answer = said.answer ? so_far + "\n\n" + *said.answer : so_far;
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
    const TurnFacts facts = turn->state->get();
    found = facts.found;

    // F. The answer
    if (answer && !answer->empty()) {
      AnswerShaping shaping;
      shaping.config = config;
      shaping.api_key = api_key;
      shaping.apple = apple;
      shaping.hebrew = hebrew;
      shaping.cards = facts.cards;
      shaping.pictures = facts.pictures;
      answer = shaped_answer(c, *answer, shaping);
    }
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
  ChatSave saved;
  if (answer) {
    saved = save_chat(c, std::nullopt, chat);
    if (earlier.empty() && !ui->unattended()) {
      c.threads->start("kelbrin_chat_name", [control, chat_id, turn_saved, config, api_key] {
        name_chat(*control, chat_id, turn_saved, config, api_key);
      });
    }
  } else if (!records->checkpointed().empty()) {
    saved = save_chat(c, std::nullopt, chat);
  }
  // The window looks as always, but the chat is gone at quit: the user is told under the answer.
  std::optional<std::string> shown = answer;
  if (saved.outcome == ChatSave::failed)
    shown = (answer ? *answer + "\n\n" : std::string()) + NOT_KEPT(hebrew, saved.failure);
  ui->chat_reply(shown, found);
  // What the message taught about the user is offered to be kept, with the window's own
  // question, after the answer is shown.
  if (apple && answer && ui->can_confirm() && !ui->unattended()) {
    c.threads->start("kelbrin_learn", [typed, config, ui, hebrew] {
      memory::learn_after(
          typed, config, [ui](const core::ConfirmRequest& request) { return ui->chat_confirm(request); }, hebrew);
    });
  }
  for (const std::string& words : left_over) {
    c.put([words](TextControl& self) { self.services().chat_reply(self, core::ChatMessage{words, {}, {}, {}}); });
  }
}

}  // namespace agent
