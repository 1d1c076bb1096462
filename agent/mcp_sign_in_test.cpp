#include "agent/mcp_sign_in.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include <fmt/format.h>

#include "agent/mcp.h"
#include "base/clock.h"
#include "base/http.h"
#include "base/log.h"
#include "base/process.h"
#include "base/text.h"
#include "platform/desktop/workspace.h"
#include "platform/security/keychain.h"
#include "platform/system/sim_dir.h"
#include "platform/system/system_programs.h"
#include "testing/eventually.h"
#include "testing/fixtures/temp_home.h"
#include "testing/mcp_peer.h"

namespace agent::mcp {
namespace {

namespace fs = std::filesystem;
using base::Json;
using testing::McpHttpPeer;
using ::testing::eventually;
using Check = std::pair<bool, std::string>;

// The query of an address as (name, value) pairs in their order, decoded.
std::vector<std::pair<std::string, std::string>> query_pairs(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  const std::size_t mark = text.find('?');
  for (const std::string& part : base::text::split(mark == std::string::npos ? text : text.substr(mark + 1), "&")) {
    const std::size_t eq = part.find('=');
    pairs.emplace_back(base::url_decode(part.substr(0, eq)),
                       eq == std::string::npos ? "" : base::url_decode(part.substr(eq + 1)));
  }
  return pairs;
}
std::vector<std::string> names_of(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<std::string> names;
  for (const auto& pair : pairs) names.push_back(pair.first);
  return names;
}
std::string value_of(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& name) {
  for (const auto& [key, value] : pairs)
    if (key == name) return value;
  return {};
}

base::HttpResponse get(const std::string& url, bool follow = false) {
  base::HttpRequest request;
  request.url = url;
  request.follow_redirects = follow;
  return base::http_request(request);
}

// Every test has its own home (and so its own file keychain) and the sign-in installed; the
// browser is the simulated Mac's, which only records what it is asked to open.
class McpSignIn : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    if (!base::find_program("node")) GTEST_SKIP() << "node is not installed: the MCP peers cannot run";
    if (auto why = testing::mcp_peers_missing()) FAIL() << *why;
    if (const char* chosen = std::getenv("KELBRIN_KEYCHAIN")) old_keychain_ = chosen;
    setenv("KELBRIN_KEYCHAIN", "file", 1);
    if (const char* shell = std::getenv("SHELL")) old_shell_ = shell;
    setenv("SHELL", "/bin/bash", 1);  // local servers run through the login shell
    platform::sim::reset_workspace();
    base::log::set_sink([this](std::string_view line) {
      std::lock_guard guard(log_mu_);
      log_.emplace_back(line);
    });
    install_sign_in();
  }
  void TearDown() override {
    for (const auto& url : used_) _drop(url);
    set_sign_in({});
    base::log::set_sink({});
    base::set_clock(nullptr);
    restore("KELBRIN_KEYCHAIN", old_keychain_);
    restore("SHELL", old_shell_);
  }

  std::unique_ptr<McpHttpPeer> server(std::map<std::string, std::string> env = {}) {
    McpHttpPeer::Options options;
    options.record = record;
    options.env = std::move(env);
    auto peer = std::make_unique<McpHttpPeer>(McpHttpPeer::Kind::OAuth, options);
    used_.push_back(peer->url());
    return peer;
  }
  static void control(const McpHttpPeer& peer, const std::string& what) {
    base::HttpRequest request;
    request.method = "POST";
    request.url = peer.root() + "/control/" + what;
    ASSERT_EQ(base::http_request(request).status, 200);
  }
  // The requests the fixture answered, in order.
  std::vector<Json> requests() const {
    std::vector<Json> out;
    for (const Json& entry : testing::recorded(record))
      if (entry.contains("path")) out.push_back(entry);
    return out;
  }
  std::vector<Json> requests_to(const std::string& path) const {
    std::vector<Json> out;
    for (const Json& entry : requests())
      if (entry["path"] == path) out.push_back(entry);
    return out;
  }

