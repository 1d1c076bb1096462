#include "agent/apple_helper.h"

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "agent/cards.h"
#include "agent/json_text.h"
#include "base/clock.h"
#include "base/guarded.h"
#include "base/process.h"
#include "base/text.h"
#include "core/app_info.h"
#include "core/application.h"
#include "core/backend.h"
#include "core/debug_log.h"
#include "core/text_helpers.h"
#include "memory/memory.h"

namespace agent {
namespace {

namespace fs = std::filesystem;
namespace text = base::text;
using base::Json;

constexpr double SHORT_CHECK = 30;  // seconds for the availability check and the tool list
constexpr double EXIT_WAIT = 5;     // for a helper whose output ended to exit

base::Guarded<fs::path>& chosen_vimbry() {
  static auto* chosen = new base::Guarded<fs::path>;
  return *chosen;
}

std::string compact_json(const Json& value) {
  return base::dump(value, {.compact = true, .ensure_ascii = false});
}

std::string command_name(const std::vector<std::string>& flags) {
  std::string name = "vimbry";
  for (const auto& flag : flags) name += " " + flag;
  return name;
}

base::ProcessOptions helper_options(const std::vector<std::string>& flags, bool helper_env) {
  base::ProcessOptions options;
  options.argv = {vimbry_path().string()};
  options.argv.insert(options.argv.end(), flags.begin(), flags.end());
  if (helper_env) options.env_set = _helper_env();
  return options;
}

// The status as the dynamic original reports it: the exit code, or minus the signal that
// ended the process.
int status_of(const base::ProcessResult& result) {
  return result.signal != 0 ? -result.signal : result.exit_code;
}

// The helper's error text, or the exit status when it wrote none.
std::runtime_error helper_failure(const std::string& stderr_text, int code) {
  std::string said = text::strip(stderr_text);
  return std::runtime_error(said.empty() ? fmt::format("vimbry exited with {}", code) : said);
}

// A one-shot helper run with its output captured; raises the start error or HelperTimeout.
base::ProcessResult run_helper(const std::vector<std::string>& flags, const std::string& input,
                               double timeout, bool helper_env) {
  base::ProcessResult result = base::run_process(helper_options(flags, helper_env), input, timeout);
  if (result.timed_out) throw HelperTimeout(command_name(flags), timeout);
  return result;
}

// Kills a helper when its time is up, on the process clock; cancelled on every way out.
class KillTimer {
 public:
  KillTimer(std::shared_ptr<base::Child> child, double seconds)
      : state_(std::make_shared<State>()) {
    const double deadline = base::clock().monotonic() + seconds;
    thread_ = std::thread([state = state_, child = std::move(child), deadline] {
      std::unique_lock lock(state->mu);
      if (base::clock().wait_until(lock, state->cv, deadline, [&] { return state->cancelled; })) {
        return;
      }
      state->fired = true;
      child->kill(SIGKILL);
    });
  }
  ~KillTimer() { cancel(); }
  KillTimer(const KillTimer&) = delete;
  KillTimer& operator=(const KillTimer&) = delete;

