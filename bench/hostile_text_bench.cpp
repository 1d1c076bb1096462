// Texts made to take quadratic time or memory: each must be read in well under a second, on
// the suggestion thread (the calculator) or when a page or an answer is shown (the converters).
#include <benchmark/benchmark.h>

#include "core/calculator.h"
#include "core/html_markdown.h"
#include "core/markdown_html.h"
#include "testing/hostile_text.h"

namespace {

template <class Convert>
void register_each(const char* prefix, const std::vector<testing::HostileText>& texts, Convert convert) {
  for (const testing::HostileText& hostile : texts) {
    benchmark::RegisterBenchmark((std::string(prefix) + "/" + hostile.name).c_str(),
                                 [text = hostile.text, convert](benchmark::State& state) {
                                   for (auto _ : state) benchmark::DoNotOptimize(convert(text));
                                 })
        ->Unit(benchmark::kMillisecond);
  }
}

const bool registered = [] {
  register_each("BM_HostileMarkdown", testing::hostile_markdown(),
                [](const std::string& t) { return core::markdown_html(t); });
  register_each("BM_HostileHtml", testing::hostile_html(),
                [](const std::string& t) { return core::html_markdown(t); });
  register_each("BM_HostileCalculatorLine", testing::hostile_calculator_lines(),
                [](const std::string& t) { return core::calculate(t); });
  return true;
}();

}  // namespace