  // Connect, on a thread of its own as Settings runs it.
  static std::future<Check> connect(const std::string& url) {
    return std::async(std::launch::async, [url] { return check(url); });
  }
  // The address the browser was sent to, once it was.
  std::string opened() {
    EXPECT_TRUE(eventually([&] { return platform::sim::opened_urls().size() > pages_seen_; }))
        << "no sign-in page was opened";
    auto urls = platform::sim::opened_urls();
    return urls.size() > pages_seen_ ? urls[pages_seen_++] : std::string();
  }
  // The user: opens the sign-in page and lets it redirect to the catcher; the catcher's page.
  base::HttpResponse sign_in_as_user() { return get(opened(), true); }
  // Connect, with the user signing in at once.
  Check connect_signing_in(const std::string& url) {
    auto connected = connect(url);
    sign_in_as_user();
    return connected.get();
  }

  std::vector<std::string> log() {
    std::lock_guard guard(log_mu_);
    return log_;
  }

  fs::path record = home / "record.jsonl";

 private:
  std::vector<std::string> used_;
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::optional<std::string> old_keychain_;
  std::optional<std::string> old_shell_;
  std::size_t pages_seen_ = 0;
  std::mutex log_mu_;
  std::vector<std::string> log_;
};

TEST_F(McpSignIn, ConnectSignsInThroughTheBrowserAndListsWithTheBearer) {
  auto peer = server();
  const std::string url = peer->url();
  auto connected = connect(url);
  const std::string page = opened();
  const base::HttpResponse shown = get(page, true);
  ASSERT_EQ(connected.get(), Check(true, "1 tools"));

  // The catcher's page, and no secret anywhere in the log.
  EXPECT_EQ(shown.status, 200);
  EXPECT_EQ(shown.header("content-type"), "text/html; charset=utf-8");
  EXPECT_NE(shown.body.find("Signed in"), std::string::npos);
  EXPECT_NE(shown.body.find("You can close this tab and go back to Orvessa."), std::string::npos);

  // The 401's challenge named the resource metadata, which was asked first.
  auto sent = requests();
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[0]["path"], "/mcp");
  EXPECT_EQ(sent[0]["status"], 401);
  EXPECT_EQ(sent[1]["path"], "/.well-known/oauth-protected-resource/mcp");
  EXPECT_EQ(sent[2]["path"], "/.well-known/oauth-authorization-server");

  // The registration names exactly the redirect of the port bound, which the system chose.
  auto query = query_pairs(page);
  EXPECT_EQ(page.rfind(peer->root() + "/authorize?", 0), 0u) << page;
  EXPECT_EQ(names_of(query), (std::vector<std::string>{"response_type", "client_id", "redirect_uri", "state",
                                                       "code_challenge", "code_challenge_method", "resource"}));
  const std::string redirect = value_of(query, "redirect_uri");
  EXPECT_EQ(redirect.rfind("http://127.0.0.1:", 0), 0u);
  EXPECT_NE(redirect, CALLBACK);
  auto registered = requests_to("/register");
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0]["body"],
            base::dump(Json{{"client_name", "Orvessa"},
                            {"redirect_uris", Json::array({redirect})},
                            {"grant_types", Json::array({"authorization_code", "refresh_token"})},
                            {"response_types", Json::array({"code"})},
                            {"token_endpoint_auth_method", "none"}},
                       {.compact = true}));
  EXPECT_EQ(value_of(query, "response_type"), "code");
  EXPECT_EQ(value_of(query, "code_challenge_method"), "S256");
  EXPECT_EQ(value_of(query, "resource"), url);
  EXPECT_EQ(value_of(query, "state").size(), 22u);

  // The code went to the token endpoint with the verifier of the challenge sent.
  auto exchanged = requests_to("/token");
  ASSERT_EQ(exchanged.size(), 1u);
  auto form = query_pairs(exchanged[0]["body"].get<std::string>());
  EXPECT_EQ(names_of(form), (std::vector<std::string>{"grant_type", "code", "redirect_uri", "code_verifier",
                                                      "client_id", "resource"}));
  EXPECT_EQ(value_of(form, "redirect_uri"), redirect);
  EXPECT_EQ(value_of(form, "code_verifier").size(), 64u);
  EXPECT_EQ(detail::_challenge(value_of(form, "code_verifier")), value_of(query, "code_challenge"));

  // The tokens are kept, and the listing went out with the access token.
  const Json kept = detail::_load_keychain(url);
  std::vector<std::string> keys;
  for (const auto& item : kept.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"client_id", "client_secret", "token_endpoint", "access_token",
                                            "refresh_token", "expires_at"}));
  EXPECT_EQ(kept["client_id"].get<std::string>(), value_of(query, "client_id"));
  EXPECT_TRUE(kept["client_secret"].is_null());
  EXPECT_EQ(kept["token_endpoint"], peer->root() + "/token");
  EXPECT_TRUE(kept["refresh_token"].is_string());
  EXPECT_NEAR(kept["expires_at"].get<double>(), base::clock().time() + 3600 - 30, 60);
  EXPECT_TRUE(signed_in(url));
  const std::string bearer = "Bearer " + kept["access_token"].get<std::string>();
  EXPECT_EQ(requests_to("/mcp").back()["authorization"], bearer);
  EXPECT_EQ(call(url, "whoami", Json::object()).text, "signed in as " + kept["client_id"].get<std::string>());

  for (const std::string& line : log()) {
    EXPECT_EQ(line.find(kept["access_token"].get<std::string>()), std::string::npos) << line;
    EXPECT_EQ(line.find(kept["refresh_token"].get<std::string>()), std::string::npos) << line;
  }

  // The file keychain: private, read again by another process, and no process was started.
  EXPECT_TRUE(platform::sim::program_runs().empty());
  struct stat file {};
  ASSERT_EQ(::stat((platform::sim_dir() / "keychain.json").c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 07777, 0600u);
  auto again = platform::run_program("/usr/bin/security",
                                     {"find-generic-password", "-s", std::string(KEYCHAIN_SERVICE), "-a", url, "-w"});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(base::try_parse_json(again.out).value_or(Json())["access_token"], kept["access_token"]);
}

