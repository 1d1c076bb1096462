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

// One turn's state, shared by its steps: the message as sent and as it is rewritten on the way,
// the route to the model, and the answer.
struct ChatTurnRun {
  ChatTurnRun(TextControl& c, const core::ChatMessage& sent, const std::shared_ptr<core::ChatUi>& ui,
              const std::optional<std::string>& own_words)
      : c(c), sent(sent), ui(ui), own_words(own_words) {}

  TextControl& c;
  const core::ChatMessage& sent;
  const std::shared_ptr<core::ChatUi>& ui;
  const std::optional<std::string>& own_words;

  std::vector<double> laps;
  std::shared_ptr<TextControl> control;
  std::string message;
  Json config;
  std::string api_key;
  std::shared_ptr<const core::ChatTurns> chat;
  std::string chat_id;
  std::set<std::string> off;
  std::shared_ptr<TurnRecords> records;
  bool hebrew = false;
  std::string language;
  std::string typed;
  core::ChatTurns earlier;
  bool picture_or_file = false;
  std::optional<std::string> answer;
  std::vector<std::string> found;
  std::vector<std::string> left_over;
  std::shared_ptr<Steering> steering;
  std::optional<memory::tasks::ScheduledTask> page_task;
  bool pcc = false;
  std::string vendor;
  bool apple = false;
  std::string trip;

  void start();
  void about_page_task();
  void switch_to_pcc();
  void take_vendor();
  void keep_address_given();
  void answer_time_asked();
  bool model_to_ask() const;
  void ask_the_model();

  ChatTurn saved_turn() const;
  bool kept(const ChatTurn& turn_saved) const;
  ChatSave save(const ChatTurn& turn_saved) const;
  void show_answer(const ChatSave& saved) const;
  void offer_to_learn() const;
  void reply_to_left_over() const;

 private:
  struct Prompt {
    std::vector<Turn> turns;
    std::string instructions;
  };

  Recalled recall() const;
  std::string told_message(const std::vector<core::AttachedFile>& files, const std::string& recalled) const;
  Prompt prompt_for(const std::vector<core::AttachedFile>& files) const;
  OnText streamed_display(const std::shared_ptr<base::Event>& cancel) const;
  std::shared_ptr<TurnContext> turn_context(const std::string& told, const std::vector<core::AttachedFile>& files,
                                            const std::shared_ptr<base::Event>& cancel) const;
  Offered offered_tools(const std::shared_ptr<TurnContext>& turn, const std::shared_ptr<base::Event>& cancel) const;
  void log_offer(const Offered& offered) const;
  ReviseOptions revise_options(const std::string& instructions, const OnText& on_text, const TurnContext& turn,
                               const Offered& offered, const RunTool& run_tool) const;
  TurnFacts answer_from_model(const ReviseOptions& options, const std::string& told, const std::string& recalled,
                              const std::vector<Turn>& turns, const TurnContext& turn);
  std::exception_ptr ask_with_retries(const ReviseOptions& options, const std::string& told,
                                      const std::string& recalled, const std::vector<Turn>& turns, bool& abandoned);
  std::optional<std::string> take_failure(const std::exception_ptr& failure, bool abandoned);
  void trace_model(double started, const std::optional<std::string>& error) const;
  AnswerShaping shaping_for(const TurnFacts& facts) const;
};

// A. Start
void ChatTurnRun::start() {
  core::lap(laps, "chat start");
  control = c.shared_from_this();
  message = sent.message;
  if (text::strip(message).empty()) message = sent.file.empty() ? "What is in this picture?" : "What is in this file?";
  config = core::load_config();
  try {
    api_key = session_key();
  } catch (const std::exception& e) {
    base::log::failed("Reading the API key failed", e);
  }
  c.chat.with([&](ChatState& s) {
    s.files.insert(s.files.end(), sent.file.begin(), sent.file.end());
    chat = s.chat;
    chat_id = s.chat_id;
    off = s.chat_off;
  });
  records = std::make_shared<TurnRecords>();
  hebrew = core::_language(message) == "Hebrew";
  language = hebrew ? "Hebrew" : "English";
  typed = message;
  earlier = c.chat.with([&](const ChatState&) { return *chat; });
  picture_or_file = !sent.png.empty() || !sent.file.empty();
  steering = std::make_shared<Steering>(c.steering);
}

