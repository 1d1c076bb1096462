#pragma once
// The folders of iCalendar files behind the simulated Mac's stores: read whole, changed one
// file at a time under the folder's lock. A file libical cannot read as a calendar is skipped
// with a log line and is never rewritten.
#include <libical/ical.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/stores/ics_events_reaching.h"

namespace platform::ics {

struct ComponentFree {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

struct CalendarFile {
  std::string id;     // the file's name without ".ics"
  std::string title;  // X-WR-CALNAME, else the id
  Component root;     // the VCALENDAR
};

// The readable calendars of the folder, in the order of their ids; with `reaching`, without the
// events that cannot reach those days (events_reaching).
std::vector<CalendarFile> read_folder(const std::filesystem::path& folder,
                                      std::optional<DayRange> reaching = std::nullopt);

// The title a calendar of that id has now: its X-WR-CALNAME, else the id.
std::string title_of(const std::filesystem::path& folder, const std::string& id);

// Runs change on the file's calendar as it stands (a new, empty one when the file is missing)
// and writes it back whole through "<id>.ics.tmp" and a rename, all under the folder's lock.
// Throws std::runtime_error for an unreadable file, and the write's error, leaving the file
// as it was.
void change_file(const std::filesystem::path& folder, const std::string& id,
                 const std::function<void(icalcomponent* calendar)>& change);

}  // namespace platform::ics