TEST_F(McpSignIn, ARunOutTokenIsRefreshedBeforeTheRequest) {
  auto clock = std::make_shared<base::TestClock>();
  base::set_clock(clock);
  auto peer = server({{"OAUTH_LIFETIME", "100"}});
  const std::string url = peer->url();
  ASSERT_EQ(connect_signing_in(url), Check(true, "1 tools"));
  const Json first = detail::_load_keychain(url);
  EXPECT_EQ(first["expires_at"], clock->time() + 70);

  EXPECT_EQ(call(url, "whoami", Json::object()).text.rfind("signed in as ", 0), 0u);
  EXPECT_EQ(requests_to("/token").size(), 1u);  // the code only

  clock->advance(71);
  EXPECT_EQ(call(url, "whoami", Json::object()).text.rfind("signed in as ", 0), 0u);
  auto tokens = requests_to("/token");
  ASSERT_EQ(tokens.size(), 2u);
  auto form = query_pairs(tokens[1]["body"].get<std::string>());
  EXPECT_EQ(names_of(form), (std::vector<std::string>{"grant_type", "refresh_token", "client_id", "resource"}));
  EXPECT_EQ(value_of(form, "refresh_token"), first["refresh_token"].get<std::string>());
  EXPECT_EQ(value_of(form, "resource"), url);

  const Json second = detail::_load_keychain(url);
  EXPECT_NE(second["access_token"], first["access_token"]);
  EXPECT_EQ(second["client_id"], first["client_id"]);
  EXPECT_EQ(second["token_endpoint"], first["token_endpoint"]);
  EXPECT_EQ(second["expires_at"], clock->time() + 70);
  EXPECT_EQ(requests_to("/mcp").back()["authorization"], "Bearer " + second["access_token"].get<std::string>());
}

TEST_F(McpSignIn, ARefusedTokenIsRefreshedOnceAndARefusedRefreshSignsOut) {
  auto peer = server();
  const std::string url = peer->url();
  ASSERT_EQ(connect_signing_in(url), Check(true, "1 tools"));

  control(*peer, "revoke-access");
  EXPECT_EQ(call(url, "whoami", Json::object()).text.rfind("signed in as ", 0), 0u);
  EXPECT_EQ(requests_to("/token").size(), 2u);  // the code, then one refresh

  control(*peer, "revoke-access");
  control(*peer, "refuse-refresh");
  EXPECT_EQ(call(url, "whoami", Json::object()).text, SIGNED_OUT);
  _drop(url);  // a listing afresh, not the one kept from before
  EXPECT_EQ(status(url), Check(false, std::string(SIGN_IN_STATUS)));
  EXPECT_TRUE(signed_in(url));  // the refused refresh leaves the item as it was
}

