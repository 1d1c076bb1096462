#include "agent/mcp.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "agent/json_text.h"
#include "agent/streamed.h"
#include "base/base64.h"
#include "base/clock.h"
#include "base/files.h"
#include "base/guarded.h"
#include "base/http.h"
#include "base/process.h"
#include "base/regex.h"
#include "base/text.h"
#include "base/url.h"

namespace agent::mcp {

class LineQueue {
 public:
  void put(std::optional<std::string> line) {
    {
      std::lock_guard lock(mu_);
      if (!line) ended_ = true;
      lines_.push_back(std::move(line));
    }
    cv_.notify_all();
  }
  // The next line (nullopt inside for the end marker); nullopt when nothing came before
  // `deadline` on the process clock. The end marker stays: every later take sees it too.
  std::optional<std::optional<std::string>> take(double deadline) {
    std::unique_lock lock(mu_);
    if (!base::clock().wait_until(lock, cv_, deadline, [&] { return !lines_.empty(); })) {
      return std::nullopt;
    }
    std::optional<std::string> line = std::move(lines_.front());
    if (line) lines_.pop_front();
    return line;
  }
  // The child closed its output: it can answer nothing more, even while not yet reaped.
  bool ended() const {
    std::lock_guard lock(mu_);
    return ended_;
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::optional<std::string>> lines_;
  bool ended_ = false;
};

namespace {

using base::Json;

// Never destroyed: Settings' status checks run on detached threads that may outlive main.
base::Guarded<SignIn>& sign_in_hooks() {
  static auto* hooks = new base::Guarded<SignIn>;
  return *hooks;
}

Json credentials_of(const std::string& url) {
  auto f = sign_in_hooks().with([](const SignIn& s) { return s.credentials; });
  return f ? f(url) : Json::object();
}
Json tokens_of(const std::string& url) {
  auto f = sign_in_hooks().with([](const SignIn& s) { return s.tokens; });
  return f ? f(url) : Json::object();
}
bool refresh(const std::string& url) {
  auto f = sign_in_hooks().with([](const SignIn& s) { return s.refresh; });
  return f && f(url);
}
void hooked_sign_in(const std::string& url, const std::string& challenge) {
  auto f = sign_in_hooks().with([](const SignIn& s) { return s.sign_in; });
  if (!f) throw std::runtime_error("Sign in didn't finish");
  f(url, challenge);
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}


// "404 Not Found: {...}" with at most the first 300 bytes of the body.
std::string refusal_text(long status, const std::string& reason, const std::string& body) {
  return fmt::format("{} {}: {}", status, reason, base::text::valid_utf8(body.substr(0, 300)));
}

Json parsed_answer(std::string_view text) {
  if (auto answer = base::try_parse_json(text)) return *answer;
  throw std::runtime_error(
      fmt::format("The server's answer is not JSON: {}",
                  base::text::valid_utf8(text.substr(0, std::min<std::size_t>(text.size(), 300)))));
}

Json request_message(long id, const std::string& method, Json params) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

std::string method_of(const Json& message) { return string_at(message, "method"); }

bool is_answer_to(const Json& event, const Json& id) {
  return event.is_object() && event.contains("id") && event["id"] == id &&
         (event.contains("result") || event.contains("error"));
}

// The login shell that runs local servers, so the user's PATH and home apply.
std::string login_shell() {
  const char* shell = std::getenv("SHELL");
  return shell && *shell ? shell : "/bin/zsh";
}

std::mutex registry_mu;
std::map<std::string, std::shared_ptr<Client>>& registry() {
  static auto* clients = new std::map<std::string, std::shared_ptr<Client>>;  // as the hooks
  return *clients;
}

// The cache file's read-modify-write of one server's entry, so two servers listed at once
// never lose each other's names.
std::mutex known_mu;

Json read_known() {
  auto text = base::files::read(base::files::expand(KNOWN_PATH));
  if (!text) return Json::object();
  auto parsed = base::try_parse_json(*text);
  return parsed && parsed->is_object() ? *parsed : Json::object();
}

// Presentation sections of a tool description: a heading about displaying, rendering,
// presenting or formatting, with everything up to the next heading.
const base::Regex& display_sections() {
  static const base::Regex pattern(
      R"re(^#+[ \t]*(?:how to )?(?:display|render|present|format).*?(?=^#+\s|\z))re",
      base::re::IGNORECASE | base::re::MULTILINE | base::re::DOTALL);
  return pattern;
}

Json parameters_of(const Json& tool) {
  Json schema = tool.contains("inputSchema") && tool["inputSchema"].is_object()
                    ? tool["inputSchema"]
                    : Json::object();
  Json properties = schema.contains("properties") && schema["properties"].is_object()
                        ? schema["properties"]
                        : Json::object();
  schema["type"] = "object";
  schema["properties"] = std::move(properties);
  return schema;
}

std::string description_of(const Server& server, const Json& tool, const std::string& own) {
  std::string stripped =
      base::text::strip(display_sections().sub(string_at(tool, "description"), ""));
  return fmt::format("({}) {}", server.name, stripped.empty() ? own : stripped);
}

std::string tool_count(std::size_t n) { return fmt::format("{} tools", n); }

}  // namespace

void set_sign_in(SignIn hooks) { sign_in_hooks().set(std::move(hooks)); }

// ---- Client

Client::Client(std::string url) : url_(std::move(url)) {}
Client::~Client() = default;

base::Json Client::request(const std::string& method, base::Json params) {
  std::lock_guard guard(lock_);
  return _request(method, std::move(params));
}

base::Json Client::_request(const std::string& method, base::Json params) {
  Json message = request_message(++ids_, method, std::move(params));
  return _post(message).value_or(Json());
}

void Client::initialize() {
  std::lock_guard guard(lock_);
  _initialize();
}

void Client::_initialize() {
  Json params{{"protocolVersion", PROTOCOL},
              {"capabilities", Json::object()},
              {"clientInfo", {{"name", "Orvessa"}, {"version", "1"}}}};
  _post(request_message(++ids_, "initialize", std::move(params)));
  _post(Json{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}});
  ready_ = true;
}

std::vector<base::Json> Client::list_tools() {
  {
    std::lock_guard guard(lock_);
    if (!ready_) _initialize();
  }
  {
    std::lock_guard guard(listing_mu_);
    if (base::clock().time() - listing_.listed <= LIST_FOR) return listing_.tools;
  }
  std::vector<Json> tools;
  std::set<std::string> cursors;  // a server that comes back to one would be listed for ever
  Json page = request("tools/list");
  for (int pages = 1;; ++pages) {
    if (page.is_object() && page.contains("tools") && page["tools"].is_array()) {
      for (auto& tool : page["tools"]) tools.push_back(tool);
    }
    std::string cursor = string_at(page, "nextCursor");
    if (cursor.empty()) break;
    if (!cursors.insert(cursor).second) throw std::runtime_error(std::string(LIST_REPEATS));
    if (pages == LIST_PAGES) throw std::runtime_error(fmt::format(fmt::runtime(LIST_ENDLESS), LIST_PAGES));
    page = request("tools/list", Json{{"cursor", cursor}});
  }
  std::lock_guard guard(listing_mu_);
  listing_ = Listing{tools, base::clock().time()};
  return tools;
}

ToolResult Client::call(const std::string& name, const base::Json& arguments) {
  Json result;
  {
    std::lock_guard guard(lock_);
    // A client dropped since the listing has no session, and servers refuse calls without one.
    if (!ready_) _initialize();
    result = _request("tools/call", Json{{"name", name}, {"arguments", arguments}});
  }
  std::vector<std::string> entries;
  std::optional<std::string> png;
  const Json& content = result.is_object() && result.contains("content") ? result["content"] : Json();
  for (const Json& part : content.is_array() ? content : Json::array()) {
    const std::string type = string_at(part, "type");
    if (type == "text") {
      entries.push_back(string_at(part, "text"));
    } else if (type == "image" && string_at(part, "mimeType") == "image/png" && !png &&
               (png = base::unbase64(string_at(part, "data")))) {
      // the result's picture
    } else if (type == "resource") {
      const Json& resource = part.contains("resource") ? part["resource"] : Json();
      if (resource.is_object() && resource.contains("text") && resource["text"].is_string()) {
        entries.push_back(resource["text"].get<std::string>());
      } else {
        entries.push_back(fmt::format("(a file: {})", string_at(resource, "uri")));
      }
    } else if (type == "resource_link") {
      entries.push_back(fmt::format("{}: {}", string_at(part, "name"), string_at(part, "uri")));
    } else {
      entries.push_back(fmt::format("({} left out)", type));
    }
  }
  if (entries.empty() && result.is_object() && result.contains("structuredContent") &&
      !result["structuredContent"].is_null()) {
    entries.push_back(base::dump(result["structuredContent"], {.ensure_ascii = false}));
  }
  std::string text = entries.empty() ? "(nothing)" : base::text::join(entries, "\n");
  if (result.is_object() && result.value("isError", false) == true) text = "Failed: " + text;
  if (png) return ToolResult(std::move(text), std::move(*png));
  return ToolResult(std::move(text));
}

Headers Client::_headers(Proof& proof) const {
  Headers headers{{std::string(AGENT.first), std::string(AGENT.second)},
                  {"Accept", "application/json, text/event-stream"},
                  {"MCP-Protocol-Version", std::string(PROTOCOL)}};
  if (session_) headers.emplace_back("Mcp-Session-Id", *session_);
  proof = Proof::Tokens;
  const bool safe = detail::carries_credentials(url_);
  const std::string line = string_at(credentials_of(url_), "header");
  const auto colon = line.find(':');
  if (!safe) {
    if (colon != std::string::npos) proof = Proof::HeaderWithheld;
    return headers;
  }
  if (colon != std::string::npos) {
    std::string name = base::text::strip(line.substr(0, colon));
    std::string value = base::text::strip(line.substr(colon + 1));
    auto same = std::find_if(headers.begin(), headers.end(), [&](const auto& h) {
      return lower_ascii(h.first) == lower_ascii(name);
    });
    if (same != headers.end()) {
      same->second = value;
    } else {
      headers.emplace_back(name, value);
    }
    proof = Proof::Header;
    return headers;
  }
  Json tokens = tokens_of(url_);
  if (tokens.is_object() && tokens.contains("expires_at") && tokens["expires_at"].is_number() &&
      tokens["expires_at"].get<double>() < base::clock().time() && refresh(url_)) {
    tokens = tokens_of(url_);  // the old token still goes out when the refresh fails
  }
  if (std::string token = string_at(tokens, "access_token"); !token.empty()) {
    headers.emplace_back("Authorization", "Bearer " + token);
  }
  return headers;
}

std::optional<base::Json> Client::_post(const base::Json& message, bool retry) {
  Proof proof = Proof::Tokens;
  const Headers headers = _headers(proof);
  const bool notification = !message.contains("id");
  const Json id = notification ? Json() : message["id"];

  // The answer: the first event of a stream that answers this request, or the whole body.
  bool streamed = false;
  std::optional<Json> answer;
  agent::SseReader events([&](std::string_view data) {
    Json event = parsed_answer(data);
    if (!answer && is_answer_to(event, id)) answer = std::move(event);
  });
  auto keep_session = [this](const base::HttpResponse& response) {
    if (std::string session = response.header("mcp-session-id"); !session.empty()) {
      session_ = session;
    }
  };
  auto on_head = [&](const base::HttpResponse& head) {
    keep_session(head);
    streamed = head.header("content-type").rfind("text/event-stream", 0) == 0;
    return notification || streamed;  // a plain answer is read whole, within ANSWER_ROOM
  };
  auto on_body = [&](std::string_view chunk) {
    if (notification) return true;  // a notification's answer is not read
    events.feed(chunk);
    return !answer;  // the rest of the stream is not this request's business
  };
  base::HttpResponse response;

  try {
    // One attempt: a call the user approved may change something, so it is never sent again
    // on a passing trouble the way a model request is.
    response = agent::detail::_post(url_, message, headers, TIMEOUT, on_body, on_head, /*tries=*/1);
    keep_session(response);
  } catch (const HttpStatusError& e) {
    if (e.status == 401) {
      if (proof == Proof::Header) throw std::runtime_error(std::string(HEADER_REFUSED));
      // The user's key was kept back from a plain-http server elsewhere: a sign-in would not
      // help, the server's address would.
      if (proof == Proof::HeaderWithheld) throw std::runtime_error(std::string(KEY_WITHHELD));
      if (retry && detail::carries_credentials(url_) && refresh(url_)) return _post(message, false);
      throw NeedsSignIn(e.header("www-authenticate"));
    }
    if (e.status == 404 && session_ && retry && !renewing_ && method_of(message) != "initialize") {
      // The server forgot the session (it restarted): open a new one and send once more. A
      // session lost again while it is being opened is an ordinary error, not a loop.
      session_.reset();
      ready_ = false;
      renewing_ = true;
      try {
        _initialize();
      } catch (...) {
        renewing_ = false;
        throw;
      }
      renewing_ = false;
      return _post(message, false);
    }
    throw std::runtime_error(refusal_text(e.status, e.reason, e.body));
  } catch (const base::HttpError& e) {
    if (!(e.kind == base::HttpError::Kind::Aborted && answer)) throw;
  }
  if (notification) return std::nullopt;
  if (streamed) {
    events.feed("\n");  // a last data line the stream did not end with a line feed
    if (!answer) throw std::runtime_error(std::string(STREAM_ENDED));
  } else {
    answer = parsed_answer(response.body);
  }
  return detail::_result(*answer);
}

// ---- StdioClient

StdioClient::~StdioClient() { kill(); }

void StdioClient::kill() {
  std::lock_guard guard(process_mu_);
  if (process_) process_->kill(9);
}

std::shared_ptr<base::Child> StdioClient::running_process() {
  std::lock_guard guard(process_mu_);
  return process_ && process_->running() && !lines_->ended() ? process_ : nullptr;
}

void StdioClient::_start() {
  base::ProcessOptions options;
  options.argv = {login_shell(), "-lc", url()};
  options.discard_stderr = true;
  options.read_stdout_while_writing = false;  // _pipe reads it
  auto child = std::make_shared<base::Child>(options);
  auto queue = std::make_shared<LineQueue>();
  {
    std::lock_guard guard(process_mu_);
    // One that closed its output may still run: it must not outlive its replacement.
    if (process_) process_->kill(9);
    process_ = child;
    lines_ = queue;
  }
  std::thread([child, queue] { detail::_pipe(child, queue); }).detach();
  ready_ = false;
}

std::optional<base::Json> StdioClient::_post(const base::Json& message, bool /*retry*/) {
  if (!running_process()) {
    _start();
    if (method_of(message) != "initialize") _initialize();
  }
  std::shared_ptr<base::Child> process;
  std::shared_ptr<LineQueue> queue;
  {
    std::lock_guard guard(process_mu_);
    process = process_;
    queue = lines_;
  }
  // A child that stopped reading shows as its exit or its silence below.
  process->write(base::dump(message) + "\n", TIMEOUT);
  if (!message.contains("id")) return std::nullopt;

  const Json& id = message["id"];
  const double deadline = base::clock().monotonic() + TIMEOUT;
  for (;;) {
    auto line = queue->take(std::max(deadline, base::clock().monotonic() + 0.01));
    if (!line) throw std::runtime_error(fmt::format("No answer in {} seconds", TIMEOUT));
    if (!*line) throw std::runtime_error(std::string(EXITED));
    auto event = base::try_parse_json(**line);
    if (!event || !event->is_object()) continue;  // a shell's greeting, a log line
    if (is_answer_to(*event, id)) return detail::_result(*event);
    if (event->contains("method") && event->contains("id")) {
      // A request of the server's own (roots, sampling...): refused, and the wait goes on.
      Json refusal{{"jsonrpc", "2.0"},
                   {"id", (*event)["id"]},
                   {"error", {{"code", -32601}, {"message", "Not supported"}}}};
      process->write(base::dump(refusal) + "\n", TIMEOUT);
    }
  }
}

// ---- Module functions

bool local(std::string_view url) {
  return url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0;
}

std::string slug(std::string_view name) {
  std::string out;
  bool in_run = false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80 && (std::isalnum(u) || c == '_' || c == '-')) {
      out += c;
      in_run = false;
    } else if (!in_run) {
      out += '_';
      in_run = true;
    }
  }
  out = base::text::strip_chars(out, "_");
  return out.empty() ? "mcp" : out;
}

