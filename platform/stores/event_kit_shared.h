#pragma once
// What the event and reminder halves of the store share: the store's settings file, the
// user's own addresses and the access check.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stores/event_kit.h"

namespace platform::eventkit {

// The user's own addresses from eventkit.json's "me", compared without "mailto:" and case.
class Owner {
 public:
  static Owner read();
  bool owns(std::string_view url) const;

 private:
  std::vector<std::string> addresses_;
};

// Full access recorded for the kind of item.
bool may_use(EntityType type);
// Throws Error without it.
void require_access(EntityType type);

// The calendar (or list) eventkit.json names under the key, with its title; none when the key
// names none.
std::optional<CalendarRef> default_calendar(std::string_view key, const std::filesystem::path& folder);

}  // namespace platform::eventkit
