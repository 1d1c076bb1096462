#pragma once
// What passes between a model's rounds and the tools they call: the result a tool gives, the
// runner and status callbacks, and the list of tools offered, which a tool may extend while
// other tools of its round run.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "core/backend_types.h"

namespace agent {

// A tool's answer: text, and optionally one PNG picture (its bytes) for the model to see.
struct ToolResult {
  std::string text;
  std::optional<std::string> png;
  ToolResult() = default;
  ToolResult(std::string t) : text(std::move(t)) {}  // NOLINT: a plain text result
  ToolResult(const char* t) : text(t) {}              // NOLINT
  ToolResult(std::string t, std::string picture) : text(std::move(t)), png(std::move(picture)) {}
};

// Called with the whole reply so far (or a status line), from several threads at once while
// a round's tools run; may throw (Cancelled) to stop the reply.
using OnText = std::function<void(const std::string& reply_so_far)>;
using Status = std::function<void(const std::string& words)>;
// Shows the status line when the caller follows the run.
inline void show(const Status& status, const std::string& words) {
  if (status) status(words);
}
using RunTool =
    std::function<ToolResult(const std::string& name, const base::Json& arguments, const Status&)>;
// Asks the user to allow a step: true, false, "always" or the chosen option.
using OnConfirm = std::function<core::ConfirmAnswer(const core::ConfirmRequest&)>;
// The messages the user typed since the last call.
using Steered = std::function<std::vector<std::string>()>;

// Tool definitions ({name, description, parameters}) offered to a model. Read afresh at the
// start of each round; safe to extend from tool threads.
class ToolList {
 public:
  ToolList() = default;
  explicit ToolList(std::vector<base::Json> specs) : specs_(std::move(specs)) {}
  void add(base::Json tool_spec) {
    std::lock_guard lock(mu_);
    specs_.push_back(std::move(tool_spec));
  }
  std::vector<base::Json> snapshot() const {
    std::lock_guard lock(mu_);
    return specs_;
  }
  bool empty() const {
    std::lock_guard lock(mu_);
    return specs_.empty();
  }

 private:
  mutable std::mutex mu_;
  std::vector<base::Json> specs_;
};

}  // namespace agent
