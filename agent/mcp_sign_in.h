#pragma once
// The sign-in half of the MCP client: how a remote server that refuses a request signs in
// with OAuth 2.1 (protected-resource and authorization-server metadata, dynamic registration
// unless the user made a client on the server's site, PKCE in the default browser, a one-shot
// redirect catcher on the loopback, the code exchanged for tokens), and where the results
// live: the login keychain, service "Kelbrin MCP", one item of tokens per server and one of
// the values the user typed in Settings' Auth… sheet. Tokens are refreshed as they run out.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace agent::mcp {

inline constexpr std::string_view KEYCHAIN_SERVICE = "Kelbrin MCP";
inline constexpr int CALLBACK_PORT = 33418;
// The redirect a user registers on a server's site for a client of their own.
inline constexpr std::string_view CALLBACK = "http://127.0.0.1:33418/callback";
inline constexpr double SIGN_IN_TIMEOUT = 300;  // the longest wait for the browser's redirect

inline constexpr std::string_view SIGN_IN_UNFINISHED = "Sign in didn't finish";

// Makes the session layer send the Auth… header or the kept tokens, refresh them, and sign in
// from Connect. Called once at start-up.
void install_sign_in();

// The server's Auth… values: any of "header" ("Name: value"), "client_id", "client_secret".
base::Json credentials(const std::string& url);
// Keeps the trimmed non-empty values of those three keys (none left: the item goes) and
// starts the server's next session afresh.
void save_credentials(const std::string& url, const base::Json& given);
// Deletes the server's tokens and starts its next session afresh.
void sign_out(const std::string& url);
// For a server taken off the list: its session (and local process), tokens and Auth… values go.
void forget(const std::string& url);
// Whether an access token is kept for the server.
bool signed_in(const std::string& url);
// The whole browser sign-in, keeping the tokens; throws with the reason when it fails. Blocks
// while the user signs in (SIGN_IN_TIMEOUT at most): never on the main thread.
void sign_in(const std::string& url, const std::string& challenge);

struct Endpoints {
  std::string authorization_endpoint;
  std::string token_endpoint;
  std::optional<std::string> registration_endpoint;
  std::string scope;  // possibly empty
};
// The one-shot redirect catcher of a sign-in: it serves one request at a time on the loopback
// port (0: a free one) until a redirect with a code or an error arrives, and writes nothing to
// any log. Throws std::runtime_error when it cannot listen.
class RedirectCatcher {
 public:
  explicit RedirectCatcher(int port);
  ~RedirectCatcher();
  RedirectCatcher(const RedirectCatcher&) = delete;
  RedirectCatcher& operator=(const RedirectCatcher&) = delete;
  // "http://127.0.0.1:<port>/callback".
  std::string redirect() const;
  // The redirect's query, or nullopt when none came before the deadline.
  std::optional<std::map<std::string, std::string>> wait(double seconds);

 private:
  class Server;
  std::unique_ptr<Server> server_;
};

// The authorization server's endpoints and scope for the MCP server at the address.
Endpoints _endpoints(const std::string& url, const std::string& challenge);

namespace detail {

// The JSON object kept under that account of the service; empty when none or not JSON.
base::Json _load_keychain(const std::string& account);
// Replaces the item with the object, or deletes it when the object is empty.
void _save_keychain(const std::string& account, const base::Json& value);

// Where a well-known document of that name is looked for: path-inserted form first.
std::vector<std::string> _well_known(const std::string& url, std::string_view name);

// Stores a token endpoint's answer over what was kept before.
void _keep(const std::string& url, const base::Json& tokens, base::Json old);
// True when a new access token was obtained from the kept refresh token and stored.
bool _refresh(const std::string& url);

// URL-safe Base64 without padding, as PKCE and the state use it.
std::string _url_safe(std::string_view bytes);
// The S256 challenge of a PKCE verifier.
std::string _challenge(const std::string& verifier);

}  // namespace detail
}  // namespace agent::mcp
