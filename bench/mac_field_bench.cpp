// What the core reads at every word end: the focused field's text and caret, through the back
// end, from a 2,000-character field of the simulated desktop.
#include <benchmark/benchmark.h>

#include "base/text.h"
#include "core/focused_field.h"
#include "mac/backend.h"
#include "platform/desktop/accessibility_sim.h"
#include "platform/desktop/workspace.h"
#include "platform/sim/sim_desktop.h"

namespace {

namespace ax = platform::ax;

// Mixed Hebrew, English and emoji, so the conversion between UTF-16 units and code points
// does its real work.
std::string field_text() {
  const std::string piece = "שלום, I'll be there at 5 😀 מחר בבוקר. ";
  std::string text;
  while (base::text::length(text) < 2000) text += piece;
  return base::text::slice(text, 0, 2000);
}

void BM_FocusedTextAndCaret(benchmark::State& state) {
  platform::sim::reset_desktop();
  pid_t pid = platform::sim::launch({0, "Notes", "com.apple.Notes", "/Applications/Notes.app"});
  platform::workspace::activate(pid);
  auto window = ax::sim::Node::make("AXWindow");
  auto field = ax::sim::TextField::make(field_text(), "AXTextArea");
  field->frame(100, 100, 600, 400);
  window->add(field);
  ax::sim::attach(pid, window);
  ax::sim::focus(pid, field);

  core::Backend& backend = *mac::load_backend();
  for (auto _ : state) {
    auto [ref, text] = backend.field().focused_text();
    auto caret = backend.field().caret(ref);
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(caret);
  }
  platform::sim::reset_desktop();
}
BENCHMARK(BM_FocusedTextAndCaret)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
