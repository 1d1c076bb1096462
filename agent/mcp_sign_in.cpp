#include "agent/mcp_sign_in.h"

#include <httplib.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "agent/json_text.h"
#include "agent/mcp.h"
#include "base/base64.h"
#include "base/clock.h"
#include "base/html_escape.h"
#include "base/http.h"
#include "base/regex.h"
#include "base/text.h"
#include "platform/desktop/workspace.h"
#include "platform/security/keychain.h"

namespace agent::mcp {
namespace {

using base::Json;
namespace keychain = platform::keychain;

constexpr std::string_view kLoopback = "127.0.0.1";
constexpr std::size_t kVerifierBytes = 48;
constexpr std::size_t kStateBytes = 16;

std::string auth_account(const std::string& url) { return "auth " + url; }

// One lock per server around every change of its token item, so that a refresh that ends
// after a sign-out (or a second refresh) cannot bring back what was just replaced.
std::mutex& server_lock(const std::string& url) {
  static std::mutex registry_mu;
  static std::map<std::string, std::unique_ptr<std::mutex>> locks;
  std::lock_guard guard(registry_mu);
  auto& slot = locks[url];
  if (!slot) slot = std::make_unique<std::mutex>();
  return *slot;
}

// Codes, verifiers, client secrets and tokens go only where nobody between can read them; the
// browser is sent only to such an address too (never a script or a file).
void require_safe(std::string_view what, const std::string& address) {
  if (detail::carries_credentials(address)) return;
  throw std::runtime_error(fmt::format(
      "The {} {} is neither https nor on this computer, so Orvessa does not sign in through it",
      what, address));
}

std::string random_url_safe(std::size_t bytes) {
  std::string raw(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size())) != 1)
    throw std::runtime_error("no random bytes for the sign-in");
  return detail::_url_safe(raw);
}

