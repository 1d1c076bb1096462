#pragma once
// The chat's client of the Model Context Protocol. One session per server the user added: a
// remote server reached by its address over Streamable HTTP, or a local command started here
// and spoken to in JSON lines over its standard input and output. Tools are listed (every
// page, up to LIST_PAGES, kept 300 s per session, their names kept on disk), offered to the models as tool specs
// named by the server's slug, and called, with their results turned into text and at most one
// PNG picture.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agent/tool_types.h"
#include "agent/transport.h"
#include "base/json.h"

namespace base {
class Child;
}

namespace agent::mcp {

inline constexpr std::string_view PROTOCOL = "2025-06-18";
inline constexpr double TIMEOUT = 60;   // one HTTP request; one answer line of a local server
inline constexpr double LIST_FOR = 300;  // how long a session's tool list is reused
inline constexpr int LIST_PAGES = 100;   // the most pages of one tool listing
inline constexpr std::string_view KNOWN_PATH = "~/.kelbrin_mcp_tools.json";
inline constexpr std::pair<std::string_view, std::string_view> AGENT{"User-Agent", "Orvessa"};
inline constexpr std::uint64_t JSON_ROOM = 1 << 20;  // the most bytes of a plain JSON answer (_json)

struct PopularServer {
  std::string_view name;
  std::string_view endpoint;
};
// Well-known remote servers for Settings' Add Popular… menu, each at its own published address.
inline constexpr std::array<PopularServer, 20> POPULAR{{
    {"GitHub", "https://api.githubcopilot.com/mcp/"},
    {"Gmail", "https://gmailmcp.googleapis.com/mcp/v1"},
    {"Google Calendar", "https://calendarmcp.googleapis.com/mcp/v1"},
    {"Google Drive", "https://drivemcp.googleapis.com/mcp/v1"},
    {"Slack", "https://mcp.slack.com/mcp"},
    {"Notion", "https://mcp.notion.com/mcp"},
    {"Linear", "https://mcp.linear.app/mcp"},
    {"Jira and Confluence", "https://mcp.atlassian.com/v1/mcp"},
    {"Asana", "https://mcp.asana.com/v2/mcp"},
    {"monday", "https://mcp.monday.com/mcp"},
    {"ClickUp", "https://mcp.clickup.com/mcp"},
    {"Todoist", "https://ai.todoist.net/mcp"},
    {"Airtable", "https://mcp.airtable.com/mcp"},
    {"Figma", "https://mcp.figma.com/mcp"},
    {"Canva", "https://mcp.canva.com/mcp"},
    {"Vercel", "https://mcp.vercel.com"},
    {"Sentry", "https://mcp.sentry.dev/mcp"},
    {"Stripe", "https://mcp.stripe.com"},
    {"Zapier", "https://mcp.zapier.com/api/v1/connect"},
    {"Hugging Face", "https://huggingface.co/mcp"},
}};

inline constexpr std::string_view NEEDS_SIGN_IN = "needs sign in: Settings → Assistant";
inline constexpr std::string_view SIGN_IN_STATUS = "Needs sign in: Connect";
inline constexpr std::string_view SIGNED_OUT =
    "Failed: signed out of this server. The user signs in again in Orvessa's Settings → "
    "Assistant";
inline constexpr std::string_view HEADER_REFUSED = "The server refused the header in Auth…";
// The status of a server refusing a request whose Auth… header was not sent, because its
// address is plain http outside this computer.
inline constexpr std::string_view KEY_WITHHELD = "Key not sent: only over https or to this Mac";
inline constexpr std::string_view STREAM_ENDED = "The server's stream ended without an answer";
inline constexpr std::string_view EXITED = "The server exited";
inline constexpr std::string_view LIST_REPEATS = "The server's tool list gave one page cursor twice";
inline constexpr std::string_view LIST_ENDLESS = "The server's tool list runs past {} pages";

// The server wants a sign-in the program does not have, or refused the one it had. The text
// is the server's "WWW-Authenticate" challenge (empty when it sent none).
struct NeedsSignIn : std::runtime_error {
  explicit NeedsSignIn(const std::string& challenge) : std::runtime_error(challenge) {}
  std::string challenge() const { return what(); }
};

// What the session layer asks of the sign-in half before and after each HTTP request. Until
// sign-in is installed nothing is kept: no header, no tokens, no refresh, and a sign-in that
// cannot finish.
struct SignIn {
  // The server's Auth… values: any of "header" ("Name: value"), "client_id", "client_secret".
  std::function<base::Json(const std::string& url)> credentials;
  // The server's kept tokens: "access_token", "expires_at" (epoch seconds or null), ...
  std::function<base::Json(const std::string& url)> tokens;
  // True when a new access token was obtained and stored.
  std::function<bool(const std::string& url)> refresh;
  // The whole browser sign-in; throws when it fails.
  std::function<void(const std::string& url, const std::string& challenge)> sign_in;
};
// Installs the sign-in half; an empty slot gives nothing (no header, no tokens, no refresh, a
// sign-in that does not finish).
void set_sign_in(SignIn hooks);

// One server's session over Streamable HTTP. Requests of one client never overlap: its lock is
// held from taking an id until the answer is read.
class Client {
 public:
  explicit Client(std::string url);
  virtual ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  const std::string& url() const { return url_; }
  // The `result` of the answer to a request.
  base::Json request(const std::string& method, base::Json params = base::Json::object());
  // Opens the session.
  void initialize();
  // The server's tools as it describes them, listed again once the last listing is older than
  // LIST_FOR. A listing that comes back to a page cursor or runs past LIST_PAGES pages is an
  // error, so a server cannot keep it going for ever.
  std::vector<base::Json> list_tools();
  // A tool's result as text (and a picture), opening a session first when there is none.
  ToolResult call(const std::string& name, const base::Json& arguments);

