// A calendar file as any program may leave in the stores (an imported invitation, a synced
// calendar), read the way the calendar tools read it: every occurrence of two months, repeating
// events expanded by RRULE, RDATE, EXDATE and RECURRENCE-ID, each series looked up by its
// identifier; and the same file as a reminder list, read for its open reminders and alarms.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz/scratch_home.h"
#include "platform/stores/event_kit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::make_scratch_home("calendar_fuzz");
  fuzz::set_time_zone("America/New_York");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = fuzz::bytes_of(data, size);
  fuzz::clear_scratch_home();
  fuzz::put("sim/privacy.json", R"({"status": {"events": "fullAccess", "reminders": "fullAccess"}})");
  fuzz::put("sim/eventkit.json", R"({"defaultCalendar": "work", "defaultList": "todo", "me": ["me@example.com"]})");
  fuzz::put("sim/calendars/work.ics", text);
  fuzz::put("sim/reminders/todo.ics", text);
  platform::eventkit::EventStore store;
  constexpr double MARCH = 1772323200;  // 1 March 2026, UTC
  std::set<std::string> series;
  for (const auto& event : store.events(MARCH, MARCH + 61 * 86400.0))
    if (series.insert(event.eventIdentifier).second) (void)store.eventWithIdentifier(event.eventIdentifier);
  (void)store.incompleteReminders();
  return 0;
}
