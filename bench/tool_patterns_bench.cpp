// Every pattern the tool offer reads a message with, as it runs on every chat turn; target:
// all of them over a 2,000-character message in under 0.5 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "agent/tool_patterns.h"
#include "base/text.h"
#include "sample_texts.h"

namespace {

const std::vector<const base::Regex*>& request_patterns() {
  static const std::vector<const base::Regex*> patterns = {
      &agent::HISTORY_ASKED(), &agent::CATCH_UP_ASKED(), &agent::READ_LATER_ASKED(), &agent::TIME_ASKED(),
      &agent::TABS_ASKED(),    &agent::INBOX_ASKED(),    &agent::DAY_ASKED(),        &agent::TEXTS_ASKED(),
      &agent::FEED_ASKED(),    &agent::BROWSER_ASKED(),  &agent::CONTROL_ASKED(),    &agent::WORKFLOW_ASKED(),
      &agent::EVENT_ASKED(),   &agent::GIT_ASKED(),      &agent::PROMISED_WORDS(),   &agent::MAC_ASKED(),
      &agent::TASK_ASKED(),    &agent::DOC_EDIT_ASKED()};
  return patterns;
}

// Every request pattern, every topic's words and the built-in servers' words, as one turn
// reads its message with them.
void search_all(benchmark::State& state, const std::string& message) {
  for (auto _ : state) {
    agent::AskedIn asked(message);
    int found = 0;
    for (const base::Regex* pattern : request_patterns()) found += asked(*pattern) ? 1 : 0;
    for (const agent::TopicWords& topic : agent::TOPIC_WORDS()) found += asked(topic) ? 1 : 0;
    for (const auto& [url, words] : agent::MCP_WORDS()) found += asked(words) ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
}

void BM_OfferPatternsOnLongMessageAskingNothing(benchmark::State& state) {
  search_all(state, bench::longMessage());
}
BENCHMARK(BM_OfferPatternsOnLongMessageAskingNothing)->Unit(benchmark::kMicrosecond);

// A request at the end: what a pattern finds, it finds last.
void BM_OfferPatternsOnLongMessageAskingAtTheEnd(benchmark::State& state) {
  search_all(state, bench::longMessage("tell me when Dana writes about the flights, מחר ב-9"));
}
BENCHMARK(BM_OfferPatternsOnLongMessageAskingAtTheEnd)->Unit(benchmark::kMicrosecond);

}  // namespace