TEST_F(McpSignIn, AnAnswerWithoutRefreshTokenOrLifetimeIsNeverRefreshedAhead) {
  auto clock = std::make_shared<base::TestClock>();
  base::set_clock(clock);
  auto peer = server({{"OAUTH_BARE", "1"}});
  const std::string url = peer->url();
  ASSERT_EQ(connect_signing_in(url), Check(true, "1 tools"));
  const Json kept = detail::_load_keychain(url);
  EXPECT_TRUE(kept["refresh_token"].is_null());
  EXPECT_TRUE(kept["expires_at"].is_null());

  clock->advance(1e6);
  EXPECT_EQ(call(url, "whoami", Json::object()).text.rfind("signed in as ", 0), 0u);
  control(*peer, "revoke-access");
  EXPECT_EQ(call(url, "whoami", Json::object()).text, SIGNED_OUT);
  EXPECT_EQ(requests_to("/token").size(), 1u);
}

TEST_F(McpSignIn, KeepingAnAnswerKeepsWhatItLeavesOut) {
  auto clock = std::make_shared<base::TestClock>();
  base::set_clock(clock);
  const std::string url = "https://tools.example/mcp";
  const Json old{{"client_id", "c"}, {"client_secret", "s"}, {"token_endpoint", "https://tools.example/token"},
                 {"access_token", "a1"}, {"refresh_token", "r1"}, {"expires_at", 5}};
  detail::_keep(url, Json{{"access_token", "a2"}}, old);
  Json kept = detail::_load_keychain(url);
  EXPECT_EQ(kept["access_token"], "a2");
  EXPECT_EQ(kept["refresh_token"], "r1");
  EXPECT_TRUE(kept["expires_at"].is_null());
  EXPECT_EQ(kept["client_secret"], "s");

  detail::_keep(url, Json{{"access_token", "a3"}, {"refresh_token", "r2"}, {"expires_in", 600}}, kept);
  kept = detail::_load_keychain(url);
  EXPECT_EQ(kept["refresh_token"], "r2");
  EXPECT_EQ(kept["expires_at"], clock->time() + 570);
}

TEST_F(McpSignIn, ASignOutDuringARefreshStaysSignedOut) {
  auto peer = server();
  const std::string url = peer->url();
  ASSERT_EQ(connect_signing_in(url), Check(true, "1 tools"));

  control(*peer, "hold-token");
  auto refreshed = std::async(std::launch::async, [url] { return detail::_refresh(url); });
  ASSERT_TRUE(eventually([&] {
    for (const Json& entry : testing::recorded(record))
      if (entry.contains("held")) return true;
    return false;
  }));
  sign_out(url);
  EXPECT_FALSE(signed_in(url));
  control(*peer, "release");
  EXPECT_FALSE(refreshed.get());
  EXPECT_FALSE(signed_in(url));
  EXPECT_EQ(detail::_load_keychain(url), Json::object());
}

// ---- Discovery

TEST(McpWellKnown, PathInsertedFormComesFirst) {
  struct Case {
    std::string url;
    std::vector<std::string> candidates;
  } cases[] = {
      {"https://h.example:8443/a/b/?x=1#f",
       {"https://h.example:8443/.well-known/n/a/b", "https://h.example:8443/.well-known/n"}},
      {"https://h.example/", {"https://h.example/.well-known/n"}},
      {"http://127.0.0.1:9?q", {"http://127.0.0.1:9/.well-known/n"}},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::_well_known(c.url, "n"), c.candidates) << c.url;
}

TEST_F(McpSignIn, TheChallengesResourceMetadataIsAskedFirst) {
  auto peer = server();
  const std::string named = peer->root() + "/.well-known/oauth-protected-resource/mcp";
  auto endpoints = _endpoints(peer->root() + "/elsewhere/mcp",
                                      fmt::format(R"(Bearer error="invalid_token", resource_metadata="{}", scope="read write")", named));
  auto sent = requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["path"], "/.well-known/oauth-protected-resource/mcp");
  EXPECT_EQ(sent[1]["path"], "/.well-known/oauth-authorization-server");
  EXPECT_EQ(endpoints.authorization_endpoint, peer->root() + "/authorize");
  EXPECT_EQ(endpoints.token_endpoint, peer->root() + "/token");
  EXPECT_EQ(endpoints.registration_endpoint, peer->root() + "/register");
  EXPECT_EQ(endpoints.scope, "read write");
}

