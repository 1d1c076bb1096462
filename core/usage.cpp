#include "core/usage.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>

#include "base/clock.h"
#include "base/files.h"
#include "base/log.h"
#include "core/day_counts.h"
#include "core/settings.h"

namespace core {
namespace {

constexpr long long MOST = std::numeric_limits<long long>::max();

// Counts only grow: a sum past the largest count stays there rather than wrapping negative.
long long plus(long long a, long long b) {
  long long sum;
  return __builtin_add_overflow(a, b, &sum) ? MOST : sum;
}

// A count as kept in the file: a whole number, a negative one (a hand edit) 0, and a fraction
// its whole part.
long long count_of(const base::Json& n) {
  if (n.is_number_unsigned()) return static_cast<long long>(std::min<std::uint64_t>(n.get<std::uint64_t>(), MOST));
  if (n.is_number_integer()) return std::max<long long>(n.get<long long>(), 0);
  if (n.is_number_float()) {
    const double d = n.get<double>();
    if (!(d > 0)) return 0;
    return d >= 9.2e18 ? MOST : static_cast<long long>(d);
  }
  return 0;
}

// A count as the vendor sent it: a whole number from 0 up, else 0 (missing, null, text, a
// fraction or a negative one cannot lower the month's total or switch the cap on).
long long tokens(const base::Json& u, const char* key) {
  auto it = u.find(key);
  if (it == u.end() || !it->is_number_integer()) return 0;
  return count_of(*it);
}

long long pair_sum(const base::Json& counts) {
  long long sum = 0;
  if (counts.is_array())
    for (const auto& n : counts) sum = plus(sum, count_of(n));
  return sum;
}

}  // namespace

std::filesystem::path USAGE_PATH() { return base::files::home() / ".kelbrin_usage.json"; }

std::mutex& _USAGE_LOCK() {
  static std::mutex lock;
  return lock;
}

base::Json usage() { return _by_day(USAGE_PATH()); }

void spent(const std::string& model, const base::Json& vendor_usage) {
  if (!vendor_usage.is_object()) return;
  long long in = 0;
  for (const char* key : {"input_tokens", "prompt_tokens", "cache_read_input_tokens",
                          "cache_creation_input_tokens"}) {
    in = plus(in, tokens(vendor_usage, key));
  }
  long long out = tokens(vendor_usage, "output_tokens");
  if (out == 0) out = tokens(vendor_usage, "completion_tokens");
  if (in == 0 && out == 0) return;
  try {
    std::lock_guard lock(_USAGE_LOCK());
    base::Json days = _by_day(USAGE_PATH(), base::StateUse::rewrite);
    base::Json& day = days[base::local_day_key(base::clock().time())];
    if (!day.is_object()) day = base::Json::object();
    base::Json& entry = day[model.empty() ? std::string("?") : model];
    if (!entry.is_array() || entry.size() != 2) entry = base::Json::array({0, 0});
    entry[0] = plus(count_of(entry[0]), in);
    entry[1] = plus(count_of(entry[1]), out);
    detail::write_by_day(USAGE_PATH(), days);
  } catch (const std::exception& e) {
    base::log::failed("Keeping the usage failed", e);
  }
}

long long month_tokens() {
  std::string month = base::local_day_key(base::clock().time()).substr(0, 7);
  long long total = 0;
  base::Json days = usage();
  for (const auto& [day, models] : days.items()) {
    if (day.rfind(month, 0) != 0 || !models.is_object()) continue;
    for (const auto& [model, counts] : models.items()) total = plus(total, pair_sum(counts));
  }
  return total;
}

bool over_cap() {
  auto s = settings();
  long long cap = s->value("monthly_token_cap", 0LL);
  return cap != 0 && month_tokens() >= cap;
}

}  // namespace core
