#include "base/http.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/curl_library.h"
#include "base/peer_address.h"
#include "base/url.h"

namespace base {
namespace {

// How often a transfer that waits for the peer wakes up to poll cancelled(): curl's own
// easy loop sleeps up to a second, too slow for a user pressing Esc.
constexpr int kWakeMs = 50;

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

// OpenSSL is told not to free its tables at exit: daemon threads (an update check, a model
// request) may still be in a TLS call then, and the process's end frees everything anyway.
// curl itself is set up at its first use (base/curl_library.h).
[[maybe_unused]] const bool _openssl_kept = [] {
  return OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
}();

// TLS sessions and resolved names are shared by every handle of the process, so that a new
// connection to a host another thread reached resumes its TLS session. The connections
// themselves are not (curl cannot share one cache between threads at once): each lives in the
// cache of a session, and the sessions are pooled for the whole process below.
struct Shared {
  CURLSH* share = curl().share_init();
  std::mutex locks[CURL_LOCK_DATA_LAST];

  Shared() {
    if (!share) return;
    curl().share_setopt(share, CURLSHOPT_LOCKFUNC, +[](CURL*, curl_lock_data data, curl_lock_access, void* self) {
      static_cast<Shared*>(self)->locks[data].lock();
    });
    curl().share_setopt(share, CURLSHOPT_UNLOCKFUNC, +[](CURL*, curl_lock_data data, void* self) {
      static_cast<Shared*>(self)->locks[data].unlock();
    });
    curl().share_setopt(share, CURLSHOPT_USERDATA, this);
    curl().share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl().share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  }
};

// Daemon threads may still make requests as the process ends: never destroyed.
Shared& shared() {
  static auto* s = new Shared;
  return *s;
}

// One multi handle with one easy handle: the multi handle's connection cache keeps each
// (scheme, host, port) connection open for the session's next request to it.
struct Session {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;

  Session() : multi(curl().multi_init()), easy(curl().easy_init()) {
    if (!multi || !easy) throw HttpError(HttpError::Kind::Other, "cannot create a curl handle");
    curl().multi_setopt(multi, CURLMOPT_MAXCONNECTS, 16L);
  }
  ~Session() {
    curl().multi_cleanup(multi);
    curl().easy_cleanup(easy);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
};

// The sessions idle between requests, for the whole process: by the origin (scheme, host and
// port) their last request went to, whose connection their cache keeps, the latest last. A
// request takes the latest of its origin's, or a new one, and has it to itself until it ends,
// so any thread's next request to that origin finds the connection open; a request made from
// inside another's callback takes a session of its own, as curl forbids reusing a handle that
// is mid-transfer.
class SessionPool {
 public:
  std::unique_ptr<Session> take(const std::string& origin) {
    {
      std::lock_guard lock(mu_);
      auto it = idle_.find(origin);
      if (it != idle_.end() && !it->second.empty()) {
        std::unique_ptr<Session> session = std::move(it->second.back());
        it->second.pop_back();
        return session;
      }
    }
    return std::make_unique<Session>();
  }
  void give_back(const std::string& origin, std::unique_ptr<Session> session) {
    std::lock_guard lock(mu_);
    idle_[origin].push_back(std::move(session));
  }

 private:
  std::mutex mu_;
  std::map<std::string, std::vector<std::unique_ptr<Session>>> idle_;
};

SessionPool& session_pool() {
  static auto* pool = new SessionPool;
  return *pool;
}

// scheme://host:port of the URL, as curl tells connections apart; the URL itself when it does
// not parse (the request then fails on its own).
std::string origin_of(std::string_view address) {
  const std::optional<url::Parts> parts = url::parse(address);
  if (!parts) return std::string(address);
  return parts->scheme + "://" + lower(parts->host) + ":" + parts->port;
}

class SessionLease {
 public:
  explicit SessionLease(std::string origin)
      : origin_(std::move(origin)), session_(session_pool().take(origin_)) {}
  ~SessionLease() { session_pool().give_back(origin_, std::move(session_)); }
  SessionLease(const SessionLease&) = delete;
  SessionLease& operator=(const SessionLease&) = delete;
  Session& operator*() const { return *session_; }

