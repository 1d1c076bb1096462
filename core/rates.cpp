#include "core/rates.h"

#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "base/clock.h"
#include "base/files.h"
#include "base/http.h"
#include "base/json.h"
#include "base/log.h"

namespace core {

struct ExchangeRates::State {
  std::string host;
  double time_limit;
  Spawn spawn;

  std::mutex mu;  // guards the two fields below; never held across a request or a file access
  std::shared_ptr<const RateTable> table;
  double at = 0;
};

namespace {

using base::Json;

struct Loaded {
  std::shared_ptr<const RateTable> table;
  double at;
};

// Rates that are not positive numbers are left out: a conversion through them has no answer.
std::shared_ptr<const RateTable> table_of(const Json& rates) {
  auto table = std::make_shared<RateTable>();
  for (const auto& [code, value] : rates.items()) {
    if (!value.is_number()) continue;
    // The number's shortest text, so 3.7 is 3.7 and not the binary double's expansion.
    std::optional<Decimal> rate = Decimal::parse(base::dump(value));
    if (rate && rate->is_finite() && !rate->is_zero() && !rate->is_negative()) {
      table->emplace(code, *rate);
    }
  }
  return table;
}

std::optional<Loaded> read_cache() {
  std::optional<std::string> text = base::files::read(base::files::expand(RATES_PATH));
  if (!text) return std::nullopt;
  std::optional<Json> data = base::try_parse_json(*text);
  if (!data || !data->is_object()) return std::nullopt;
  auto at = data->find("at");
  auto rates = data->find("rates");
  if (at == data->end() || !at->is_number() || rates == data->end() || !rates->is_object()) {
    return std::nullopt;
  }
  return Loaded{table_of(*rates), at->get<double>()};
}

void run_detached(std::function<void()> job) { std::thread(std::move(job)).detach(); }

std::mutex& client_mutex() {
  static std::mutex mu;
  return mu;
}

std::shared_ptr<ExchangeRates>& client() {
  static std::shared_ptr<ExchangeRates> current;
  return current;
}

}  // namespace

bool ExchangeRates::refresh(const std::shared_ptr<State>& state) {
  try {
    base::HttpRequest request;
    request.url = state->host + std::string(RATES_URL);
    request.timeout = state->time_limit;
    request.connect_timeout = state->time_limit;
    request.max_body = RATES_ROOM;
    const base::HttpResponse response = base::http_request(request);
    const Json data = base::parse_json(response.body);
    const bool good = data.is_object() && data.value("result", Json()) == "success";
    auto rates = data.is_object() ? data.find("rates") : data.end();
    if (!good || rates == data.end() || !rates->is_object()) {
      Json error = data.is_object() ? data.value("error-type", Json("no rates")) : Json("no rates");
      throw std::runtime_error(error.is_string() ? error.get<std::string>() : base::dump(error));
    }
    std::shared_ptr<const RateTable> table = table_of(*rates);
    const double now = base::clock().time();
    {
      std::lock_guard lock(state->mu);
      state->table = table;
      state->at = now;
    }
    base::files::write_atomic(base::files::expand(RATES_PATH),
                              base::dump(Json{{"at", now}, {"rates", *rates}}));
    return true;
  } catch (const std::exception& e) {
    base::log::failed("Exchange rates failed", e);
    return false;
  }
}

ExchangeRates::ExchangeRates(std::string host, double time_limit, Spawn spawn)
    : state_(std::make_shared<State>()) {
  state_->host = std::move(host);
  state_->time_limit = time_limit;
  state_->spawn = spawn ? std::move(spawn) : Spawn(run_detached);
}

std::shared_ptr<const RateTable> ExchangeRates::rates() {
  std::shared_ptr<const RateTable> table;
  {
    std::lock_guard lock(state_->mu);
    table = state_->table;
  }
  if (!table) {
    if (std::optional<Loaded> loaded = read_cache()) {
      std::lock_guard lock(state_->mu);
      if (!state_->table) {
        state_->table = loaded->table;
        state_->at = loaded->at;
      }
    } else {
      refresh(state_);
    }
  }
  bool stale = false;
  {
    std::lock_guard lock(state_->mu);
    table = state_->table;
    const double now = base::clock().time();
    // Timed now before the refresh starts, so a burst of conversions starts one refresh only.
    if (table && now - state_->at > RATES_STALE) {
      state_->at = now;
      stale = true;
    }
  }
  if (stale) state_->spawn([state = state_] { refresh(state); });
  return table;
}

bool ExchangeRates::refresh_rates() { return refresh(state_); }

std::shared_ptr<ExchangeRates> exchange_rates() {
  std::lock_guard lock(client_mutex());
  if (!client()) client() = std::make_shared<ExchangeRates>();
  return client();
}

void set_exchange_rates(std::shared_ptr<ExchangeRates> rates_client) {
  std::lock_guard lock(client_mutex());
  client() = std::move(rates_client);
}

}  // namespace core