  void cancel() {
    {
      std::lock_guard lock(state_->mu);
      state_->cancelled = true;
    }
    state_->cv.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  bool fired() const {
    std::lock_guard lock(state_->mu);
    return state_->fired;
  }

 private:
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    bool cancelled = false;
    bool fired = false;
  };
  std::shared_ptr<State> state_;
  std::thread thread_;
};

void end_child(base::Child& child) {
  child.kill(SIGKILL);
  child.wait();
}

// ---- The spare chat process

struct ChatProcess {
  std::shared_ptr<base::Child> child;
  bool debug = false;  // whether the debug log was on when it started
};

struct SpareTimer {
  std::mutex mu;
  std::condition_variable cv;
  bool cancelled = false;
};

struct SpareSlot {
  std::mutex _spare_lock;
  std::optional<ChatProcess> proc;
  std::shared_ptr<SpareTimer> timer;
};

// Never destroyed: a spare's timer thread may still be waiting when the program ends.
SpareSlot& _spare() {
  static auto* slot = new SpareSlot;
  return *slot;
}

void cancel_timer(std::shared_ptr<SpareTimer>& timer) {
  if (!timer) return;
  {
    std::lock_guard lock(timer->mu);
    timer->cancelled = true;
  }
  timer->cv.notify_all();
  timer.reset();
}

ChatProcess _chat_helper() {
  ChatProcess process;
  process.debug = core::debug_on();
  process.child = std::make_shared<base::Child>(helper_options({"--chat", "--stream"}, true));
  return process;
}

std::optional<ChatProcess> _take_spare(const SpareTimer* by_timer = nullptr) {
  SpareSlot& slot = _spare();
  std::lock_guard lock(slot._spare_lock);
  if (by_timer != nullptr && slot.timer.get() != by_timer) return std::nullopt;  // replaced meanwhile
  cancel_timer(slot.timer);
  if (!slot.proc) return std::nullopt;
  ChatProcess taken = std::move(*slot.proc);
  slot.proc.reset();
  if (by_timer != nullptr || !taken.child->running() || taken.debug != core::debug_on()) {
    end_child(*taken.child);
    return std::nullopt;
  }
  return taken;
}

void _keep_spare(ChatProcess process) {
  SpareSlot& slot = _spare();
  std::lock_guard lock(slot._spare_lock);
  if (slot.proc) end_child(*slot.proc->child);
  cancel_timer(slot.timer);
  slot.proc = std::move(process);
  auto timer = std::make_shared<SpareTimer>();
  slot.timer = timer;
  const double deadline = base::clock().monotonic() + SPARE_FOR;
  std::thread([timer, deadline] {
    {
      std::unique_lock wait(timer->mu);
      if (base::clock().wait_until(wait, timer->cv, deadline, [&] { return timer->cancelled; })) {
        return;
      }
    }
    _take_spare(timer.get());
  }).detach();
}

// ---- The prompt server

struct ServedSlot {
  std::mutex _served_lock;
  std::shared_ptr<base::Child> proc;
};

ServedSlot& _served() {
  static auto* slot = new ServedSlot;
  return *slot;
}

// ---- The streamed exchange

core::ConfirmRequest confirm_request(const Json& body) {
  core::ConfirmRequest request;
  request.title = string_at(body, "title");
  request.details = string_at(body, "details");
  if (body.is_object() && body.contains("button") && body["button"].is_string()) {
    request.button = body["button"].get<std::string>();
  }
  if (body.is_object() && body.contains("choices") && body["choices"].is_array()) {
    for (const auto& choice : body["choices"]) {
      if (choice.is_string()) request.choices.push_back(choice.get<std::string>());
    }
  }
  return request;
}

// The line that answers a confirmation: the chosen text when there were choices, else "yes"
// for any allowing answer ("always" included) and "no" for the rest.
std::string confirm_answer(const Json& body, const OnConfirm& on_confirm) {
  if (!on_confirm) return "no";
  core::ConfirmAnswer answer = on_confirm(confirm_request(body));
  if (const auto* chosen = std::get_if<std::string>(&answer)) {
    if (body.is_object() && body.contains("choices")) return *chosen;
    return chosen->empty() ? "no" : "yes";
  }
  return std::get<bool>(answer) ? "yes" : "no";
}

std::string status_shown(const std::string& reply, const std::string& words) {
  return reply.empty() ? "*" + words + "*" : reply + "\n\n*" + words + "*";
}

std::string remote_result(const Json& call, const RunTool& on_remote, const std::string& reply,
                          const OnText& on_text) {
  if (!on_remote) return "Failed: no MCP here";
  try {
    const std::string given = string_at(call, "arguments");
    Json arguments = text::strip(given).empty() ? Json::object() : base::parse_json(given);
    Status status = [&](const std::string& words) {
      if (on_text) on_text(status_shown(reply, words));
    };
    return on_remote(string_at(call, "name"), arguments, status).text;
  } catch (const std::exception& e) {
    return std::string("Failed: ") + e.what();
  }
}

// What the helper wrote for one exchange.
struct Heard {
  std::string reply;
  std::optional<Json> result;
  std::optional<std::string> failure;
  std::optional<Json> cards;
  bool ended = false;  // the reply ended with an `end` line
};

void read_exchange(base::Child& child, Heard& heard, const OnText& on_text,
                   const OnConfirm& on_confirm, const RunTool& on_remote) {
  while (auto line = child.read_line()) {
    if (text::strip(*line).empty()) continue;
    auto value = base::try_parse_json(*line);
    if (!value) {
      core::debug("vimbry wrote a line that is not JSON", {*line});
      continue;
    }
    if (value->is_string()) {
      std::string so_far = value->get<std::string>();
      if (so_far != heard.reply) {
        heard.reply = std::move(so_far);
        if (on_text) on_text(heard.reply);
      }
      continue;
    }
    if (!value->is_object()) continue;
    if (value->contains("end")) {
      heard.ended = true;
      return;
    }
    if (value->contains("error")) {
      const Json& error = (*value)["error"];
      heard.failure = error.is_string() ? error.get<std::string>() : base::dump(error);
      continue;
    }
    if (value->contains("cards")) {
      heard.cards = (*value)["cards"];
      continue;
    }
    core::debug("vimbry", {*value});
    if (value->contains("confirm")) {
      child.write(confirm_answer((*value)["confirm"], on_confirm) + "\n");
    } else if (value->contains("remote")) {
      std::string result = remote_result((*value)["remote"], on_remote, heard.reply, on_text);
      core::debug("Remote tool result", {result});
      child.write(compact_json(Json(result)) + "\n");
    } else if (value->contains("result")) {
      heard.result = *value;
    } else if (on_text) {
      on_text(status_shown(heard.reply, string_at(*value, "status")));
    }
  }
}

std::string with_cards(const std::string& reply, const std::optional<Json>& cards) {
  std::string kept = text::strip(_CARDS().sub(reply, ""));
  if (cards && cards->is_array() && !cards->empty()) kept += "\n\n" + cards_block(*cards);
  return kept;
}

}  // namespace

HelperTimeout::HelperTimeout(const std::string& command, double seconds)
    : std::runtime_error(fmt::format("Command '{}' timed out after {} seconds", command, seconds)) {}

fs::path vimbry_path() {
  fs::path chosen = chosen_vimbry().get();
  return chosen.empty() ? core::VIMBRY() : chosen;
}

std::map<std::string, std::string> _helper_env() {
  std::map<std::string, std::string> env = core::vimbry_debug_environment();
  env["KELBRIN_MEMORY_DB"] = memory::DB_PATH().string();
  return env;
}

std::runtime_error _apple_error(const std::string& stderr_text, int code) {
  if (stderr_text.find("appleIntelligenceNotEnabled") != std::string::npos) {
    core::backend().application().apple_off();
  }
  return helper_failure(stderr_text, code);
}

void apple_available() {
  try {
    base::ProcessResult result = run_helper({"--available"}, "", SHORT_CHECK, false);
    if (status_of(result) != 0) (void)_apple_error(result.err, status_of(result));
  } catch (const std::exception&) {
    // Not started or out of time: nothing to tell the user.
  }
}

std::optional<std::string> apple_ask(const std::string& prompt, double timeout,
                                     const OnText& on_text) {
  ServedSlot& slot = _served();
  std::unique_lock lock(slot._served_lock, std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  if (!slot.proc || !slot.proc->running()) {
    base::ProcessOptions options = helper_options({"--serve"}, true);
    options.discard_stderr = true;
    slot.proc = std::make_shared<base::Child>(options);
  }
  std::shared_ptr<base::Child> proc = slot.proc;
  KillTimer timer(proc, timeout);
  bool answered = false;
  struct Forget {
    ServedSlot& slot;
    KillTimer& timer;
    const bool& answered;
    ~Forget() {
      timer.cancel();
      if (answered) return;
      end_child(*slot.proc);
      slot.proc.reset();
    }
  } forget{slot, timer, answered};

  core::debug("vimbry --serve prompt", {prompt});
  if (!proc->write(compact_json(Json(prompt)) + "\n")) {
    throw std::runtime_error("vimbry --serve failed: its input is closed");
  }
  while (auto line = proc->read_line()) {
    auto value = base::try_parse_json(*line);
    if (!value || !value->is_object()) {
      throw std::runtime_error("vimbry --serve failed: a line that is no JSON object: " + *line);
    }
    if (value->contains("text")) {
      if (on_text) on_text(string_at(*value, "text"));
      continue;
    }
    answered = true;
    core::debug("vimbry --serve answer", {*value});
    if (value->contains("error")) throw _apple_error(string_at(*value, "error"), 1);
    return text::strip(string_at(*value, "done"));
  }
  timer.cancel();
  if (timer.fired()) throw HelperTimeout("vimbry --serve", timeout);
  throw std::runtime_error("vimbry --serve ended");
}

HelperAnswer _apple_stream(const std::vector<std::string>& command, const std::string& given,
                           double timeout, const OnText& on_text, const OnConfirm& on_confirm,
                           const RunTool& on_remote) {
  const bool chat = command == std::vector<std::string>{"--chat"};
  std::optional<ChatProcess> process;
  if (chat) {
    process = _take_spare();
    if (!process) process = _chat_helper();
  } else {
    std::vector<std::string> flags = command;
    flags.push_back("--stream");
    process = ChatProcess{std::make_shared<base::Child>(helper_options(flags, true)), false};
  }
  std::shared_ptr<base::Child> child = process->child;
  KillTimer timer(child, timeout);
  Heard heard;
  struct Settle {
    bool chat;
    std::optional<ChatProcess>& process;
    KillTimer& timer;
    const Heard& heard;
    ~Settle() {
      timer.cancel();
      try {
        if (heard.ended && process->child->running()) {
          _keep_spare(std::move(*process));
          return;
        }
        end_child(*process->child);
        if (chat) _spare_chat();
      } catch (const std::exception& e) {
        core::debug("Settling the vimbry process failed", {e.what()});
      }
    }
  } settle{chat, process, timer, heard};

  core::debug("vimbry request", {given});
  const bool stays_open =
      std::find(command.begin(), command.end(), "--chat") != command.end();
  if (stays_open) {
    child->write(given + "\n");
  } else {
    child->write(given);
    child->close_stdin();
  }
  read_exchange(*child, heard, on_text, on_confirm, on_remote);
  timer.cancel();
  if (heard.failure) throw _apple_error(*heard.failure, 1);
  if (!heard.ended) {
    base::ProcessResult done = child->wait(EXIT_WAIT);
    if (status_of(done) != 0) throw _apple_error(done.err, status_of(done));
  }
  if (heard.result) {
    core::debug("vimbry result", {*heard.result});
    return *heard.result;
  }
  core::debug("vimbry reply", {heard.reply});
  return text::strip(with_cards(heard.reply, heard.cards));
}

std::string apple_run(const std::vector<std::string>& command, const std::string& request,
                      double timeout) {
  core::debug("vimbry request", {request});
  base::ProcessResult result;
  try {
    result = run_helper(command, request, timeout, true);
  } catch (const std::exception& e) {
    core::debug("vimbry failed", {e.what()});
    throw;
  }
  if (status_of(result) != 0) {
    core::debug("vimbry failed", {result.err});
    throw _apple_error(result.err, status_of(result));
  }
  core::debug("vimbry reply", {result.out});
  return text::strip(result.out);
}

std::string apple_translate(const std::string& text_in, const std::string& into, double timeout) {
  core::debug("vimbry --translate " + into, {text_in});
  base::ProcessResult result;
  try {
    result = run_helper({"--translate", into}, text_in, timeout, false);
  } catch (const std::exception& e) {
    core::debug("vimbry --translate failed", {e.what()});
    throw;
  }
  if (status_of(result) != 0) {
    core::debug("vimbry --translate failed", {result.err});
    throw helper_failure(result.err, status_of(result));
  }
  core::debug("vimbry --translate answer", {result.out});
  return result.out;
}

namespace {

// The helper's tool list, asked once and kept, empty or not, until the helpers are forgotten
// or the helper is another program: its path, size or modification time changed (an update
// replaced the bundle), which a look at the file tells at each use.
struct ToolListSlot {
  std::mutex _tools_lock;
  std::optional<std::vector<Json>> tools;
  std::string asked_of;  // the helper that answered, as helper_stamp() gave it
};

// Nothing when the file cannot be looked at (an update midway): the list kept stays.
std::optional<std::string> helper_stamp() {
  const fs::path helper = vimbry_path();
  struct stat st {};
  if (::stat(helper.c_str(), &st) != 0) return std::nullopt;
  return fmt::format("{} {} {}.{}", helper.string(), st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

ToolListSlot& _tool_list() {
  static ToolListSlot* slot = new ToolListSlot;
  return *slot;
}

std::vector<Json> ask_apple_tools() {
  std::vector<Json> tools;
  try {
    base::ProcessResult result = run_helper({"--tools"}, "", SHORT_CHECK, false);
    auto listed = base::try_parse_json(result.out);
    if (!listed || !listed->is_array()) return tools;
    for (const Json& tool : *listed) {
      if (!tool.is_object()) continue;
      tools.push_back({{"name", string_at(tool, "name")},
                       {"description", string_at(tool, "description")},
                       {"parameters", _plain_schema(tool.value("parameters", Json::object()))}});
    }
  } catch (const std::exception& e) {
    core::debug("vimbry --tools failed", {e.what()});
  }
  return tools;
}

}  // namespace

std::vector<Json> apple_tools() {
  ToolListSlot& slot = _tool_list();
  // Held while the helper answers, so that callers meanwhile wait for the one answer.
  std::lock_guard lock(slot._tools_lock);
  const std::optional<std::string> helper = helper_stamp();
  if (!slot.tools || (helper && slot.asked_of != *helper)) {
    slot.tools = ask_apple_tools();
    slot.asked_of = helper.value_or("");
  }
  return *slot.tools;
}

Json _plain_schema(const Json& schema) {
  if (schema.is_array()) {
    Json out = Json::array();
    for (const Json& item : schema) out.push_back(_plain_schema(item));
    return out;
  }
  if (!schema.is_object()) return schema;
  Json out = Json::object();
  for (const auto& [key, value] : schema.items()) {
    if (key != "x-order") out[key] = _plain_schema(value);
  }
  return out;
}

std::string _apple_tool(const std::string& name, const Json& arguments, const std::string& message,
                        const Status& status, const OnConfirm& on_confirm, ToolRunState& state) {
  const Json call = {{"name", name},
                     {"arguments", compact_json(arguments)},
                     {"message", message},
                     {"hebrew", core::_language(message) == "Hebrew"},
                     {"fetched", state.fetched}};
  OnText shown = [&](const std::string& so_far) {
    if (status && so_far.starts_with("*")) status(text::strip_chars(so_far, "*"));
  };
  HelperAnswer answer;
  try {
    answer = _apple_stream({"--chat", "--tool"}, compact_json(call), CHAT_TIMEOUT, shown,
                           on_confirm);
  } catch (const std::exception& e) {
    return std::string("Failed: ") + e.what();
  }
  const auto* record = std::get_if<Json>(&answer);
  if (record == nullptr || !record->is_object()) return "Failed: no result";
  state.fetched = record->value("fetched", false);
  if (record->contains("pictures") && (*record)["pictures"].is_array()) {
    for (const Json& picture : (*record)["pictures"]) {
      if (picture.is_string()) state.pictures.push_back(picture.get<std::string>());
    }
  }
  return string_at(*record, "result");
}

void _spare_chat() {
  {
    SpareSlot& slot = _spare();
    std::lock_guard lock(slot._spare_lock);
    if (slot.proc && slot.proc->child->running() && slot.proc->debug == core::debug_on()) return;
  }
  try {
    _keep_spare(_chat_helper());
  } catch (const std::exception& e) {
    core::debug("Starting the spare vimbry failed", {e.what()});
  }
}

namespace detail {

std::optional<int> _spare_pid() {
  SpareSlot& slot = _spare();
  std::lock_guard lock(slot._spare_lock);
  if (!slot.proc) return std::nullopt;
  return slot.proc->child->pid();
}

std::optional<int> _served_pid() {
  ServedSlot& slot = _served();
  std::lock_guard lock(slot._served_lock);
  if (!slot.proc) return std::nullopt;
  return slot.proc->pid();
}

}  // namespace detail

void _use_vimbry(const fs::path& binary) { chosen_vimbry().set(binary); }

void _forget_helpers() {
  while (_take_spare()) {
  }
  ServedSlot& served = _served();
  std::lock_guard lock(served._served_lock);
  if (served.proc) end_child(*served.proc);
  served.proc.reset();
  ToolListSlot& list = _tool_list();
  std::lock_guard list_lock(list._tools_lock);
  list.tools.reset();
}
}  // namespace agent
