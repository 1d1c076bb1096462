#include "core/day_counts.h"

#include <cmath>
#include <exception>

#include "base/clock.h"
#include "base/files.h"
#include "base/log.h"
#include "base/state_file.h"

namespace core {

std::filesystem::path STATS_PATH() { return base::files::home() / ".kelbrin_stats.json"; }
std::filesystem::path TIME_PATH() { return base::files::home() / ".kelbrin_time.json"; }

std::mutex& _STATS_LOCK() {
  static std::mutex lock;
  return lock;
}

namespace detail {

void write_by_day(const std::filesystem::path& path, const base::Json& days) {
  base::DumpOptions o;
  o.compact = true;
  o.ensure_ascii = true;
  base::files::write_atomic(path, base::dump(days, o), 0600);
}

base::Json added(const base::Json& value, double amount) {
  bool whole_amount = std::floor(amount) == amount && std::fabs(amount) < 9e15;
  if (value.is_number_integer() && whole_amount)
    return value.get<long long>() + static_cast<long long>(amount);
  if (value.is_number()) return value.get<double>() + amount;
  if (whole_amount) return static_cast<long long>(amount);
  return amount;
}

void _add_today(const std::filesystem::path& path, std::string_view key, double amount) {
  try {
    std::lock_guard lock(_STATS_LOCK());
    base::Json days = _by_day(path, base::StateUse::rewrite);
    std::string today = base::local_day_key(base::clock().time());
    base::Json& day = days[today];
    if (!day.is_object()) day = base::Json::object();
    std::string k(key);
    day[k] = added(day.contains(k) ? day[k] : base::Json(0), amount);
    write_by_day(path, days);
  } catch (const std::exception& e) {
    base::log::failed("Keeping the stats failed", e);
  }
}

}  // namespace detail

base::Json _by_day(const std::filesystem::path& path, base::StateUse use) {
  return base::read_json_state(path, base::Json::value_t::object, use).value_or(base::Json::object());
}

base::Json stats() { return _by_day(STATS_PATH()); }

void tally(std::string_view kind, double count) { detail::_add_today(STATS_PATH(), kind, count); }

void time_in(std::string_view app, double seconds) {
  detail::_add_today(TIME_PATH(), app, seconds);
}

}  // namespace core
