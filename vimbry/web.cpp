#include "vimbry/web.h"

#include "base/files.h"
#include "base/url.h"
#include "base/uuid.h"
#include "platform/system/temporary_directory.h"
#include "vimbry/state.h"

namespace vimbry {

std::atomic<double> getTimeLimit{10};

BadServerResponse::BadServerResponse(long status)
    : std::runtime_error("HTTP " + std::to_string(status)), status(status) {}

InvalidUrl::InvalidUrl(std::string_view url)
    : std::runtime_error("Not a valid URL: " + std::string(url)) {}

base::HttpRequest getRequest(std::string_view url, const QueryPairs& query,
                             std::string_view agent) {
  if (!base::url::parse(url)) throw InvalidUrl(url);
  base::HttpRequest request;
  if (query.empty()) {
    request.url = std::string(url);
  } else {
    auto built = base::url::with_query(url, query);
    if (!built) throw InvalidUrl(url);
    request.url = *built;
  }
  request.method = "GET";
  request.timeout = getTimeLimit;
  request.connect_timeout = getTimeLimit;
  request.headers = {{"User-Agent", std::string(agent)}};
  return request;
}

std::string get(std::string_view url, const QueryPairs& query, std::string_view agent) {
  return load(getRequest(url, query, agent));
}

std::string load(base::HttpRequest request) {
  fetched = true;
  request.follow_redirects = true;
  request.allowed_schemes = {"http", "https"};
  if (request.max_body == 0) request.max_body = answerRoom;
  base::HttpResponse response = base::http_request(request);
  if (response.status != 200) throw BadServerResponse(response.status);
  return std::move(response.body);
}

void picture(std::string_view url) {
  auto parts = base::url::parse(url);
  std::string extension = parts ? base::url::path_extension(parts->path) : "jpg";
  auto file = platform::temporary_directory() / ("kelbrin-" + base::uuid_string() + "." + extension);
  std::string bytes = get(url);
  base::files::write_atomic(file, bytes);
  pictures.with([&](std::vector<std::string>& list) {
    list.push_back(base::url::file_url(file.string()));
  });
}

}  // namespace vimbry
