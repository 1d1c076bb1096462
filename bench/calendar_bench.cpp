// getEvents reads the store afresh on every call and then writes a line and a card for each
// event it lists: "nextMonth" over a year's calendar, 25 events listed, must cost within 1.3
// times the store's bare query of the same thirty days, measured side by side in one run. So
// the date formats are made once per call, never once per event.
#include <benchmark/benchmark.h>
#include <libical/ical.h>

#include <chrono>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/files.h"
#include "base/json.h"
#include "base/process.h"
#include "bench/elapsed.h"
#include "bench/year_calendar.h"
#include "platform/stores/calendar.h"
#include "platform/stores/event_kit.h"
#include "vimbry/state.h"
#include "vimbry/tools/calendar/events.h"
#include "vimbry_binary.h"

namespace {

// Tuesday 9 June 2026, 10:00 in New York.
class JuneMorning {
 public:
  JuneMorning() {
    today_ = *newYork_.date(2026, 6, 9, 0, 0);
    clock_->set_time(today_ + 10 * 3600);
    base::set_clock(clock_);
    vimbry::begin(vimbry::CommandLine({"vimbry"}));
  }
  ~JuneMorning() { base::set_clock(nullptr); }
  double today() const { return today_; }
  double monthLater() const { return newYork_.adding_days(today_, 30); }

 private:
  bench::YearCalendar year_;
  platform::Calendar newYork_{"America/New_York", "en_US"};
  std::shared_ptr<base::TestClock> clock_ = std::make_shared<base::TestClock>();
  double today_ = 0;
};

void BM_StoreQueryOfThirtyDays(benchmark::State& state) {
  JuneMorning june;
  std::size_t found = 0;
  for (auto _ : state) {
    platform::eventkit::EventStore store;
    found = store.events(june.today(), june.monthLater()).size();
  }
  state.counters["events"] = static_cast<double>(found);
}
BENCHMARK(BM_StoreQueryOfThirtyDays)->Unit(benchmark::kMillisecond);

void BM_GetEventsNextMonth(benchmark::State& state) {
  JuneMorning june;
  std::size_t bytes = 0;
  for (auto _ : state) {
    vimbry::cards.set({});
    bytes = vimbry::calendar::Events::call({vimbry::calendar::When::nextMonth, std::nullopt}).size();
  }
  state.counters["listed"] = static_cast<double>(vimbry::cards.get().size());
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GetEventsNextMonth)->Unit(benchmark::kMillisecond);

// One getEvents as the program runs it for a cloud model, end to end: a helper started for the
// tool run over a calendar of 5,000 events, to its result line. Beside it in each iteration,
// its anchors: libical's own parse of the same file, and a start of the same helper to its
// first line. Target: the run within 1.3 times the parse plus one start.
void BM_GetEventsRunOver5000Events(benchmark::State& state) {
  const std::string binary = bench::vimbryBinary();
  if (binary.empty()) {
    state.SkipWithError("build the vimbry target first");
    return;
  }
  bench::YearCalendar calendar(4960);
  base::ProcessOptions run;
  run.argv = {binary, "--chat", "--tool", "--stream"};
  base::ProcessOptions start;
  start.argv = {binary, "--translate"};
  start.merge_stderr = true;
  const std::string call =
      base::dump(base::Json{{"name", "getEvents"},
                            {"arguments", R"({"when":"nextMonth"})"},
                            {"message", "what's on next month?"},
                            {"hebrew", false},
                            {"fetched", false}}) +
      "\n";
  double runs = 0, parses = 0, starts = 0;
  for (auto _ : state) {
    auto began = std::chrono::steady_clock::now();
    {
      base::Child child(run);
      child.write(call);
      // Status lines ("Reading your calendar…") come first.
      std::optional<std::string> line;
      while ((line = child.read_line(30)) && !line->starts_with("{\"result\"")) {
      }
      if (!line) state.SkipWithError("no result line");
      child.wait(5);
    }
    runs += bench::seconds_since(began);

    began = std::chrono::steady_clock::now();
    std::string text = base::files::read(calendar.file()).value_or("");
    icalcomponent* root = icalparser_parse_string(text.c_str());
    benchmark::DoNotOptimize(root);
    icalcomponent_free(root);
    parses += bench::seconds_since(began);

    began = std::chrono::steady_clock::now();
    {
      base::Child child(start);
      benchmark::DoNotOptimize(child.read_line(5));
      child.wait(5);
    }
    starts += bench::seconds_since(began);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["run_ms"] = runs / n * 1000;
  state.counters["anchor_libical_parse_ms"] = parses / n * 1000;
  state.counters["anchor_helper_start_ms"] = starts / n * 1000;
  state.counters["over_target"] = runs / (1.3 * parses + starts);
}
BENCHMARK(BM_GetEventsRunOver5000Events)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
