#include "memory/on_device_gates.h"

#include <fmt/format.h>

#include <thread>

#include "agent/apple_helper.h"
#include "base/text.h"

namespace memory {
namespace {

// The helper's answer read as yes or no. apple_run logs the question and the answer, and
// throws for a helper that cannot start, fails or runs out of time: all of those are yes.
bool says_yes(const std::string& prompt, double timeout) {
  try {
    return base::text::lower(agent::apple_run({}, prompt, timeout)).starts_with("yes");
  } catch (const std::exception&) {
    return true;
  }
}

}  // namespace

bool personal(const std::string& message, double timeout) {
  return says_yes(fmt::format(fmt::runtime(RECALL_GATE_PROMPT), message), timeout);
}

std::vector<std::string> relevant(const std::string& question,
                                  const std::vector<std::string>& found, double timeout) {
  std::vector<char> keep(found.size(), 0);
  {
    std::vector<std::jthread> workers;
    workers.reserve(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      workers.emplace_back([&, i] {
        const std::string prompt = fmt::format(fmt::runtime(RELEVANT_PROMPT), question,
                                               base::text::strip(found[i]));
        keep[i] = says_yes(prompt, timeout);
      });
    }
  }
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (keep[i]) kept.push_back(found[i]);
  }
  return kept;
}

}  // namespace memory
