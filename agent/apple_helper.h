#pragma once
// Orvessa's side of the exchange with `vimbry`, the helper that reaches the on-device model:
// which process serves which request, how long each lives, what is written to it and how
// each line it writes is read. Two processes are kept between requests: a `vimbry --serve`
// that answers one-off prompts one at a time, and a spare `vimbry --chat --stream` started
// ahead of the next chat message so the model is loaded when it comes. Everything else runs
// in a process of its own.
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "agent/gateway.h"
#include "agent/tool_types.h"
#include "base/json.h"

namespace agent {

inline constexpr double SPARE_FOR = 600;  // seconds a spare chat process waits for a message

// A helper run that outlived its limit and was killed: "Command 'vimbry --serve' timed out
// after 30 seconds".
struct HelperTimeout : std::runtime_error {
  HelperTimeout(const std::string& command, double seconds);
};

// The helper executable inside the application bundle beside the program.
std::filesystem::path vimbry_path();

// The variables a model-using helper run gets on top of the program's own environment: the
// memory database's path, and the debug log's while that is on.
std::map<std::string, std::string> _helper_env();

// The error to raise for a helper's failure text and exit status; tells the user where to turn
// Apple Intelligence on first when the text says it is off.
std::runtime_error _apple_error(const std::string& stderr_text, int code);

// Asks `vimbry --available` and tells the user when the model is off; never throws.
void apple_available();

// The kept prompt server's trimmed answer to one prompt, or nothing at once while it serves
// another prompt (the caller then runs a helper of its own). on_text gets the reply so far.
std::optional<std::string> apple_ask(const std::string& prompt, double timeout = LLM_TIMEOUT,
                                     const OnText& on_text = {});

// What a streamed exchange gives: the reply text, or the result record of a tool run.
using HelperAnswer = std::variant<std::string, base::Json>;

// One streamed exchange. command is the helper's flags without --stream: {"--chat"} takes
// the spare chat process, {} is a bare one-off prompt, {"--chat", "--tool"} a tool run. The
// whole exchange, confirmations and remote tools included, ends within timeout seconds.
HelperAnswer _apple_stream(const std::vector<std::string>& command, const std::string& given,
                           double timeout, const OnText& on_text, const OnConfirm& on_confirm = {},
                           const RunTool& on_remote = {});

// One helper run with the request on its input and the model's environment: the reply
// trimmed. A failure raises the helper's error, a run past its limit HelperTimeout.
std::string apple_run(const std::vector<std::string>& command, const std::string& request,
                      double timeout);

// The system's translation of text into "he" or "en", line breaks as they were.
std::string apple_translate(const std::string& text, const std::string& into,
                            double timeout = LLM_TIMEOUT);

// The helper's tools as tool definitions {name, description, parameters}; asked once, and again
// only when the helper program changed.
std::vector<base::Json> apple_tools();

// The schema without any "x-order" key, at every depth.
base::Json _plain_schema(const base::Json& schema);

// What one chat turn keeps across its tool runs in the helper.
struct ToolRunState {
  bool fetched = false;               // outside words were read in this message
  std::vector<std::string> pictures;  // picture file addresses to show under the answer
};

// One tool run for a cloud model: the tool's result text, "Failed: ..." when the run fails.
std::string _apple_tool(const std::string& name, const base::Json& arguments,
                        const std::string& message, const Status& status,
                        const OnConfirm& on_confirm, ToolRunState& state);

// Makes sure a spare chat process fit for the current debug state waits; never throws.
void _spare_chat();

// Runs this helper executable instead of the bundled one (tests); empty restores it.
void _use_vimbry(const std::filesystem::path& binary);
// Ends the kept processes and forgets the tool list, as a fresh start of the program.
void _forget_helpers();

namespace detail {

// The pid of the spare chat process, when one waits, and of the prompt server, when kept.
std::optional<int> _spare_pid();
std::optional<int> _served_pid();

}  // namespace detail
}  // namespace agent
