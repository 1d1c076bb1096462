#pragma once
// Exchange rates for money conversions: the latest US-dollar rates of a public exchange-rate
// service, kept in memory and in a cache file, asked of the service at most once every 12 hours
// in the background, and waited for only while no rates were ever had.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/decimal.h"

namespace core {

inline constexpr std::string_view RATES_PATH = "~/.kelbrin_rates.json";
inline constexpr std::string_view RATES_URL = "/v6/latest/USD";
// Any service that answers the same JSON at RATES_URL will do; this one needs no key. The
// settings file has a fixed set of keys, so the host is the client's parameter.
inline constexpr std::string_view RATES_HOST = "https://open.er-api.com";
inline constexpr double RATES_STALE = 43'200;    // seconds
inline constexpr double RATES_TIME_LIMIT = 3;    // seconds for one request to the service
inline constexpr std::uint64_t RATES_ROOM = 1 << 20;  // the most bytes of the service's answer

// Units of each currency one US dollar buys, by currency code. Only positive numbers are kept.
using RateTable = std::map<std::string, Decimal, std::less<>>;

class ExchangeRates {
 public:
  // Runs a background refresh off the caller's thread; by default on a detached thread.
  using Spawn = std::function<void(std::function<void()>)>;

  explicit ExchangeRates(std::string host = std::string(RATES_HOST),
                         double time_limit = RATES_TIME_LIMIT, Spawn spawn = {});

  // The rates to convert with, or nothing. Without rates in memory it reads the cache file, and
  // when that is missing or not a rates file it asks the service and waits for the answer.
  // Rates more than RATES_STALE old are used while one background refresh replaces them.
  std::shared_ptr<const RateTable> rates();

  // Asks the service now. On success the rates in memory become the new ones, timed now, and
  // the cache file is rewritten whole; a failure is logged and changes nothing in memory.
  bool refresh_rates();

 private:
  struct State;
  static bool refresh(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_;
};

// The process's rates client, which money conversions use.
std::shared_ptr<ExchangeRates> exchange_rates();
// Replaces it (tests point it at a local service); nullptr restores a default client.
void set_exchange_rates(std::shared_ptr<ExchangeRates> client);

}  // namespace core