// A parameter of a WWW-Authenticate challenge, written name="value"; empty when absent.
std::string challenge_parameter(const std::string& challenge, const base::Regex& pattern) {
  auto found = pattern.search(challenge);
  return found ? found->group(1) : std::string();
}
const base::Regex& resource_metadata_parameter() {
  static const base::Regex pattern(R"re(\bresource_metadata="([^"]*)")re");
  return pattern;
}
const base::Regex& scope_parameter() {
  static const base::Regex pattern(R"re(\bscope="([^"]*)")re");
  return pattern;
}

// "https://host:port" and the path without its query, fragment or trailing "/".
std::pair<std::string, std::string> root_and_path(const std::string& url) {
  const std::size_t scheme_end = url.find("://");
  const std::size_t host_start = scheme_end == std::string::npos ? 0 : scheme_end + 3;
  std::size_t rest = url.find_first_of("/?#", host_start);
  if (rest == std::string::npos) rest = url.size();
  std::string path = url.substr(rest, url.find_first_of("?#", rest) - rest);
  while (!path.empty() && path.back() == '/') path.pop_back();
  return {url.substr(0, rest), path};
}

std::string form_query(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<std::string> parts;
  for (const auto& [name, value] : pairs)
    parts.push_back(base::url_encode(name) + "=" + base::url_encode(value));
  return base::text::join(parts, "&");
}

std::string callback_page(const std::map<std::string, std::string>& answer) {
  const bool signed_in = answer.count("code") > 0;
  const auto error = answer.find("error");
  const std::string heading =
      signed_in ? "Signed in"
                : "Sign in failed: " +
                      base::text::html_escape(error != answer.end() ? error->second : "");
  return fmt::format(
      "<!doctype html><html><head><meta charset=\"utf-8\"><title>Orvessa</title></head>"
      "<body style=\"font: 16px -apple-system, system-ui, sans-serif; text-align: center; "
      "margin: 20vh 1em 0\"><h1 style=\"font-size: 16px\">{}</h1>"
      "<p>You can close this tab and go back to Orvessa.</p></body></html>",
      heading);
}

// The one-shot redirect server: it serves one request at a time on the loopback until a
// redirect with a code or an error arrives, and writes nothing to any log.
class Callback {
 public:
  explicit Callback(int port) {
    // The library's default shares the port (SO_REUSEPORT): a second sign-in, or another
    // program, could then bind it too and take the redirect. A lingering closed connection is
    // no reason to refuse, a live listener is.
    server_.set_socket_options([](socket_t sock) {
      const int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server_.new_task_queue = [] { return new httplib::ThreadPool(1); };
    server_.set_read_timeout(1, 0);
    server_.set_keep_alive_max_count(1);
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      do_GET(request, response);
    });
    const std::string host(kLoopback);
    if (port == 0) {
      errno = 0;
      port_ = server_.bind_to_any_port(host);
    } else {
      errno = 0;
      port_ = server_.bind_to_port(host, port) ? port : -1;
    }
    if (port_ <= 0) {
      const int why = errno;
      throw std::runtime_error(fmt::format("Could not listen on {}:{}: {}", host, port,
                                           why != 0 ? std::strerror(why) : "the port is taken"));
    }
    serving_ = std::thread([this] {
      server_.listen_after_bind();
      ended_ = true;
    });
    // A stop() before the server runs would be lost and leave it serving for ever.
    while (!server_.is_running() && !ended_) std::this_thread::yield();
  }
  ~Callback() {
    server_.stop();
    if (serving_.joinable()) serving_.join();
  }
  Callback(const Callback&) = delete;
  Callback& operator=(const Callback&) = delete;

  std::string redirect() const { return fmt::format("http://{}:{}/callback", kLoopback, port_); }

  // The redirect's query, or nullopt when none came before the deadline.
  std::optional<std::map<std::string, std::string>> wait(double seconds) {
    std::unique_lock lock(mu_);
    base::clock().wait_until(lock, cv_, base::clock().monotonic() + seconds,
                             [&] { return answer_.has_value(); });
    return answer_;
  }

 private:
  void do_GET(const httplib::Request& request, httplib::Response& response) {
    std::map<std::string, std::string> query;
    for (const auto& [name, value] : request.params) query[name] = value;  // the last one wins
    if (!query.count("code") && !query.count("error")) {
      response.status = 404;  // a browser's second request, such as for an icon
      return;
    }
    response.status = 200;
    response.set_content(callback_page(query), "text/html; charset=utf-8");
    {
      std::lock_guard lock(mu_);
      if (!answer_) answer_ = std::move(query);
    }
    cv_.notify_all();
  }

  httplib::Server server_;
  int port_ = -1;
  std::thread serving_;
  std::atomic<bool> ended_ = false;
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<std::map<std::string, std::string>> answer_;
};

// The token endpoint's answer, which must carry an access token.
Json token_answer(const std::string& endpoint, const Json& form) {
  Json answer = detail::_json(endpoint, form, {}, true);
  if (string_at(answer, "access_token").empty())
    throw std::runtime_error("The server's token answer holds no access token");
  return answer;
}

// _keep with the server's lock held.
void keep_locked(const std::string& url, const Json& tokens, Json old) {
  Json kept = old.is_object() ? std::move(old) : Json::object();
  kept["access_token"] = tokens["access_token"];
  if (tokens.contains("refresh_token") && tokens["refresh_token"].is_string()) {
    kept["refresh_token"] = tokens["refresh_token"];
  } else if (!kept.contains("refresh_token")) {
    kept["refresh_token"] = nullptr;
  }
  const auto lifetime = tokens.find("expires_in");
  if (lifetime != tokens.end() && lifetime->is_number()) {
    kept["expires_at"] = base::clock().time() + lifetime->get<double>() - 30;
  } else {
    kept["expires_at"] = nullptr;
  }
  detail::_save_keychain(url, kept);
}

}  // namespace

void install_sign_in() {
  SignIn hooks;
  hooks.credentials = credentials;
  hooks.tokens = detail::_load_keychain;
  hooks.refresh = detail::_refresh;
  hooks.sign_in = sign_in;
  set_sign_in(std::move(hooks));
}

base::Json credentials(const std::string& url) { return detail::_load_keychain(auth_account(url)); }

void save_credentials(const std::string& url, const base::Json& given) {
  Json kept = Json::object();
  for (const char* key : {"header", "client_id", "client_secret"}) {
    const std::string value = base::text::strip(string_at(given, key));
    if (!value.empty()) kept[key] = value;
  }
  detail::_save_keychain(auth_account(url), kept);
  _drop(url);
}

void sign_out(const std::string& url) {
  {
    std::lock_guard guard(server_lock(url));
    detail::_save_keychain(url, Json::object());
  }
  _drop(url);
}

void forget(const std::string& url) {
  _drop(url);
  std::lock_guard guard(server_lock(url));
  detail::_save_keychain(url, Json::object());
  detail::_save_keychain(auth_account(url), Json::object());
}

bool signed_in(const std::string& url) {
  return !string_at(detail::_load_keychain(url), "access_token").empty();
}

void sign_in(const std::string& url, const std::string& challenge) {
  const Endpoints endpoints = _endpoints(url, challenge);
  const Json given = credentials(url);
  std::string client_id = string_at(given, "client_id");
  std::string client_secret = string_at(given, "client_secret");
  const bool own_client = !client_id.empty();
  if (!own_client && !endpoints.registration_endpoint) {
    throw std::runtime_error(fmt::format(
        "This server doesn't let apps register: make an OAuth app on its site with the redirect "
        "{}, then put its client ID in Auth…",
        CALLBACK));
  }
  require_safe("sign-in page", endpoints.authorization_endpoint);
  require_safe("token address", endpoints.token_endpoint);
  if (!own_client) require_safe("registration address", *endpoints.registration_endpoint);

  RedirectCatcher callback(own_client ? CALLBACK_PORT : 0);
  const std::string redirect = callback.redirect();
  if (!own_client) {
    Json registration{{"client_name", "Orvessa"},
                      {"redirect_uris", Json::array({redirect})},
                      {"grant_types", Json::array({"authorization_code", "refresh_token"})},
                      {"response_types", Json::array({"code"})},
                      {"token_endpoint_auth_method", "none"}};
    Json client = detail::_json(*endpoints.registration_endpoint, registration);
    client_id = string_at(client, "client_id");
    client_secret = string_at(client, "client_secret");
    if (client_id.empty()) throw std::runtime_error("The server's registration gave no client ID");
  }

  const std::string verifier = random_url_safe(kVerifierBytes);
  const std::string state = random_url_safe(kStateBytes);
  std::vector<std::pair<std::string, std::string>> query{
      {"response_type", "code"},
      {"client_id", client_id},
      {"redirect_uri", redirect},
      {"state", state},
      {"code_challenge", detail::_challenge(verifier)},
      {"code_challenge_method", "S256"},
      {"resource", url}};
  if (!endpoints.scope.empty()) query.emplace_back("scope", endpoints.scope);
  const std::string& page = endpoints.authorization_endpoint;
  platform::workspace::open_url(page + (page.find('?') == std::string::npos ? "?" : "&") +
                                form_query(query));

  const auto answer = callback.wait(SIGN_IN_TIMEOUT);
  auto value = [&](const char* key) {
    if (!answer) return std::string();
    auto it = answer->find(key);
    return it != answer->end() ? it->second : std::string();
  };
  if (value("state") != state || value("code").empty()) {
    std::string why = value("error_description");
    if (why.empty()) why = value("error");
    throw std::runtime_error(why.empty() ? std::string(SIGN_IN_UNFINISHED) : why);
  }

  Json form{{"grant_type", "authorization_code"},
            {"code", value("code")},
            {"redirect_uri", redirect},
            {"code_verifier", verifier},
            {"client_id", client_id},
            {"resource", url}};
  if (!client_secret.empty()) form["client_secret"] = client_secret;
  const Json tokens = token_answer(endpoints.token_endpoint, form);
  detail::_keep(url, tokens,
                Json{{"client_id", client_id},
                     {"client_secret", client_secret.empty() ? Json() : Json(client_secret)},
                     {"token_endpoint", endpoints.token_endpoint}});
  _drop(url);
}

class RedirectCatcher::Server : public Callback {
 public:
  using Callback::Callback;
};

RedirectCatcher::RedirectCatcher(int port) : server_(std::make_unique<Server>(port)) {}
RedirectCatcher::~RedirectCatcher() = default;
std::string RedirectCatcher::redirect() const { return server_->redirect(); }
std::optional<std::map<std::string, std::string>> RedirectCatcher::wait(double seconds) {
  return server_->wait(seconds);
}

namespace detail {

base::Json _load_keychain(const std::string& account) {
  auto item = keychain::find(std::string(KEYCHAIN_SERVICE), account);
  if (!item) return Json::object();
  auto parsed = base::try_parse_json(item->password);
  return parsed && parsed->is_object() ? *parsed : Json::object();
}

void _save_keychain(const std::string& account, const base::Json& value) {
  const std::string service(KEYCHAIN_SERVICE);
  const keychain::Status removed = keychain::remove(service, account);
  keychain::Status stored = removed;
  if (value.is_object() && !value.empty()) {
    const std::string text = base::dump(value);
    stored = keychain::add({service, account, text});
    if (stored == keychain::Status::duplicate) stored = keychain::update(service, account, text);
  }
  if (stored == keychain::Status::failed)
    throw std::runtime_error("The keychain could not be written");
}

std::vector<std::string> _well_known(const std::string& url, std::string_view name) {
  const auto [root, path] = root_and_path(url);
  const std::string base = root + "/.well-known/" + std::string(name);
  if (path.empty()) return {base};
  return {base + path, base};
}

}  // namespace detail

Endpoints _endpoints(const std::string& url, const std::string& challenge) {
  std::vector<std::string> resource_candidates;
  if (std::string named = challenge_parameter(challenge, resource_metadata_parameter()); !named.empty())
    resource_candidates.push_back(named);
  for (auto& candidate : detail::_well_known(url, "oauth-protected-resource"))
    resource_candidates.push_back(std::move(candidate));
  // Discovery asks only addresses that could carry a sign-in, as the later requests must.
  std::erase_if(resource_candidates, [](const auto& a) { return !detail::carries_credentials(a); });
  const Json resource = detail::_first(resource_candidates).value_or(Json::object());

  std::string issuer = url;
  if (resource.is_object() && resource.contains("authorization_servers") &&
      resource["authorization_servers"].is_array() && !resource["authorization_servers"].empty() &&
      resource["authorization_servers"][0].is_string()) {
    issuer = resource["authorization_servers"][0].get<std::string>();
  }
  std::vector<std::string> server_candidates = detail::_well_known(issuer, "oauth-authorization-server");
  for (auto& candidate : detail::_well_known(issuer, "openid-configuration"))
    server_candidates.push_back(std::move(candidate));
  std::erase_if(server_candidates, [](const auto& a) { return !detail::carries_credentials(a); });

  Endpoints endpoints;
  if (auto metadata = detail::_first(server_candidates)) {
    endpoints.authorization_endpoint = string_at(*metadata, "authorization_endpoint");
    endpoints.token_endpoint = string_at(*metadata, "token_endpoint");
    if (std::string registration = string_at(*metadata, "registration_endpoint"); !registration.empty())
      endpoints.registration_endpoint = registration;
  } else {
    const std::string root = root_and_path(issuer).first;
    endpoints.authorization_endpoint = root + "/authorize";
    endpoints.token_endpoint = root + "/token";
    endpoints.registration_endpoint = root + "/register";
  }

  endpoints.scope = challenge_parameter(challenge, scope_parameter());
  if (endpoints.scope.empty() && resource.contains("scopes_supported") &&
      resource["scopes_supported"].is_array()) {
    std::vector<std::string> scopes;
    for (const Json& scope : resource["scopes_supported"])
      if (scope.is_string()) scopes.push_back(scope.get<std::string>());
    endpoints.scope = base::text::join(scopes, " ");
  }
  return endpoints;
}

namespace detail {

void _keep(const std::string& url, const base::Json& tokens, base::Json old) {
  std::lock_guard guard(server_lock(url));
  keep_locked(url, tokens, std::move(old));
}

bool _refresh(const std::string& url) {
  const Json item = _load_keychain(url);
  const std::string refresh_token = string_at(item, "refresh_token");
  const std::string endpoint = string_at(item, "token_endpoint");
  const std::string client_id = string_at(item, "client_id");
  if (refresh_token.empty() || endpoint.empty() || client_id.empty()) return false;
  if (!carries_credentials(endpoint)) return false;
  Json form{{"grant_type", "refresh_token"},
            {"refresh_token", refresh_token},
            {"client_id", client_id},
            {"resource", url}};
  if (std::string secret = string_at(item, "client_secret"); !secret.empty())
    form["client_secret"] = secret;
  Json answer;
  try {
    answer = _json(endpoint, form, {}, true);
  } catch (const std::exception&) {
    return false;  // refused, unreachable or not JSON: the item stays as it was
  }
  if (string_at(answer, "access_token").empty())
    throw std::runtime_error("The server's token answer holds no access token");

  std::lock_guard guard(server_lock(url));
  Json now = _load_keychain(url);
  if (string_at(now, "refresh_token") != refresh_token) {
    // Signed out meanwhile (it stays so), or another refresh or sign-in got there first.
    const std::string access = string_at(now, "access_token");
    return !access.empty() && access != string_at(item, "access_token");
  }
  keep_locked(url, answer, std::move(now));
  return true;
}

std::string _url_safe(std::string_view bytes) {
  std::string text = base::base64(bytes);
  for (char& c : text) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

std::string _challenge(const std::string& verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return _url_safe(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

}  // namespace detail
}  // namespace agent::mcp
