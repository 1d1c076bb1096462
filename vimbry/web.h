#pragma once
// Web fetches of the tools. Every fetch marks the message as having read outside content,
// counts only an HTTP 200 answer as success, and reaches only http and https URLs (redirects
// included), so a URL chosen by the model never opens a local file or another scheme.
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/http.h"

namespace vimbry {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// The server answered with something other than 200: "HTTP <status>".
struct BadServerResponse : std::runtime_error {
  explicit BadServerResponse(long status);
  long status;
};

struct InvalidUrl : std::runtime_error {
  explicit InvalidUrl(std::string_view url);
};

// The time limit of get's requests in seconds: 10; tests shorten it to meet a slow server.
extern std::atomic<double> getTimeLimit;

// The most bytes of an answer read whole: a page, a service's data, a picture.
inline constexpr std::uint64_t answerRoom = 16 << 20;

// The GET request that get sends: the pairs (when any) replace the URL's query; getTimeLimit;
// the User-Agent agent. Throws InvalidUrl.
base::HttpRequest getRequest(std::string_view url, const QueryPairs& query = {},
                             std::string_view agent = "Orvessa");

// The body of a GET; throws InvalidUrl, base::HttpError or BadServerResponse.
std::string get(std::string_view url, const QueryPairs& query = {},
                std::string_view agent = "Orvessa");

// Sends a prepared request (tools that need another method, headers or time-out build their
// own) and returns the body, within answerRoom unless the request sets a cap of its own; sets
// fetched before anything is sent.
std::string load(base::HttpRequest request);

// Downloads a picture into the user's temporary folder as "kelbrin-<UUID>.<extension>" and adds
// its file URL to pictures. Throws the download's or the file's error, adding nothing.
void picture(std::string_view url);

}  // namespace vimbry
