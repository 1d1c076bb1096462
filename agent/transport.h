#pragma once
// JSON POSTs to model vendors: retried while the vendor reports passing trouble, given up at
// once on everything else. Connections are kept per host by the HTTP client in base.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/http.h"
#include "base/json.h"

namespace agent {

inline constexpr int POST_TRIES = 4;
inline constexpr std::array<long, 7> RETRIED{408, 429, 500, 502, 503, 504, 529};
inline constexpr double CONNECT_TIMEOUT = 5;
// The most bytes of an answer read whole (a model's reply, an error answer, an MCP server's
// answer) and of one line of a stream, which carries one such answer at most.
inline constexpr std::uint64_t ANSWER_ROOM = 32 << 20;

using Headers = std::vector<std::pair<std::string, std::string>>;

// A connection not made within its limit: "no connection in 2s".
struct SlowConnect : base::HttpError {
  explicit SlowConnect(double limit);
};

// An answer with a status of 400 or more that was not, or no longer, retried.
struct HttpStatusError : std::runtime_error {
  HttpStatusError(long status, std::multimap<std::string, std::string> headers, std::string body,
                  std::string reason = {});
  long status;
  std::string reason;  // the status line's phrase
  std::multimap<std::string, std::string> headers;  // names lower-cased
  std::string body;
  std::string header(std::string_view name) const;
};

// A certificate file trusted besides the system's store (a test's own authority); empty
// trusts the system's store alone. Verification itself is never relaxed.
void set_extra_ca_file(std::string path);
std::string extra_ca_file();

namespace detail {

// POSTs `body` as JSON with `headers` (names sent in title case, "Content-Type" added).
// HTTPS connections are kept for the next request to the host; a plain HTTP request (the
// local server) has a connection of its own.
// `timeout` bounds each wait on the network, the connect at most CONNECT_TIMEOUT of it. With
// `on_body`, a successful answer's body streams to it and the response's body stays empty;
// `on_head` sees a successful answer's status and headers before its body's first chunk, and
// returning false reads that body whole instead. A body read whole past ANSWER_ROOM is refused
// (base::HttpError kind TooLarge).
// `tries` bounds the attempts: 1 for a request that may change something, which is sent once.
// Throws HttpStatusError, SlowConnect or base::HttpError once the request failed for good.
base::HttpResponse _post(const std::string& url, const base::Json& body, const Headers& headers,
                         double timeout,
                         const std::function<bool(std::string_view)>& on_body = {},
                         const std::function<bool(const base::HttpResponse&)>& on_head = {},
                         int tries = POST_TRIES);

// "x-api-key" -> "X-Api-Key".
std::string title_case(std::string_view name);

// The wait before the next attempt after a retried status: a plain-number retry-after (at
// most 30 s), else 2 to the power of the attempt.
double retry_wait(const std::string& retry_after, int attempt);

}  // namespace detail
}  // namespace agent
