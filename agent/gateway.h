#pragma once
// The one model operation every feature calls: builds the request for the vendor chosen in
// the settings, sends it one-off or streamed with tool rounds, and returns the reply as text
// without em dashes.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agent/tool_types.h"
#include "base/json.h"
#include "core/rewrite_prompts.h"
#include "core/text_helpers.h"

namespace agent {

using core::Cancelled;

inline constexpr double LLM_TIMEOUT = 30;
inline constexpr double CHAT_TIMEOUT = 120;

struct VendorSize {
  std::string_view vendor;
  std::size_t size;
};
// Piece sizes in characters for a text rewritten whole and for a text read to answer; a
// vendor not listed takes the caller's own fallback.
inline constexpr std::array<VendorSize, 1> CHUNK{{{"apple", 4000}}};
inline constexpr std::array<VendorSize, 1> READ_CHUNK{{{"apple", 12000}}};
std::optional<std::size_t> size_for(const std::array<VendorSize, 1>& table, std::string_view vendor);

inline constexpr std::string_view NOTES_SAID =
    "\n\n(What your tools found for this, kept for follow ups:\n{})";

// An earlier chat turn: the message, the reply, then notes of what its tools found.
using Turn = std::vector<std::string>;

struct ReviseOptions {
  std::string prompt = std::string(core::REVISE_PROMPT);
  core::PromptId prompt_id = core::PromptId::other;  // what the prompt is, told by its caller
  std::optional<std::vector<Turn>> turns{};  // none: a one-off call; a list (even empty): a chat
  double timeout = LLM_TIMEOUT;
  OnText on_text{};
  std::vector<std::string> png{};  // PNG pictures' bytes
  std::shared_ptr<ToolList> tools{};
  RunTool run_tool{};
  std::string effort = "low";  // the Anthropic effort word
  Steered steered{};           // cloud only
  OnConfirm on_confirm{};      // on-device only: the helper's own confirmations
};

// The model's reply to `text` (a one-off text to work on, or the chat's new message).
// Throws what the transport, the stream, the callbacks or the tool runner throw.
std::string revise(const std::string& text, const base::Json& config, const std::string& api_key,
                   ReviseOptions options = {});

// The text without em dashes: one opening a line goes with the blanks after it; any other
// becomes ", " together with the blanks around it.
std::string no_dash(const std::string& text);

namespace detail {

// The texts of the "output_text" blocks of a Responses answer's message items, joined.
std::string _responses_text(const base::Json& reply);

}  // namespace detail
}  // namespace agent