std::vector<std::string> known(const std::string& url) {
  Json all = read_known();
  std::vector<std::string> names;
  if (!all.contains(url) || !all[url].is_array()) return names;
  for (const Json& name : all[url]) {
    if (name.is_string()) names.push_back(name.get<std::string>());
  }
  return names;
}

Offer tools(const std::vector<Server>& servers) {
  Offer offer;
  OfferedNames offered_name([&](const std::string& name) { return offer.run.count(name) > 0; });
  for (const Server& server : servers) {
    std::vector<Json> listed;
    try {
      listed = _listed(server.url);
    } catch (const NeedsSignIn&) {
      offer.failed.emplace_back(server.name, std::string(NEEDS_SIGN_IN));
      continue;
    } catch (const std::exception& e) {
      offer.failed.emplace_back(server.name, e.what());
      continue;
    }
    const std::string prefix = slug(server.name) + "__";
    for (const Json& tool : listed) {
      const std::string own = string_at(tool, "name");
      if (own.empty()) continue;  // nothing to call it by
      const std::string name = offered_name(prefix + own);
      const bool read_only = tool.contains("annotations") && tool["annotations"].is_object() &&
                             tool["annotations"].value("readOnlyHint", false) == true;
      offer.run[name] = RunEntry{server.url, own, read_only};
      offer.specs.push_back(Json{{"name", name},
                                 {"description", description_of(server, tool, own)},
                                 {"parameters", parameters_of(tool)}});
    }
  }
  return offer;
}

