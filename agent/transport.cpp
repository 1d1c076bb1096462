#include "agent/transport.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "base/clock.h"
#include "base/text.h"
#include "core/debug_log.h"

namespace agent {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::mutex extra_ca_mu;
std::string extra_ca;

bool retried(long status) {
  return std::find(RETRIED.begin(), RETRIED.end(), status) != RETRIED.end();
}

// A connect that may go better on the next try: refused, too slow, or no local address free.
bool passing_connect_trouble(const base::HttpError& e) {
  if (dynamic_cast<const SlowConnect*>(&e)) return true;
  return e.before_request && (e.os_error == ECONNREFUSED || e.os_error == EADDRNOTAVAIL);
}

}  // namespace

SlowConnect::SlowConnect(double limit)
    : base::HttpError(Kind::Timeout, fmt::format("no connection in {}s", limit)) {
  before_request = true;
}

HttpStatusError::HttpStatusError(long status_, std::multimap<std::string, std::string> headers_,
                                 std::string body_, std::string reason_)
    : std::runtime_error(fmt::format("HTTP Error {}", status_)),
      status(status_),
      reason(std::move(reason_)),
      headers(std::move(headers_)),
      body(std::move(body_)) {}

std::string HttpStatusError::header(std::string_view name) const {
  auto it = headers.find(lower(name));
  return it == headers.end() ? std::string() : it->second;
}

void set_extra_ca_file(std::string path) {
  std::lock_guard lock(extra_ca_mu);
  extra_ca = std::move(path);
}

std::string extra_ca_file() {
  std::lock_guard lock(extra_ca_mu);
  return extra_ca;
}

namespace detail {

std::string title_case(std::string_view name) {
  std::string out(name);
  bool start = true;
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    c = static_cast<char>(start ? std::toupper(u) : std::tolower(u));
    start = !std::isalnum(u);
  }
  return out;
}

double retry_wait(const std::string& retry_after, int attempt) {
  std::string digits = retry_after;
  if (auto dot = digits.find('.'); dot != std::string::npos) digits.erase(dot, 1);
  bool plain = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](unsigned char c) {
    return std::isdigit(c);
  });
  if (plain) return std::min(std::stod(retry_after), 30.0);
  return std::pow(2.0, attempt);
}

base::HttpResponse _post(const std::string& url, const base::Json& body, const Headers& headers,
                         double timeout, const std::function<bool(std::string_view)>& on_body,
                         const std::function<bool(const base::HttpResponse&)>& on_head, int tries) {
  base::HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.body = base::dump(body);  // non-ASCII escaped
  for (const auto& [name, value] : headers) request.headers.emplace_back(title_case(name), value);
  request.headers.emplace_back("Content-Type", "application/json");
  if (url.rfind("http://", 0) == 0) request.headers.emplace_back("Connection", "close");
  request.ca_file = extra_ca_file();
  request.max_body = ANSWER_ROOM;
  // Each wait on the network is bounded, not the exchange: a stream that keeps sending runs on.
  request.timeout = 0;
  const double connect_limit = std::min(timeout, CONNECT_TIMEOUT);
  request.connect_timeout = connect_limit;
  request.low_speed_bytes = 1;
  request.low_speed_time = std::max(1L, std::lround(std::ceil(timeout)));

  for (int attempt = 1;; ++attempt) {
    const double start = base::clock().monotonic();
    double head_ms = -1;
    auto millis = [&] { return std::lround((base::clock().monotonic() - start) * 1000); };
    request.on_head = [&](const base::HttpResponse& head) {
      head_ms = static_cast<double>(millis());
      if (head.status >= 400) return false;  // an error answer's body is read whole for the log
      return on_head ? on_head(head) : true;
    };
    request.on_body = on_body;
    base::HttpResponse response;
    try {
      try {
        response = base::http_request(request);
      } catch (const base::HttpError& e) {
        if (e.kind == base::HttpError::Kind::Timeout && e.before_request) {
          throw SlowConnect(connect_limit);
        }
        throw;
      }
    } catch (const base::HttpError& e) {
      if (e.kind == base::HttpError::Kind::Aborted) throw;  // the caller stopped it
      core::debug("POST failed", {base::Json{{"attempt", attempt},
                                             {"ms", millis()},
                                             {"reason", e.what()}}});
      const bool connect_trouble = passing_connect_trouble(e);
      if (!connect_trouble || attempt == 2 || attempt >= tries) throw;
      base::clock().sleep(0.5);
      continue;
    }
    if (head_ms < 0) head_ms = static_cast<double>(millis());
    if (response.status >= 400) {
      const std::string retry_after = response.header("retry-after");
      core::debug("POST failed",
                  {base::Json{{"attempt", attempt},
                              {"ms", millis()},
                              {"status", response.status},
                              {"retry-after", retry_after},
                              {"body", base::text::valid_utf8(response.body.substr(0, 2000))}}});
      if (attempt >= tries || !retried(response.status)) {
        throw HttpStatusError(response.status, std::move(response.headers),
                              std::move(response.body), std::move(response.reason));
      }
      base::clock().sleep(retry_wait(retry_after, attempt));
      continue;
    }
    if (core::debug_on()) {
      std::string request_id = response.header("x-request-id");
      if (request_id.empty()) request_id = response.header("request-id");
      core::debug("POST answered", {base::Json{{"attempt", attempt},
                                               {"status", response.status},
                                               {"ms to headers", std::lround(head_ms)},
                                               {"region", response.header("x-ms-region")},
                                               {"request id", request_id}}});
    }
    return response;
  }
}

}  // namespace detail
}  // namespace agent