 protected:
  // Sends one JSON-RPC message; the `result` of its answer, or nothing for a notification.
  // Called with the lock held.
  virtual std::optional<base::Json> _post(const base::Json& message, bool retry = true);
  // Initialize request and notification, with the lock held.
  void _initialize();
  bool ready_ = false;  // guarded by lock_

 private:
  base::Json _request(const std::string& method, base::Json params);  // lock held
  // What proved who asks: kept tokens (or nothing), the user's fixed header, or that header
  // held back from an address it may not travel to.
  enum class Proof { Tokens, Header, HeaderWithheld };
  Headers _headers(Proof& proof) const;

  const std::string url_;
  std::mutex lock_;  // plain, not re-entrant
  long ids_ = 0;                          // guarded by lock_
  std::optional<std::string> session_;   // guarded by lock_
  bool renewing_ = false;                // guarded by lock_: a lost session is being replaced
  struct Listing {
    std::vector<base::Json> tools;
    double listed = 0;  // epoch seconds; 0 before the first listing
  };
  std::mutex listing_mu_;  // the list and its time only, never held across a request
  Listing listing_;
};

// The output lines of a local server, handed over from its reader thread.
class LineQueue;

// A local server: a command line run through the user's login shell, spoken to in JSON lines.
class StdioClient final : public Client {
 public:
  using Client::Client;
  ~StdioClient() override;
  // Ends the running process, if any.
  void kill();

 protected:
  std::optional<base::Json> _post(const base::Json& message, bool retry = true) override;

 private:
  void _start();
  std::shared_ptr<base::Child> running_process();
  std::mutex process_mu_;  // the process and queue pointers, never held across a wait
  std::shared_ptr<base::Child> process_;
  std::shared_ptr<LineQueue> lines_;
};

// True when the text is a command to run here rather than an "https://" or "http://" address.
bool local(std::string_view url);
// A server's display name as a tool-name prefix and chat topic.
std::string slug(std::string_view name);
// The tool names the cache file holds for the server, in its order; empty when never listed.
std::vector<std::string> known(const std::string& url);

struct Server {
  std::string name;
  std::string url;
};
struct RunEntry {
  std::string url;        // the server's address or command
  std::string name;       // the tool's own name on the server
  bool read_only = false;  // the tool's annotations carry readOnlyHint true
};
struct Offer {
  std::vector<base::Json> specs;  // {name, description, parameters}
  std::map<std::string, RunEntry> run;
  std::vector<std::pair<std::string, std::string>> failed;  // (display name, reason)
};
// The tools of the servers, in their order; a server that fails is left out with its reason.
Offer tools(const std::vector<Server>& servers);
// A tool call on the server's registered client; failures become "Failed: " texts.
ToolResult call(const std::string& url, const std::string& name, const base::Json& arguments);
// (ok, words) for Settings' Status column: "N tools", "Needs sign in: Connect" or the error.
std::pair<bool, std::string> status(const std::string& url);
// (ok, words) for Connect: a fresh session and listing, signing in when the server asks.
std::pair<bool, std::string> check(const std::string& url);
// Forgets the server's client, ending a local server's process.
void _drop(const std::string& url);
// The server's tools, rewriting the cache file's entry when their names changed.
std::vector<base::Json> _listed(const std::string& url);

// The names of one offer: a tool's full name cut to 64 characters, and a "_2", "_3"...
// suffix (still within 64) when that name is taken already, so each call reaches its own
// tool. The caller takes each name given. Each cut name keeps the suffix it reached, so many
// tools of one name cost a look or two each rather than one per tool before them.
class OfferedNames {
 public:
  explicit OfferedNames(std::function<bool(const std::string&)> taken) : taken_(std::move(taken)) {}
  std::string operator()(const std::string& full);

 private:
  std::function<bool(const std::string&)> taken_;
  std::map<std::string, int> next_;  // a cut name -> the first suffix not yet found taken
};

namespace detail {

// Whether credentials may go to the address: https, or http that stays on this machine.
bool carries_credentials(const std::string& url);
// The registered client of the server, created on first use.
std::shared_ptr<Client> _client(const std::string& url);
// The answer's `result`, or an error with the answer's error message.
base::Json _result(const base::Json& answer);
// Moves each output line of a local server into the queue, then the end marker.
void _pipe(const std::shared_ptr<base::Child>& output, const std::shared_ptr<LineQueue>& queue);
// A plain JSON request: GET without data, else a POST of the data form-encoded or as JSON.
base::Json _json(const std::string& url, const std::optional<base::Json>& data = std::nullopt,
                 const Headers& headers = {}, bool form = false);
// The first of the addresses that answers a GET with JSON; nullopt when none does.
std::optional<base::Json> _first(const std::vector<std::string>& urls);

}  // namespace detail
}  // namespace agent::mcp