ToolResult call(const std::string& url, const std::string& name, const base::Json& arguments) {
  try {
    return detail::_client(url)->call(name, arguments);
  } catch (const NeedsSignIn&) {
    return ToolResult(std::string(SIGNED_OUT));
  } catch (const std::exception& e) {
    return ToolResult(fmt::format("Failed: {}", e.what()));
  }
}

std::pair<bool, std::string> status(const std::string& url) {
  try {
    return {true, tool_count(_listed(url).size())};
  } catch (const NeedsSignIn&) {
    return {false, std::string(SIGN_IN_STATUS)};
  } catch (const std::exception& e) {
    return {false, e.what()};
  }
}

std::pair<bool, std::string> check(const std::string& url) {
  try {
    _drop(url);
    try {
      return {true, tool_count(_listed(url).size())};
    } catch (const NeedsSignIn& e) {
      hooked_sign_in(url, e.challenge());
    }
    return {true, tool_count(_listed(url).size())};
  } catch (const std::exception& e) {
    return {false, e.what()};
  }
}

std::string OfferedNames::operator()(const std::string& full) {
  constexpr std::size_t room = 64;
  std::string name = base::text::slice(full, 0, static_cast<long>(room));
  if (!taken_(name)) return name;
  // The suffixes below the kept one were all found taken, and a name once taken stays so.
  int& next = next_.try_emplace(name, 2).first->second;
  for (;; ++next) {
    const std::string suffix = fmt::format("_{}", next);
    std::string suffixed = base::text::slice(full, 0, static_cast<long>(room - suffix.size())) + suffix;
    if (!taken_(suffixed)) {
      ++next;
      return suffixed;
    }
  }
}

