// getEvents reads the store afresh on every call and then writes a line and a card for each
// event it lists: "nextMonth" over a year's calendar, 25 events listed, must cost within 1.3
// times the store's bare query of the same thirty days, measured side by side in one run. So
// the date formats are made once per call, never once per event.
#include <benchmark/benchmark.h>

#include "base/clock.h"
#include "bench/year_calendar.h"
#include "platform/calendar.h"
#include "platform/event_kit.h"
#include "vimbry/state.h"
#include "vimbry/tools/calendar/events.h"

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

}  // namespace