 private:
  std::string origin_;
  std::unique_ptr<Session> session_;
};

struct Transfer {
  Transfer(const HttpRequest& r, CURL* e) : request(r), easy(e) {}

  const HttpRequest& request;
  CURL* easy;
  HttpResponse response;
  bool stopped_by_caller = false;
  bool head_seen = false;
  bool body_to_response = false;  // on_head asked for this answer's body whole
  bool too_large = false;         // the body kept whole would pass max_body
  std::optional<std::string> refused_peer;  // the local or private address a guarded request reached
  std::exception_ptr callback_error;
};

// Whether the body kept whole would grow past the request's cap with these bytes, or was
// announced larger than it (then before the first byte is kept). Counted here because this
// libcurl's CURLOPT_MAXFILESIZE judges only the announced length, not a body that runs on.
bool passes_max_body(const Transfer& t, std::size_t bytes) {
  const std::uint64_t cap = t.request.max_body;
  if (cap == 0) return false;
  if (t.response.body.empty()) {
    curl_off_t announced = -1;
    curl().easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced > 0 && static_cast<std::uint64_t>(announced) > cap) return true;
  }
  return t.response.body.size() + bytes > cap;
}

size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  try {
    if (!t->head_seen) {
      t->head_seen = true;
      if (t->request.on_head) {
        curl().easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &t->response.status);
        t->body_to_response = !t->request.on_head(t->response);
      }
    }
    if (!t->request.on_body || t->body_to_response) {
      if (passes_max_body(*t, bytes)) {
        t->too_large = true;
        return CURL_WRITEFUNC_ERROR;
      }
      t->response.body.append(data, bytes);
      return bytes;
    }
    if (t->request.on_body(std::string_view(data, bytes))) return bytes;
    t->stopped_by_caller = true;
  } catch (...) {
    t->callback_error = std::current_exception();
  }
  return CURL_WRITEFUNC_ERROR;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  std::string_view line(data, bytes);
  if (line.rfind("HTTP/", 0) == 0) {
    t->response.headers.clear();  // a redirect or an interim answer: keep only the last one
    // "HTTP/1.1 404 Not Found": the phrase follows the second blank.
    std::string_view status_line = trim(line);
    std::size_t first = status_line.find(' ');
    std::size_t second = first == std::string_view::npos ? first : status_line.find(' ', first + 1);
    t->response.reason =
        second == std::string_view::npos ? std::string() : std::string(trim(status_line.substr(second + 1)));
    return bytes;
  }
  size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    t->response.headers.emplace(lower(trim(line.substr(0, colon))),
                                std::string(trim(line.substr(colon + 1))));
  }
  return bytes;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  try {
    if (!t->request.cancelled()) return 0;
    t->stopped_by_caller = true;
  } catch (...) {
    t->callback_error = std::current_exception();
  }
  return 1;
}

// Runs once the connection stands and before each request is sent on it, so a redirect or a
// kept connection is judged too.
int on_prerequest(void* user, char* peer, char*, int, int) {
  auto* t = static_cast<Transfer*>(user);
  if (!is_local_address(peer ? peer : "")) return CURL_PREREQFUNC_OK;
  t->refused_peer = peer ? peer : "";
  return CURL_PREREQFUNC_ABORT;
}

HttpError::Kind kind_of(CURLcode rc) {
  using Kind = HttpError::Kind;
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
      return Kind::Connect;
    case CURLE_OPERATION_TIMEDOUT:
      return Kind::Timeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_USE_SSL_FAILED:
      return Kind::Tls;
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR:
      return Kind::Aborted;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return Kind::Scheme;
    default:
      return Kind::Other;
  }
}

// The phrases of the statuses a server commonly answers with, for HTTP/2 answers that carry none.
std::string standard_reason(long status) {
  switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
  }
}

std::string scheme_list(const std::vector<std::string>& schemes) {
  if (schemes.empty()) return "http,https";
  std::string joined;
  for (const auto& s : schemes) {
    if (!joined.empty()) joined += ',';
    joined += lower(s);
  }
  return joined;
}

