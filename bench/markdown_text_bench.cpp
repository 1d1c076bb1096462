// A streamed answer is drawn whole again at every partial, up to ten times a second: the
// target is under 5 ms for the page drawing of a 10,000-character answer with a 20-row table,
// and under 1 ms for the native drawing of it.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/kit/rtf.h"
#include "ui/markdown_text.h"

namespace {

std::string answer_with_table() {
  std::string text = "## Summary of the quarter\n\nThe **numbers** below come from the *reports* "
                     "you shared, with `totals` checked twice. See [the sheet](https://example.com).\n\n"
                     "| Month | Region | Sales | Change |\n|---|---|---:|---:|\n";
  for (int row = 1; row <= 20; ++row)
    text += "| M" + std::to_string(row) + " | North | " + std::to_string(1000 + row * 37) +
            " | +" + std::to_string(row % 7) + "% |\n";
  text += "\n";
  int item = 1;
  while (text.size() < 9000) {
    text += "- Point " + std::to_string(item++) +
            ": the **regional** totals rose while costs held, so margins grew by a small step.\n";
    if (item % 8 == 0) text += "\nA paragraph between the lists, with some *italic* words.\n\n";
  }
  text += "\n```\nlet total = rows.map(r => r.sales).reduce((a, b) => a + b, 0);\n```\n";
  while (text.size() < 10000) text += "Closing words. ";
  return text;
}

void BM_MarkdownPageOfAnAnswerWithATable(benchmark::State& state) {
  const std::string text = answer_with_table();
  for (auto _ : state) benchmark::DoNotOptimize(ui::_markdown_page(text));
}
BENCHMARK(BM_MarkdownPageOfAnAnswerWithATable)->Unit(benchmark::kMillisecond);

void BM_MarkdownNativeOfAnAnswerWithATable(benchmark::State& state) {
  const std::string text = answer_with_table();
  for (auto _ : state) benchmark::DoNotOptimize(ui::_markdown(text));
}
BENCHMARK(BM_MarkdownNativeOfAnAnswerWithATable)->Unit(benchmark::kMillisecond);

void BM_RtfRoundTripOfAnAnswer(benchmark::State& state) {
  const auto styled = ui::_markdown_page(answer_with_table(), 13, ui::_LIGHT);
  for (auto _ : state) benchmark::DoNotOptimize(platform::rtf::read(platform::rtf::write(styled)));
}
BENCHMARK(BM_RtfRoundTripOfAnAnswer)->Unit(benchmark::kMillisecond);

}  // namespace
