#include "core/usage.h"

#include <exception>

#include "base/clock.h"
#include "base/files.h"
#include "base/log.h"
#include "core/day_counts.h"
#include "core/settings.h"

namespace core {
namespace {

// A count as the vendor sent it: a missing, null or non-numeric one is 0.
long long tokens(const base::Json& u, const char* key) {
  auto it = u.find(key);
  if (it == u.end() || !it->is_number()) return 0;
  return it->get<long long>();
}

long long pair_sum(const base::Json& counts) {
  long long sum = 0;
  if (counts.is_array())
    for (const auto& n : counts)
      if (n.is_number()) sum += n.get<long long>();
  return sum;
}

}  // namespace

std::filesystem::path USAGE_PATH() { return base::files::home() / ".kelbrin_usage.json"; }

std::mutex& _USAGE_LOCK() {
  static std::mutex lock;
  return lock;
}

base::Json usage() { return detail::_by_day(USAGE_PATH()); }

void spent(const std::string& model, const base::Json& vendor_usage) {
  if (!vendor_usage.is_object()) return;
  long long in = tokens(vendor_usage, "input_tokens") + tokens(vendor_usage, "prompt_tokens") +
                 tokens(vendor_usage, "cache_read_input_tokens") +
                 tokens(vendor_usage, "cache_creation_input_tokens");
  long long out = tokens(vendor_usage, "output_tokens");
  if (out == 0) out = tokens(vendor_usage, "completion_tokens");
  if (in == 0 && out == 0) return;
  try {
    std::lock_guard lock(_USAGE_LOCK());
    base::Json days = usage();
    base::Json& day = days[base::local_day_key(base::clock().time())];
    if (!day.is_object()) day = base::Json::object();
    base::Json& entry = day[model.empty() ? std::string("?") : model];
    if (!entry.is_array() || entry.size() != 2) entry = base::Json::array({0, 0});
    entry[0] = detail::added(entry[0], static_cast<double>(in));
    entry[1] = detail::added(entry[1], static_cast<double>(out));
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
    for (const auto& [model, counts] : models.items()) total += pair_sum(counts);
  }
  return total;
}

bool over_cap() {
  auto s = settings();
  long long cap = s->value("monthly_token_cap", 0LL);
  return cap != 0 && month_tokens() >= cap;
}

}  // namespace core