class HeaderList {
 public:
  explicit HeaderList(const std::vector<std::pair<std::string, std::string>>& headers) {
    bool has_expect = false;
    for (const auto& [name, value] : headers) {
      // "Name;" is how curl sends a header with an empty value ("Name:" would drop it).
      add(value.empty() ? name + ";" : name + ": " + value);
      has_expect = has_expect || lower(name) == "expect";
    }
    // Without this curl waits for "100 Continue" before sending a large body, which many
    // servers never send.
    if (!has_expect) add("Expect:");
  }
  ~HeaderList() { curl().slist_free_all(list_); }
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  curl_slist* get() const { return list_; }

 private:
  void add(const std::string& line) {
    curl_slist* grown = curl().slist_append(list_, line.c_str());
    if (!grown) throw HttpError(HttpError::Kind::Other, "out of memory for request headers");
    list_ = grown;
  }
  curl_slist* list_ = nullptr;
};

void configure(CURL* easy, Transfer& t, const HeaderList& headers, char* error_buffer) {
  const HttpRequest& r = t.request;
  auto set = [&](CURLoption option, auto value) {
    CURLcode rc = curl().easy_setopt(easy, option, value);
    if (rc != CURLE_OK) {
      throw HttpError(kind_of(rc), fmt::format("cannot set up the request to {}: {}", r.url,
                                  curl().easy_strerror(rc)));
    }
  };
  set(CURLOPT_URL, r.url.c_str());
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_ERRORBUFFER, error_buffer);
  const std::string schemes = scheme_list(r.allowed_schemes);
  set(CURLOPT_PROTOCOLS_STR, schemes.c_str());
  set(CURLOPT_REDIR_PROTOCOLS_STR, schemes.c_str());
  set(CURLOPT_FOLLOWLOCATION, r.follow_redirects ? 1L : 0L);
  set(CURLOPT_MAXREDIRS, static_cast<long>(r.max_redirects));

  if (r.method == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
  } else if (r.method == "POST" || !r.body.empty()) {
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    set(CURLOPT_POSTFIELDS, r.body.data());
  }
  if (r.method != "POST" && r.method != "HEAD" && (r.method != "GET" || !r.body.empty())) {
    set(CURLOPT_CUSTOMREQUEST, r.method.c_str());
  }
  set(CURLOPT_HTTPHEADER, headers.get());

  // At least 1 ms: curl reads 0 as "no limit".
  auto millis = [](double seconds) { return std::max(1L, static_cast<long>(seconds * 1000)); };
  if (r.timeout > 0) set(CURLOPT_TIMEOUT_MS, millis(r.timeout));
  if (r.connect_timeout > 0) set(CURLOPT_CONNECTTIMEOUT_MS, millis(r.connect_timeout));
  // A time without a byte count means: abort when the stream stalls altogether.
  if (r.low_speed_time > 0) {
    set(CURLOPT_LOW_SPEED_LIMIT, std::max(1L, r.low_speed_bytes));
    set(CURLOPT_LOW_SPEED_TIME, r.low_speed_time);
  }

  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  // CAINFO replaces only the bundle file; the system certificate folder stays trusted.
  if (!r.ca_file.empty()) set(CURLOPT_CAINFO, r.ca_file.c_str());

  set(CURLOPT_WRITEFUNCTION, on_write);
  set(CURLOPT_WRITEDATA, &t);
  set(CURLOPT_HEADERFUNCTION, on_header);
  set(CURLOPT_HEADERDATA, &t);
  if (r.public_peers_only) {
    set(CURLOPT_PREREQFUNCTION, on_prerequest);
    set(CURLOPT_PREREQDATA, &t);
  }
  if (r.cancelled) {
    set(CURLOPT_XFERINFOFUNCTION, on_progress);
    set(CURLOPT_XFERINFODATA, &t);
    set(CURLOPT_NOPROGRESS, 0L);
  }
}