// The first message under a scheduled task's page is about that task: the on-device model's
// goal question is answered into the goal's notes, any other message told which task it is.
void ChatTurnRun::about_page_task() {
  page_task = earlier.empty() ? task_numbered(c.chat.with([](const ChatState& s) { return s.about_task; }))
                              : std::nullopt;
  if (!page_task) return;
  const bool on_device = setting(config, "vendor") == "apple";
  if (on_device) answer = answer_goal_question(*page_task, message, hebrew);
  if (!answer) {
    const std::vector<TaskRun> runs = on_device ? std::vector<TaskRun>() : task_runs(*page_task, TASK_RUNS_TOLD);
    message = TASK_ABOUT(*page_task, on_device, runs, message);
  }
}

// Private Cloud Compute: the words stay in the saved message, so every later turn of the chat
// goes there too.
void ChatTurnRun::switch_to_pcc() {
  pcc = !answer && pcc_asked(message, earlier);
  if (!pcc) return;
  const OnConfirm own_question = [ui = ui](const core::ConfirmRequest& request) { return ui->chat_confirm(request); };
  const OnConfirm ask = ui->can_confirm() ? own_question : OnConfirm();
  const bool up = c.wait_for([ask, hebrew = hebrew] { return _pcc_up() || _start_pcc(ask, hebrew); }).value_or(false);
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

void ChatTurnRun::take_vendor() {
  vendor = setting(config, "vendor");
  apple = vendor == "apple";
}

// The answer to an address the assistant asked for is kept, and the question that needed it
// is what the model answers now.
void ChatTurnRun::keep_address_given() {
  trip = message;
  if (picture_or_file || earlier.empty() || earlier.back().size() <= 1) return;
  if (const auto label = address_label(earlier.back()[1])) {
    memory::remember(std::string(*label) + ": " + text::strip(message));
    trip = earlier.back()[0];
  }
}

void ChatTurnRun::answer_time_asked() {
  if (!answer && !picture_or_file && CLOCK_ONLY().fullmatch(message)) answer = detail::_now(language);
}

bool ChatTurnRun::model_to_ask() const {
  return !answer && (apple || (!setting(config, "url").empty() && !api_key.empty()));
}

void ChatTurnRun::ask_the_model() {
  // B. The user's memory
  const Recalled recalled = recall();
  found = recalled.found;

  // C. The message, the earlier turns and the instructions
  const std::vector<core::AttachedFile> files = c.chat.with([](const ChatState& s) { return s.files; });
  const std::string told = told_message(files, recalled.block);
  Prompt prompt = prompt_for(files);
  const std::shared_ptr<base::Event> cancel = c.cancel;
  const OnText on_text = streamed_display(cancel);
  const std::shared_ptr<TurnContext> turn = turn_context(told, files, cancel);

  // D. The tools offered
  const Offered offered = offered_tools(turn, cancel);
  prompt.instructions += offered.note;
  log_offer(offered);
  const RunTool run_tool = dispatcher({turn, offered.tools, records, control, chat, typed});

  // E. The model
  if (!apple) steering->open();
  // Whatever ends the turn, messages typed later start turns of their own.
  struct Closing {
    std::shared_ptr<Steering> steering;
    ~Closing() { steering->close(); }
  } closing{steering};
  const ReviseOptions options = revise_options(prompt.instructions, on_text, *turn, offered, run_tool);
  const TurnFacts facts = answer_from_model(options, told, recalled.block, prompt.turns, *turn);

  // F. The answer
  if (answer && !answer->empty()) answer = shaped_answer(c, *answer, shaping_for(facts));
}

Recalled ChatTurnRun::recall() const {
  RecallAsked asked_memory;
  asked_memory.message = own_words.value_or(message);
  asked_memory.trip = own_words.value_or(trip);
  if (!earlier.empty() && !earlier.back().empty()) asked_memory.previous = earlier.back().front();
  asked_memory.vendor = vendor;
  asked_memory.config = config;
  asked_memory.hebrew = hebrew;
  return recall_for(c, asked_memory, [ui = ui](const std::string& status) { ui->chat_partial(status); });
}

std::string ChatTurnRun::told_message(const std::vector<core::AttachedFile>& files, const std::string& recalled) const {
  const std::string told_language = core::_language(message);
  std::string told = apple ? _attached(files, vendor) + recalled : recalled;
  if (!told.empty() && !told.ends_with(MY_MESSAGE)) told += MY_MESSAGE;
  told += trip + "\n\n(Now: " + detail::_now(told_language) + "." + _on_screen(sent.screen, !sent.png.empty()) +
          " Answer in " + told_language + ".)";
  return told;
}

ChatTurnRun::Prompt ChatTurnRun::prompt_for(const std::vector<core::AttachedFile>& files) const {
  Prompt prompt;
  if (apple) {
    prompt.turns.assign(earlier.begin(), earlier.end());
    prompt.instructions = apple_instructions(config, off);
  } else {
    Fitted fit = fitted(c, config, api_key, CHAT_ROOM);
    prompt.turns.assign(fit.turns.begin(), fit.turns.end());
    prompt.instructions = cloud_instructions(files, vendor, fit.summary);
  }
  if (pcc) prompt.turns = without_pcc(prompt.turns);
  if (core::backend().offers(core::Op::app_control)) {
    prompt.instructions += APP_WORK_SAID;
    if (DOC_EDIT_ASKED().contains(message)) prompt.instructions += DOC_EDIT_SAID;
  }
  return prompt;
}

// The reply as it streams in, shown while this turn is still the chat's; the tool calls' JSON
// shows as thinking.
OnText ChatTurnRun::streamed_display(const std::shared_ptr<base::Event>& cancel) const {
  const std::string thinking = "*" + std::string(hebrew ? "חושב…" : "Thinking…") + "*";
  const OnText show = core::_streamer(
      [ui = ui](const std::string& so_far) { ui->chat_partial(so_far); },
      [records = records, control = control, chat = chat, cancel] {
        return !records->closed() && !cancel->is_set() &&
               control->chat.with([&](const ChatState& s) { return s.chat == chat; });
      });
  return [records = records, show, thinking](const std::string& so_far) {
    records->show(so_far);
    show(_JSON_START().match(so_far) ? thinking : so_far);
  };
}

std::shared_ptr<TurnContext> ChatTurnRun::turn_context(const std::string& told,
                                                       const std::vector<core::AttachedFile>& files,
                                                       const std::shared_ptr<base::Event>& cancel) const {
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
  turn->recording = [control = control]() -> std::optional<std::filesystem::path> {
    const std::shared_ptr<memory::meetings::Recording> live = memory::meetings::recording_of(*control);
    if (!live) return std::nullopt;
    return memory::meetings::meeting_paths(live->base).transcript;
  };
  turn->stopped = [control = control, chat = chat, cancel] {
    return cancel->is_set() || !control->chat.with([&](const ChatState& s) { return s.chat == chat; });
  };
  turn->ran_workflow = [control = control, chat_id = chat_id] {
    control->chat.with([&](ChatState& s) { s.workflow_chat = chat_id; });
  };
  if (ui->can_confirm()) {
    const auto lock = std::make_shared<std::mutex>();
    turn->confirm = [ui = ui, lock, lang = turn->lang()](const core::ConfirmRequest& request) {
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
  return turn;
}

Offered ChatTurnRun::offered_tools(const std::shared_ptr<TurnContext>& turn,
                                   const std::shared_ptr<base::Event>& cancel) const {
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
  Offered offered = offer_tools(asked);
  add_local_handlers(*offered.tools, turn);
  return offered;
}

void ChatTurnRun::log_offer(const Offered& offered) const {
  Json names = Json::array();
  for (const Json& tool : offered.tools->list()->snapshot()) names.push_back(tool.value("name", ""));
  const std::string model = setting(config, "model");
  core::debug("chat " + chat_id, {vendor, model.empty() ? "(default)" : model, names, offered.scheduling});
}

ReviseOptions ChatTurnRun::revise_options(const std::string& instructions, const OnText& on_text,
                                          const TurnContext& turn, const Offered& offered,
                                          const RunTool& run_tool) const {
  ReviseOptions options;
  options.prompt = instructions;
  options.timeout = CHAT_TIMEOUT;
  options.on_text = on_text;
  options.png = sent.png;
  options.on_confirm = turn.confirm;
  options.tools = offered.tools->list();
  options.run_tool = run_tool;
  options.effort = "medium";
  if (!apple) options.steered = [steering = steering] { return steering->take(); };
  return options;
}

TurnFacts ChatTurnRun::answer_from_model(const ReviseOptions& options, const std::string& told,
                                         const std::string& recalled, const std::vector<Turn>& turns,
                                         const TurnContext& turn) {
  const double started = base::clock().monotonic();
  bool abandoned = false;
  const std::exception_ptr failure = ask_with_retries(options, told, recalled, turns, abandoned);
  const std::optional<std::string> error = take_failure(failure, abandoned);
  left_over = steering->close();
  trace_model(started, error);
  core::lap(laps, "chat model");
  const TurnFacts facts = turn.state->get();
  found = facts.found;
  return facts;
}

// A request the content filter blocked is asked again without what it may have taken for an
// attack; one too long for the on-device model with less and less of the chat.
std::exception_ptr ChatTurnRun::ask_with_retries(const ReviseOptions& options, const std::string& told,
                                                 const std::string& recalled, const std::vector<Turn>& turns,
                                                 bool& abandoned) {
  const auto ask = [&](const std::string& words, const std::vector<Turn>& with) -> std::exception_ptr {
    ReviseOptions o = options;
    o.turns = with;
    try {
      std::optional<std::string> reply =
          c.wait_for([words, config = config, api_key = api_key, o] { return revise(words, config, api_key, o); });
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
  return failure;
}

// The answer a failure leaves, and the error for the trace.
std::optional<std::string> ChatTurnRun::take_failure(const std::exception_ptr& failure, bool abandoned) {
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
  return error;
}

void ChatTurnRun::trace_model(double started, const std::optional<std::string>& error) const {
  const std::string model = setting(config, "model");
  core::trace({{"chat", chat_id},
               {"model", model.empty() ? vendor : model},
               {"ms", (base::clock().monotonic() - started) * 1000.0},
               {"tools", records->used().size()},
               {"chars", answer ? text::length(*answer) : 0},
               {"error", error ? Json(*error) : Json()}});
}

AnswerShaping ChatTurnRun::shaping_for(const TurnFacts& facts) const {
  AnswerShaping shaping;
  shaping.config = config;
  shaping.api_key = api_key;
  shaping.apple = apple;
  shaping.hebrew = hebrew;
  shaping.cards = facts.cards;
  shaping.pictures = facts.pictures;
  return shaping;
}

ChatTurn ChatTurnRun::saved_turn() const {
  ChatTurn saved{saved_message(typed, steering->taken(), sent.file), answer.value_or("")};
  const std::string notes = records->notes();
  if (!apple && !notes.empty()) saved.push_back(notes);
  return saved;
}

// The turn joins the chat it was asked in, unless the user moved to another chat meanwhile.
bool ChatTurnRun::kept(const ChatTurn& turn_saved) const {
  return c.chat.with([&](ChatState& s) {
    if (s.chat != chat) return false;
    if (answer) s.chat->push_back(turn_saved);
    return true;
  });
}

ChatSave ChatTurnRun::save(const ChatTurn& turn_saved) const {
  ChatSave saved;
  if (answer) {
    saved = save_chat(c, std::nullopt, chat);
    if (earlier.empty() && !ui->unattended()) {
      c.threads->start("kelbrin_chat_name", [control = control, chat_id = chat_id, turn_saved, config = config,
                                             api_key = api_key] {
        name_chat(*control, chat_id, turn_saved, config, api_key);
      });
    }
  } else if (!records->checkpointed().empty()) {
    saved = save_chat(c, std::nullopt, chat);
  }
  return saved;
}

// The window looks as always, but the chat is gone at quit: the user is told under the answer.
void ChatTurnRun::show_answer(const ChatSave& saved) const {
  std::optional<std::string> shown = answer;
  if (saved.outcome == ChatSave::failed)
    shown = (answer ? *answer + "\n\n" : std::string()) + NOT_KEPT(hebrew, saved.failure);
  ui->chat_reply(shown, found);
}

// What the message taught about the user is offered to be kept, with the window's own
// question, after the answer is shown.
void ChatTurnRun::offer_to_learn() const {
  if (!apple || !answer || !ui->can_confirm() || ui->unattended()) return;
  c.threads->start("kelbrin_learn", [typed = typed, config = config, ui = ui, hebrew = hebrew] {
    memory::learn_after(
        typed, config, [ui](const core::ConfirmRequest& request) { return ui->chat_confirm(request); }, hebrew);
  });
}

void ChatTurnRun::reply_to_left_over() const {
  for (const std::string& words : left_over) {
    c.put([words](TextControl& self) { self.services().chat_reply(self, core::ChatMessage{words, {}, {}, {}}); });
  }
}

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
  ChatTurnRun turn{c, sent, ui, own_words};
  turn.start();
  turn.about_page_task();
  turn.switch_to_pcc();
  turn.take_vendor();
  turn.keep_address_given();
  turn.answer_time_asked();
  if (turn.model_to_ask()) turn.ask_the_model();
  if (turn.answer && turn.answer->empty()) turn.answer.reset();

  // G. Saving and reporting
  turn.records->close();
  const ChatTurn turn_saved = turn.saved_turn();
  if (!turn.kept(turn_saved)) return;
  turn.show_answer(turn.save(turn_saved));
  turn.offer_to_learn();
  turn.reply_to_left_over();
}

}  // namespace agent