TEST_F(McpSignIn, WithoutMetadataTheEndpointsAreAtTheServersRoot) {
  auto peer = server({{"OAUTH_NO_METADATA", "1"}});
  auto endpoints = _endpoints(peer->url(), "Bearer");
  std::vector<std::string> asked;
  for (const Json& entry : requests()) asked.push_back(entry["path"].get<std::string>());
  EXPECT_EQ(asked, (std::vector<std::string>{
                       "/.well-known/oauth-protected-resource/mcp", "/.well-known/oauth-protected-resource",
                       "/.well-known/oauth-authorization-server/mcp", "/.well-known/oauth-authorization-server",
                       "/.well-known/openid-configuration/mcp", "/.well-known/openid-configuration"}));
  EXPECT_EQ(endpoints.authorization_endpoint, peer->root() + "/authorize");
  EXPECT_EQ(endpoints.token_endpoint, peer->root() + "/token");
  EXPECT_EQ(endpoints.registration_endpoint, peer->root() + "/register");
  EXPECT_EQ(endpoints.scope, "");

  // And the sign-in goes through them.
  EXPECT_EQ(connect_signing_in(peer->url()), Check(true, "1 tools"));
}

TEST_F(McpSignIn, PathInsertedDocumentsAreFound) {
  auto peer = server({{"OAUTH_PATH_ONLY", "1"}});
  auto endpoints = _endpoints(peer->url(), "Bearer");
  std::vector<std::string> asked;
  for (const Json& entry : requests()) asked.push_back(entry["path"].get<std::string>());
  EXPECT_EQ(asked, (std::vector<std::string>{"/.well-known/oauth-protected-resource/mcp",
                                             "/.well-known/oauth-authorization-server/auth"}));
  EXPECT_EQ(endpoints.authorization_endpoint, peer->root() + "/authorize");
  EXPECT_EQ(endpoints.registration_endpoint, peer->root() + "/register");
}

// ---- A client of the user's own

