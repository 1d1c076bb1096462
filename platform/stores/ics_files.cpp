#include "platform/stores/ics_files.h"

#include <algorithm>
#include <stdexcept>

#include "base/files.h"
#include "base/log.h"

namespace platform::ics {
namespace {

namespace fs = std::filesystem;

fs::path file_of(const fs::path& folder, const std::string& id) { return folder / (id + ".ics"); }

// The VCALENDAR in the text, or null when libical finds none.
Component parsed(const std::string& text) {
  Component root(icalparser_parse_string(text.c_str()));
  if (root && icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) root.reset();
  return root;
}

std::string title_in(icalcomponent* root, const std::string& id) {
  for (icalproperty* p = icalcomponent_get_first_property(root, ICAL_X_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(root, ICAL_X_PROPERTY)) {
    const char* name = icalproperty_get_x_name(p);
    const char* value = icalproperty_get_x(p);
    if (name != nullptr && value != nullptr && std::string_view(name) == "X-WR-CALNAME") return value;
  }
  return id;
}

Component new_calendar() {
  Component root(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
  icalcomponent_add_property(root.get(), icalproperty_new_version("2.0"));
  icalcomponent_add_property(root.get(), icalproperty_new_prodid("-//Orvessa//Simulated Mac//EN"));
  return root;
}

}  // namespace

std::vector<CalendarFile> read_folder(const fs::path& folder, std::optional<DayRange> reaching) {
  std::vector<std::string> ids;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".ics" && entry.is_regular_file(error)) ids.push_back(entry.path().stem());
  }
  std::sort(ids.begin(), ids.end());
  std::vector<CalendarFile> calendars;
  for (const auto& id : ids) {
    auto text = base::files::read(file_of(folder, id));
    Component root = text ? parsed(reaching ? events_reaching(*text, *reaching) : *text) : nullptr;
    if (!root) {
      base::log::failed("Reading " + file_of(folder, id).string(), "not an iCalendar file, skipped");
      continue;
    }
    std::string title = title_in(root.get(), id);
    calendars.push_back({id, std::move(title), std::move(root)});
  }
  return calendars;
}

std::string title_of(const fs::path& folder, const std::string& id) {
  auto text = base::files::read(file_of(folder, id));
  Component root = text ? parsed(*text) : nullptr;
  return root ? title_in(root.get(), id) : id;
}

void change_file(const fs::path& folder, const std::string& id,
                 const std::function<void(icalcomponent* calendar)>& change) {
  if (id.empty() || id.find('/') != std::string::npos || id.front() == '.') {
    throw std::runtime_error("No such calendar: " + id);
  }
  base::files::make_private_dir(folder);
  base::files::FileLock lock(folder / ".lock");
  const fs::path file = file_of(folder, id);
  Component root;
  if (base::files::exists(file)) {
    auto text = base::files::read(file);
    if (text) root = parsed(*text);
    if (!root) throw std::runtime_error("The calendar file " + file.string() + " cannot be read.");
  } else {
    root = new_calendar();
  }
  change(root.get());
  std::unique_ptr<char, void (*)(void*)> text(icalcomponent_as_ical_string_r(root.get()), icalmemory_free_buffer);
  base::files::write_atomic(file, text ? text.get() : "");
}

}  // namespace platform::ics
