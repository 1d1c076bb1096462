#include "vimbry/tools/places/whereabouts.h"

#include <charconv>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/text.h"
#include "platform/stores/location.h"
#include "platform/stores/map_kit.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools/endpoints.h"
#include "vimbry/web.h"

namespace vimbry::places {

namespace {

using platform::location::Location;

// The live updates and the time limit race; whichever ends first decides, and the other is
// stopped: the updates are cancelled, or the wait for the limit ends at once.
std::optional<Location> liveFix() {
  using platform::privacy::Authorization;
  const Authorization status = platform::location::authorization_status();
  if (status == Authorization::restricted || status == Authorization::denied) return std::nullopt;

  std::mutex mutex;
  std::condition_variable ended;
  bool over = false;
  std::optional<Location> fix;
  platform::location::LiveUpdates updates;
  std::thread listening([&] {
    std::optional<Location> found;
    try {
      while (auto update = updates.next()) {
        if (update->location) {
          found = update->location;
          break;
        }
        if (update->authorizationDenied) break;
      }
    } catch (const std::exception&) {
      // updates that fail end with no location, like updates that end
    }
    std::lock_guard lock(mutex);
    if (over) return;  // the time limit came first
    fix = found;
    over = true;
    ended.notify_all();
  });
  {
    std::unique_lock lock(mutex);
    base::clock().wait_until(lock, ended, base::clock().monotonic() + fixTimeLimit, [&] { return over; });
    over = true;
  }
  updates.cancel();
  listening.join();
  return fix;
}

std::string placeAt(const Location& fix) {
  try {
    auto items = platform::mapkit::reverse_geocode({fix.latitude, fix.longitude}, inHebrew ? "he" : "en");
    if (items.empty() || !items.front().address) return "";
    return items.front().address->fullAddress;
  } catch (const std::exception&) {
    return "";  // the position stands without a name
  }
}

// A decimal number written alone: white space around it, or anything after it, makes it none.
std::optional<double> parsedNumber(std::string_view piece) {
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || end != piece.data() + piece.size() || piece.empty()) return std::nullopt;
  return value;
}

std::optional<Whereabouts> byAddress() {
  auto body = json(get(tools::endpoint(tools::Endpoint::ipLocation)));
  const base::Json answer = body && body->is_object() ? *body : base::Json::object();
  std::vector<double> numbers;
  for (const auto& piece : base::text::split(text(answer, "loc"), ",")) {
    if (piece.empty()) continue;
    if (auto n = parsedNumber(piece)) numbers.push_back(*n);
  }
  if (numbers.size() != 2) return std::nullopt;
  std::vector<std::string> named;
  for (const char* key : {"city", "region", "country"}) {
    if (std::string part = text(answer, key); !part.empty()) named.push_back(part);
  }
  return Whereabouts{numbers[0], numbers[1], base::text::join(named, ", "), true};
}

}  // namespace

std::optional<Whereabouts> whereabouts() {
  if (auto fix = liveFix()) return Whereabouts{fix->latitude, fix->longitude, placeAt(*fix), false};
  return byAddress();
}

}  // namespace vimbry::places
