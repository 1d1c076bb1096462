#pragma once
// HTTPS client on libcurl: TLS verified against the system trust store, connections kept for
// the whole process, so that a request from any thread reuses one a request to the same host
// left open.
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

struct HttpResponse;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  double timeout = 30;          // whole transfer, seconds; <= 0 none (use for streams)
  double connect_timeout = 10;  // seconds
  // For streams: abort when fewer than low_speed_bytes arrive per low_speed_time seconds.
  long low_speed_bytes = 0;
  long low_speed_time = 0;
  bool follow_redirects = false;
  int max_redirects = 5;
  // Schemes allowed for the URL and every redirect; empty allows http and https.
  std::vector<std::string> allowed_schemes;
  // Refuse, before the request goes out, a connection (the first or a redirect's) whose peer is
  // the machine itself or on a private network (base/peer_address.h): HttpError kind Refused.
  bool public_peers_only = false;
  std::string ca_file;          // extra trust anchor (tests' own certificate); empty: system store
  // Streamed body: called for each chunk as it arrives; return false to stop the transfer
  // (HttpError kind Aborted). When set, the response's body stays empty.
  std::function<bool(std::string_view)> on_body;
  // Called once with the status and headers, just before the first byte of the body (not
  // called for an answer without one). Returning false keeps this answer's body out of
  // on_body and in the response (an error answer the caller reads whole).
  std::function<bool(const HttpResponse& head)> on_head;
  // The most bytes of a body kept whole in the response; 0 for no limit. One announced past it
  // stops the transfer before it comes, one that grows past it as soon as it does: HttpError
  // kind TooLarge. A body streamed to on_body is its reader's to bound.
  std::uint64_t max_body = 0;
  // Polled while waiting; return true to abandon the request (HttpError kind Aborted).
  std::function<bool()> cancelled;
};

struct HttpResponse {
  long status = 0;
  std::string reason;  // the status line's phrase, or the standard one where HTTP/2 sends none
  std::multimap<std::string, std::string> headers;  // names lower-cased
  std::string body;
  std::string effective_url;
  std::string header(std::string_view name) const;  // first value, "" when absent
};

struct HttpError : std::runtime_error {
  enum class Kind { Connect, Timeout, Tls, Aborted, Scheme, Refused, TooLarge, Other };
  HttpError(Kind k, const std::string& what) : std::runtime_error(what), kind(k) {}
  Kind kind;
  int os_error = 0;             // the system's error number of a failed connect, 0 when none
  bool before_request = false;  // failed before the request went out (connect, TLS handshake)
};

// Throws HttpError for transport failures; any HTTP status is a response.
HttpResponse http_request(const HttpRequest& request);

// Percent-encoding for query strings and form bodies.
std::string url_encode(std::string_view s);
std::string url_decode(std::string_view s);

}  // namespace base
