#include "agent/core_revise.h"

#include "agent/gateway.h"

namespace agent {

std::string core_revise(const std::string& text, const base::Json& settings,
                        const std::string& api_key, const core::ReviseCall& call) {
  ReviseOptions options;
  options.prompt = call.prompt;
  options.prompt_id = call.prompt_id;
  options.timeout = call.timeout;
  options.on_text = call.on_text;
  return revise(text, settings, api_key, std::move(options));
}

}  // namespace agent
