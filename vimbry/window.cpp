#include "vimbry/window.h"

#include <exception>
#include <string>

#include "vimbry/debug_log.h"
#include "vimbry/model.h"

namespace vimbry {

namespace fm = platform::fm;

namespace {

constexpr int roomToAnswer = 1000;
constexpr int windowWithoutSize = 4096;

template <class Subject>
int counted(const Subject& subject) {
  try {
    return model().tokenCount(subject);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

fm::Transcript conversation(const Chat& chat, const Tools& tools, std::size_t dropping) {
  std::vector<fm::ToolDefinition> definitions;
  for (const auto& tool : tools) definitions.push_back(fm::ToolDefinition::of(*tool));
  fm::Transcript entries{fm::TranscriptEntry::instructions({chat.instructions}, std::move(definitions))};
  for (std::size_t i = dropping; i < chat.turns.size(); ++i) {
    const auto& turn = chat.turns[i];
    if (turn.size() != 2) continue;
    entries.push_back(fm::TranscriptEntry::prompt({turn[0]}, fm::GenerationOptions{}));
    entries.push_back(fm::TranscriptEntry::response(turn[1]));
  }
  return entries;
}

bool fits(const Chat& chat, const Tools& tools, const fm::Prompt& prompt, std::size_t dropping) {
  if (!fm::osVersion().atLeast(26, 4)) return true;
  long needed = counted(conversation(chat, tools, dropping));
  needed += counted(tools);
  needed += counted(prompt);
  return model().contextSize().value_or(windowWithoutSize) >= needed + roomToAnswer;
}

Fitting fitWindow(const Fits& fits, std::size_t count) {
  if (fits(0)) return {0, true};
  std::size_t lo = 0;
  std::size_t hi = count;
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (fits(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  if (lo > 0) debugLog(std::to_string(lo) + " oldest turns dropped to fit the on-device window");
  if (lo < count) return {lo, true};
  return {lo, fits(count)};
}

}  // namespace vimbry