namespace detail {

// Credentials travel only where nobody between can read them. Elsewhere a server gets none,
// and its refusal reads as a sign-in need.
bool carries_credentials(const std::string& url) {
  auto parts = base::url::parse(url);
  if (!parts) return false;
  if (parts->scheme == "https") return true;
  if (parts->scheme != "http") return false;
  std::string host = lower_ascii(parts->host);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host == "localhost") return true;
  in_addr v4{};
  in6_addr v6{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  return ::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::shared_ptr<Client> _client(const std::string& url) {
  std::lock_guard guard(registry_mu);
  auto& slot = registry()[url];
  if (!slot) {
    slot = local(url) ? std::static_pointer_cast<Client>(std::make_shared<StdioClient>(url))
                      : std::make_shared<Client>(url);
  }
  return slot;
}

}  // namespace detail

void _drop(const std::string& url) {
  std::shared_ptr<Client> dropped;
  {
    std::lock_guard guard(registry_mu);
    auto it = registry().find(url);
    if (it == registry().end()) return;
    dropped = std::move(it->second);
    registry().erase(it);
  }
  if (auto* stdio = dynamic_cast<StdioClient*>(dropped.get())) stdio->kill();
}

std::vector<base::Json> _listed(const std::string& url) {
  std::vector<Json> tools = detail::_client(url)->list_tools();
  Json names = Json::array();
  for (const Json& tool : tools) names.push_back(string_at(tool, "name"));
  std::lock_guard guard(known_mu);
  Json all = read_known();
  if (all.contains(url) && all[url] == names) return tools;
  all[url] = std::move(names);
  base::files::write_atomic(base::files::expand(KNOWN_PATH), base::dump(all, {.compact = true}));
  return tools;
}

namespace detail {

base::Json _result(const base::Json& answer) {
  if (answer.is_object() && answer.contains("error")) {
    std::string message = string_at(answer["error"], "message");
    throw std::runtime_error(message.empty() ? "error" : message);
  }
  return answer.is_object() && answer.contains("result") ? answer["result"] : Json();
}

void _pipe(const std::shared_ptr<base::Child>& output, const std::shared_ptr<LineQueue>& queue) {
  while (auto line = output->read_line()) queue->put(std::move(*line));
  queue->put(std::nullopt);
}

base::Json _json(const std::string& url, const std::optional<base::Json>& data,
                 const Headers& headers, bool form) {
  base::HttpRequest request;
  request.url = url;
  request.timeout = 30;
  request.max_body = JSON_ROOM;  // sign-in documents and token answers are small
  request.headers = {{std::string(AGENT.first), std::string(AGENT.second)},
                     {"Accept", "application/json"}};
  if (data) {
    request.method = "POST";
    if (form) {
      std::vector<std::string> pairs;
      for (const auto& [key, value] : data->items()) {
        const std::string text = value.is_string() ? value.get<std::string>() : base::dump(value);
        pairs.push_back(base::url_encode(key) + "=" + base::url_encode(text));
      }
      request.body = base::text::join(pairs, "&");
      request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    } else {
      request.body = base::dump(*data, {.ensure_ascii = false});
      request.headers.emplace_back("Content-Type", "application/json");
    }
  } else {
    request.follow_redirects = true;
  }
  for (const auto& header : headers) request.headers.push_back(header);
  base::HttpResponse response = base::http_request(request);
  if (response.status >= 400) {
    throw std::runtime_error(refusal_text(response.status, response.reason, response.body));
  }
  return parsed_answer(response.body);
}

std::optional<base::Json> _first(const std::vector<std::string>& urls) {
  for (const std::string& url : urls) {
    try {
      return _json(url);
    } catch (const std::exception&) {
      // a refusal, no connection or no JSON: the next address
    }
  }
  return std::nullopt;
}

}  // namespace detail
}  // namespace agent::mcp