// Whether a loopback port is free now (the fixed redirect port may be held by another run).
bool port_free(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int reuse = 1;  // as the catcher binds it
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// The fixed port is one per machine: the tests that use it, in this run or another checkout's,
// take turns under one lock file while they do.
class FixedPortTurn {
 public:
  FixedPortTurn() : fd_(::open("/tmp/orvessa-callback-port.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FixedPortTurn() {
    if (fd_ >= 0) ::close(fd_);
  }
  FixedPortTurn(const FixedPortTurn&) = delete;
  FixedPortTurn& operator=(const FixedPortTurn&) = delete;

 private:
  int fd_;
};

TEST_F(McpSignIn, WithoutRegistrationTheUsersClientSignsInOnTheFixedPort) {
  FixedPortTurn turn;
  auto peer = server({{"OAUTH_NO_REGISTRATION", "1"}, {"OAUTH_CLIENT_ID", "made-on-the-site"},
                      {"OAUTH_CLIENT_SECRET", "site-secret"}});
  const std::string url = peer->url();
  EXPECT_EQ(check(url), Check(false, "This server doesn't let apps register: make an OAuth app on its site with "
                                     "the redirect http://127.0.0.1:33418/callback, then put its client ID in Auth…"));
  EXPECT_TRUE(platform::sim::opened_urls().empty());

  save_credentials(url, Json{{"client_id", " made-on-the-site "}, {"client_secret", "site-secret"}});
  if (!port_free(CALLBACK_PORT)) GTEST_SKIP() << "port 33418 is taken by another run";
  auto connected = connect(url);
  const std::string page = opened();
  EXPECT_EQ(value_of(query_pairs(page), "redirect_uri"), CALLBACK);
  EXPECT_EQ(value_of(query_pairs(page), "client_id"), "made-on-the-site");
  get(page, true);
  EXPECT_EQ(connected.get(), Check(true, "1 tools"));
  auto form = query_pairs(requests_to("/token").at(0)["body"].get<std::string>());
  EXPECT_EQ(names_of(form).back(), "client_secret");
  EXPECT_EQ(detail::_load_keychain(url)["client_secret"], "site-secret");
  EXPECT_TRUE(requests_to("/register").empty());
}

TEST_F(McpSignIn, ATakenFixedPortReachesConnect) {
  FixedPortTurn turn;
  auto peer = server({{"OAUTH_NO_REGISTRATION", "1"}, {"OAUTH_CLIENT_ID", "mine"}});
  save_credentials(peer->url(), Json{{"client_id", "mine"}});
  // Another program listens there (or another run of this test does).
  const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
  const int reuse = 1;  // the port may still linger from the last sign-in on it
  ::setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(CALLBACK_PORT);
  const bool held = ::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    ::listen(holder, 1) == 0;
  // A program outside the tests may let go of the port at any moment: the sign-in would then
  // wait for a browser nobody plays.
  if (!held) GTEST_SKIP() << "port 33418 is held by a program outside the tests";
  EXPECT_EQ(check(peer->url()), Check(false, "Could not listen on 127.0.0.1:33418: Address already in use"));
  EXPECT_TRUE(platform::sim::opened_urls().empty());
  ::close(holder);
}

// ---- The redirect catcher

TEST_F(McpSignIn, AnIconRequestDoesNotEndTheWait) {
  auto peer = server();
  auto connected = connect(peer->url());
  const std::string page = opened();
  const std::string redirect = value_of(query_pairs(page), "redirect_uri");
  const std::string root = redirect.substr(0, redirect.rfind('/'));
  auto icon = get(root + "/favicon.ico");
  EXPECT_EQ(icon.status, 404);
  EXPECT_EQ(icon.body, "");
  get(page, true);
  EXPECT_EQ(connected.get(), Check(true, "1 tools"));
}

TEST_F(McpSignIn, AWrongStateExchangesNothing) {
  auto peer = server();
  auto connected = connect(peer->url());
  const std::string redirect = value_of(query_pairs(opened()), "redirect_uri");
  EXPECT_EQ(get(redirect + "?code=stolen&state=guessed").status, 200);
  EXPECT_EQ(connected.get(), Check(false, std::string(SIGN_IN_UNFINISHED)));
  EXPECT_TRUE(requests_to("/token").empty());
  EXPECT_FALSE(signed_in(peer->url()));
  EXPECT_THROW(get(redirect + "?code=late"), base::HttpError);  // the catcher is closed
}

TEST_F(McpSignIn, ADenialShowsItsErrorEscaped) {
  struct Case {
    std::string error;
    std::string shown;
  } cases[] = {
      {"access_denied", "Sign in failed: access_denied"},
      {"<script>alert(1)</script>", "Sign in failed: &lt;script&gt;alert(1)&lt;/script&gt;"},
  };
  for (const auto& c : cases) {
    auto peer = server({{"OAUTH_DENY", c.error}});
    auto connected = connect(peer->url());
    auto page = sign_in_as_user();
    EXPECT_EQ(connected.get(), Check(false, c.error));
    EXPECT_NE(page.body.find(c.shown), std::string::npos) << page.body;
    EXPECT_EQ(page.body.find("<script>"), std::string::npos);
    EXPECT_TRUE(requests_to("/token").empty());
  }
}

TEST_F(McpSignIn, NoRedirectInTimeDidNotFinish) {
  auto clock = std::make_shared<base::TestClock>();
  base::set_clock(clock);
  auto peer = server();
  auto connected = connect(peer->url());
  const std::string redirect = value_of(query_pairs(opened()), "redirect_uri");
  ASSERT_TRUE(eventually([&] { return clock->waiters() > 0; }));
  clock->advance(SIGN_IN_TIMEOUT - 1);
  EXPECT_TRUE(eventually([&] { return clock->waiters() == 1; }));  // still waiting
  clock->advance(2);
  EXPECT_EQ(connected.get(), Check(false, std::string(SIGN_IN_UNFINISHED)));
  EXPECT_THROW(get(redirect + "?code=late"), base::HttpError);  // the catcher is closed
}

// A metadata server whose sign-in page or token address is not one to trust.
TEST_F(McpSignIn, OnlyHttpsOrLoopbackAddressesAreOpenedOrSentSecrets) {
  httplib::Server metadata;
  std::string authorize, token, registration;
  int registrations = 0;
  metadata.Get("/.well-known/oauth-authorization-server", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(base::dump(Json{{"authorization_endpoint", authorize},
                                    {"token_endpoint", token},
                                    {"registration_endpoint", registration}}),
                    "application/json");
  });
  metadata.Post("/register", [&](const httplib::Request&, httplib::Response& res) {
    ++registrations;
    res.status = 500;
  });
  const int port = metadata.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { metadata.listen_after_bind(); });
  ASSERT_TRUE(eventually([&] { return metadata.is_running(); }));
  const std::string root = fmt::format("http://127.0.0.1:{}", port);
  registration = root + "/register";

  struct Case {
    std::string authorize;
    std::string token;
  } cases[] = {
      {"javascript:alert(1)", root + "/token"},
      {"http://example.com/authorize", root + "/token"},
      {root + "/authorize", "file:///etc/passwd"},
  };
  for (const auto& c : cases) {
    authorize = c.authorize;
    token = c.token;
    try {
      sign_in(root + "/mcp", "");
      ADD_FAILURE() << "signed in through " << c.authorize << " " << c.token;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("is neither https nor on this computer"), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(platform::sim::opened_urls().empty());
  EXPECT_EQ(registrations, 0);
  metadata.stop();
  serving.join();
}

// ---- Auth… values and removal

TEST_F(McpSignIn, SavedCredentialsAreTrimmedAndNothingLeftDeletesThem) {
  const std::string url = "https://tools.example/mcp";
  save_credentials(url, Json{{"header", "  X-Api-Key :  k1  "}, {"client_id", "   "}, {"client_secret", "s "}});
  EXPECT_EQ(credentials(url), (Json{{"header", "X-Api-Key :  k1"}, {"client_secret", "s"}}));
  save_credentials(url, Json{{"header", " "}, {"client_id", ""}, {"client_secret", ""}});
  EXPECT_EQ(credentials(url), Json::object());
  EXPECT_FALSE(platform::keychain::find(std::string(KEYCHAIN_SERVICE), "auth " + url).has_value());
}

TEST_F(McpSignIn, AFixedHeaderIsSentAloneNeverWithTokens) {
  auto peer = server();
  const std::string url = peer->url();
  ASSERT_EQ(connect_signing_in(url), Check(true, "1 tools"));
  const std::string token = detail::_load_keychain(url)["access_token"].get<std::string>();

  save_credentials(url, Json{{"header", "  Authorization :  Bearer " + token + "  "}});
  EXPECT_EQ(status(url), Check(true, "1 tools"));
  EXPECT_EQ(requests_to("/mcp").back()["authorization"], "Bearer " + token);

  save_credentials(url, Json{{"header", "X-Api-Key: k1"}});
  EXPECT_EQ(status(url), Check(false, std::string(HEADER_REFUSED)));
  EXPECT_TRUE(requests_to("/mcp").back()["authorization"].is_null());
  EXPECT_EQ(requests_to("/token").size(), 1u);  // no refresh, no sign-in
}

// The processes whose environment names this test's record: the local server's.
int servers_running(const fs::path& record) {
  int running = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "environ");
    std::string environ((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (environ.find("FIXTURE_RECORD=" + record.string()) != std::string::npos) ++running;
  }
  return running;
}

TEST_F(McpSignIn, ForgettingAServerDeletesBothItemsAndEndsItsProcess) {
  const std::string command = testing::fixture_command(record);
  EXPECT_EQ(call(command, "echo", Json{{"text", "hi"}}).text, "echo: hi");
  EXPECT_GE(servers_running(record), 1);
  detail::_keep(command, Json{{"access_token", "a"}}, Json::object());
  save_credentials(command, Json{{"client_id", "c"}});

  forget(command);
  EXPECT_FALSE(signed_in(command));
  EXPECT_EQ(credentials(command), Json::object());
  EXPECT_TRUE(eventually([&] { return servers_running(record) == 0; }));
}

TEST(McpPkce, TheChallengeIsTheVerifiersSha256) {
  EXPECT_EQ(detail::_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  EXPECT_EQ(detail::_url_safe(std::string("\xfb\xff", 2)), "-_8");
}

}  // namespace
}  // namespace agent::mcp