// Drives one transfer on the session's multi handle, waking at least every kWakeMs so the
// progress callback (and with it cancelled()) runs even while the peer is silent.
CURLcode perform(Session& s) {
  CURLMcode added = curl().multi_add_handle(s.multi, s.easy);
  if (added != CURLM_OK) {
    throw HttpError(HttpError::Kind::Other,
                    fmt::format("cannot start the request: {}", curl().multi_strerror(added)));
  }
  struct Remove {
    Session& s;
    ~Remove() { curl().multi_remove_handle(s.multi, s.easy); }
  } remove{s};

  int running = 1;
  while (running) {
    CURLMcode mc = curl().multi_perform(s.multi, &running);
    if (mc == CURLM_OK && running) mc = curl().multi_poll(s.multi, nullptr, 0, kWakeMs, nullptr);
    if (mc != CURLM_OK) {
      throw HttpError(HttpError::Kind::Other,
                      fmt::format("request failed: {}", curl().multi_strerror(mc)));
    }
  }
  CURLcode result = CURLE_OK;
  int left = 0;
  while (CURLMsg* msg = curl().multi_info_read(s.multi, &left)) {
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == s.easy) result = msg->data.result;
  }
  return result;
}

}  // namespace

std::string HttpResponse::header(std::string_view name) const {
  auto it = headers.find(lower(name));
  return it == headers.end() ? std::string() : it->second;
}

HttpResponse http_request(const HttpRequest& request) {
  SessionLease lease(origin_of(request.url));
  Session& session = *lease;
  curl().easy_reset(session.easy);  // keeps the connection cache, forgets the last request
  if (shared().share) curl().easy_setopt(session.easy, CURLOPT_SHARE, shared().share);

  Transfer transfer(request, session.easy);
  HeaderList headers(request.headers);
  char error_buffer[CURL_ERROR_SIZE] = {};
  configure(session.easy, transfer, headers, error_buffer);

  CURLcode rc = perform(session);
  if (transfer.callback_error) std::rethrow_exception(transfer.callback_error);
  if (transfer.refused_peer) {
    HttpError error(HttpError::Kind::Refused, fmt::format("{} {} refused: it reaches the local address {}",
                                                          request.method, request.url, *transfer.refused_peer));
    error.before_request = true;
    throw error;
  }
  if (transfer.too_large) {
    throw HttpError(HttpError::Kind::TooLarge, fmt::format("{} {} refused: its answer is larger than {} bytes",
                                                           request.method, request.url, request.max_body));
  }
  if (rc != CURLE_OK) {
    HttpError::Kind kind = kind_of(rc);
    if (transfer.stopped_by_caller) kind = HttpError::Kind::Aborted;
    std::string detail = error_buffer[0] ? error_buffer : curl().easy_strerror(rc);
    HttpError error(kind, fmt::format("{} {} failed: {}", request.method, request.url, detail));
    long os_error = 0;
    curl().easy_getinfo(session.easy, CURLINFO_OS_ERRNO, &os_error);
    error.os_error = static_cast<int>(os_error);
    // The pre-transfer moment is stamped on new and reused connections alike, once connected.
    curl_off_t pretransfer = 0;
    curl().easy_getinfo(session.easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    error.before_request = pretransfer == 0;
    throw error;
  }

  HttpResponse& response = transfer.response;
  curl().easy_getinfo(session.easy, CURLINFO_RESPONSE_CODE, &response.status);
  if (response.reason.empty()) response.reason = standard_reason(response.status);
  char* effective = nullptr;
  curl().easy_getinfo(session.easy, CURLINFO_EFFECTIVE_URL, &effective);
  response.effective_url = effective ? effective : request.url;
  return std::move(response);
}

std::string url_encode(std::string_view s) {
  // Since curl 7.82 the handle argument is unused; the unreserved set is RFC 3986's.
  char* encoded = curl().easy_escape(nullptr, s.data(), static_cast<int>(s.size()));
  if (!encoded) throw std::bad_alloc();
  std::string out(encoded);
  curl().free(encoded);
  return out;
}

// Not curl's unescape, which keeps '+', the space of form bodies and queries.
std::string url_decode(std::string_view s) {
  std::string spaced(s);
  std::replace(spaced.begin(), spaced.end(), '+', ' ');
  return url::percent_decoded(spaced);
}

}  // namespace base
