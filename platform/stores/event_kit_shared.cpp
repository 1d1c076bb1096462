#include "platform/stores/event_kit_shared.h"

#include "base/json.h"
#include "base/text.h"
#include "platform/stores/ics_files.h"
#include "platform/system/sim_dir.h"

namespace platform::eventkit {
namespace {

base::Json settings() { return read_sim_object(sim_dir() / "eventkit.json"); }

std::string bare_address(std::string_view url) {
  std::string address = base::text::lower(url);
  if (address.starts_with("mailto:")) address.erase(0, 7);
  return address;
}

}  // namespace

Owner Owner::read() {
  Owner me;
  const base::Json json = settings();
  if (auto it = json.find("me"); it != json.end() && it->is_array()) {
    for (const auto& address : *it) {
      if (address.is_string()) me.addresses_.push_back(bare_address(address.get<std::string>()));
    }
  }
  return me;
}

bool Owner::owns(std::string_view url) const {
  if (url.empty()) return false;
  std::string address = bare_address(url);
  for (const auto& mine : addresses_) {
    if (mine == address) return true;
  }
  return false;
}

bool may_use(EntityType type) {
  auto status = EventStore::authorizationStatus(type);
  return status == privacy::Authorization::fullAccess || status == privacy::Authorization::authorized;
}

void require_access(EntityType type) {
  if (!may_use(type)) {
    throw Error(type == EntityType::event ? "Access to the calendar is not allowed."
                                          : "Access to reminders is not allowed.");
  }
}

std::optional<CalendarRef> default_calendar(std::string_view key, const std::filesystem::path& folder) {
  const base::Json json = settings();
  auto it = json.find(std::string(key));
  if (it == json.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  std::string id = it->get<std::string>();
  return CalendarRef{id, ics::title_of(folder, id)};
}

}  // namespace platform::eventkit
