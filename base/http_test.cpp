#include "base/http.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "base/peer_address.h"
#include "testing/eventually.h"

namespace base {
namespace {

using Kind = HttpError::Kind;

// A server on 127.0.0.1 and a port the system picks, listening on its own thread.
class LocalServer {
 public:
  LocalServer() : server_(std::make_unique<httplib::Server>()) {}
  // HTTPS: the server and the CA file that makes its certificate trusted.
  LocalServer(std::unique_ptr<httplib::Server> server, std::string ca)
      : ca_file(std::move(ca)), server_(std::move(server)), scheme_("https") {}
  ~LocalServer() {
    if (!thread_.joinable()) return;
    // stop() is a no-op until the accept loop runs; connections made meanwhile sit in the
    // backlog, so a test may finish before it starts.
    testing::eventually([&] { return server_->is_running(); });
    // The server's workers wait out the keep-alive time on idle connections before stop()
    // returns: have this thread's kept connection closed first.
    HttpRequest closing;
    closing.url = url("/", scheme_);
    closing.headers = {{"Connection", "close"}};
    closing.ca_file = ca_file;
    try {
      http_request(closing);
    } catch (const HttpError&) {
    }
    server_->stop();
    thread_.join();
  }
  httplib::Server* operator->() { return server_.get(); }
  // Listening on 127.0.0.1, or on `host` ("0.0.0.0": every interface of the machine).
  void start(const std::string& host = "127.0.0.1") {
    server_->set_keep_alive_timeout(1);  // bounds teardown when another thread kept one
    port_ = server_->bind_to_any_port(host);
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
  }
  std::string url(std::string_view path, std::string_view scheme) const {
    return fmt::format("{}://127.0.0.1:{}{}", scheme, port_, path);
  }
  std::string url(std::string_view path) const { return url(path, scheme_); }
  int port() const { return port_; }

  const std::string ca_file;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_ = "http";
  std::thread thread_;
  int port_ = 0;
};

Kind error_kind(const HttpRequest& request) {
  try {
    http_request(request);
  } catch (const HttpError& e) {
    return e.kind;
  }
  ADD_FAILURE() << "no HttpError for " << request.url;
  return Kind::Other;
}

HttpRequest get(std::string url) {
  HttpRequest r;
  r.url = std::move(url);
  return r;
}

class HttpTest : public testing::Test {
 protected:
  void SetUp() override {
    server_->Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello", "text/plain");
    });
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("X-Reply", "Yes");
      res.set_content(req.method + "|" + req.get_header_value("X-Test") + "|" + req.body,
                      "text/plain");
    };
    server_->Get("/echo", echo);
    server_->Post("/echo", echo);
    server_->Put("/echo", echo);
    server_->Delete("/echo", echo);
    server_->Get("/peer", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::to_string(req.remote_port), "text/plain");
    });
    server_->Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/hello");
    });
    server_->Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/passwd");
    });
    // Holds its answer until the test ends (or lets it go): a peer slower than any limit.
    auto silent = [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      ++held_;
      cv_.notify_all();
      cv_.wait(lock, [this] { return released_.load(); });
      res.set_content("finally", "text/plain");
    };
    server_->Get("/slow", silent);
    server_->Get("/silent", silent);
    // Four events; with ?paced each waits until the client has taken the one before, so they
    // cannot arrive together.
    server_->Get("/stream", [this](const httplib::Request& req, httplib::Response& res) {
      auto sent = std::make_shared<int>(0);
      const bool paced = req.has_param("paced");
      res.set_chunked_content_provider("text/event-stream", [this, sent, paced](size_t, httplib::DataSink& sink) {
        if (*sent == 4) {
          sink.done();
          return true;
        }
        if (paced) {
          std::unique_lock lock(mutex_);
          cv_.wait(lock, [&] { return taken_ >= *sent || released_; });
        }
        std::string event = fmt::format("data: ev{}\n\n", (*sent)++);
        return sink.write(event.data(), event.size());
      });
    });
    server_->Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/event-stream", [this](size_t, httplib::DataSink& sink) {
        if (released_) return false;
        std::string event = "data: tick\n\n";
        return sink.write(event.data(), event.size());
      });
    });
    // n bytes, announced by Content-Length, or sent in pieces without it.
    server_->Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const std::size_t n = std::stoul(req.matches[1]);
      res.set_content_provider(n, "application/octet-stream", [n](size_t offset, size_t, httplib::DataSink& sink) {
        const std::string piece(std::min<std::size_t>(65536, n - offset), 'x');
        return sink.write(piece.data(), piece.size());
      });
    });
    server_->Get(R"(/pieces/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      auto left = std::make_shared<std::size_t>(std::stoul(req.matches[1]));
      res.set_chunked_content_provider("application/octet-stream", [left](size_t, httplib::DataSink& sink) {
        if (*left == 0) {
          sink.done();
          return true;
        }
        const std::string piece(std::min<std::size_t>(1000, *left), 'x');
        *left -= piece.size();
        return sink.write(piece.data(), piece.size());
      });
    });
    server_.start();
  }

  void TearDown() override { release(); }

  void release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    cv_.notify_all();
  }
  // What the client took of a paced stream: lets the next event go.
  void take_event() {
    {
      std::lock_guard lock(mutex_);
      ++taken_;
    }
    cv_.notify_all();
  }
  int held() {
    std::lock_guard lock(mutex_);
    return held_;
  }

  LocalServer server_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::atomic<bool> released_{false};
  int held_ = 0;   // requests the silent peer holds or held
  int taken_ = 0;  // events of a paced stream the client took
};

TEST_F(HttpTest, GetReturnsBodyStatusAndLowerCasedHeaders) {
  HttpRequest r = get(server_.url("/echo"));
  r.headers = {{"X-Test", "value 1"}};
  HttpResponse res = http_request(r);
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, "GET|value 1|");
  EXPECT_EQ(res.headers.count("x-reply"), 1u);
  EXPECT_EQ(res.header("x-reply"), "Yes");
  EXPECT_EQ(res.header("X-Reply"), "Yes");
  EXPECT_EQ(res.header("content-type"), "text/plain");
  EXPECT_EQ(res.header("x-absent"), "");
  EXPECT_EQ(res.effective_url, server_.url("/echo"));
}

TEST_F(HttpTest, MethodsSendTheirBody) {
  for (std::string method : {"POST", "PUT", "DELETE"}) {
    HttpRequest r = get(server_.url("/echo"));
    r.method = method;
    r.headers = {{"X-Test", "h"}, {"Content-Type", "application/json"}};
    r.body = std::string(5000, 'b');  // large enough for curl to consider "Expect: 100-continue"
    HttpResponse res = http_request(r);
    EXPECT_EQ(res.status, 200) << method;
    EXPECT_EQ(res.body, method + "|h|" + r.body) << method;
  }
}

TEST_F(HttpTest, ErrorStatusIsAResponse) {
  HttpResponse res = http_request(get(server_.url("/missing")));
  EXPECT_EQ(res.status, 404);
}

TEST_F(HttpTest, RedirectsFollowedOnlyWhenAsked) {
  HttpResponse kept = http_request(get(server_.url("/redirect")));
  EXPECT_EQ(kept.status, 302);
  EXPECT_EQ(kept.header("location"), "/hello");

  HttpRequest follow = get(server_.url("/redirect"));
  follow.follow_redirects = true;
  HttpResponse res = http_request(follow);
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, "hello");
  EXPECT_EQ(res.effective_url, server_.url("/hello"));
  EXPECT_EQ(res.header("location"), "");  // headers are the final answer's only
}

struct SchemeCase {
  std::string name;
  std::string path;  // on the local server; empty: url is used as is
  std::string url;
  std::vector<std::string> allowed;
};

class HttpSchemes : public HttpTest, public testing::WithParamInterface<SchemeCase> {};

TEST_P(HttpSchemes, RefusedWithKindScheme) {
  const SchemeCase& c = GetParam();
  HttpRequest r = get(c.path.empty() ? c.url : server_.url(c.path));
  r.follow_redirects = true;
  r.allowed_schemes = c.allowed;
  EXPECT_EQ(error_kind(r), Kind::Scheme);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpSchemes,
    testing::Values(SchemeCase{"FileStartUrl", "", "file:///etc/passwd", {}},
                    SchemeCase{"FtpStartUrl", "", "ftp://127.0.0.1/x", {}},
                    SchemeCase{"RedirectToFile", "/to-file", "", {}},
                    SchemeCase{"RedirectToFileEvenIfStartAllowsIt", "/to-file", "", {"http"}},
                    SchemeCase{"HttpWhenOnlyHttpsAllowed", "/hello", "", {"https"}}),
    [](const testing::TestParamInfo<SchemeCase>& info) { return info.param.name; });

TEST_F(HttpTest, AGuardedRequestNeverReachesALocalPeer) {
  // Shared with the logger, which also sees the server's closing request after the test.
  auto answered = std::make_shared<std::atomic<int>>(0);
  server_->set_logger([answered](const httplib::Request&, const httplib::Response&) { ++*answered; });
  http_request(get(server_.url("/hello")));  // leaves a kept connection the guard must judge too
  // The server logs an answer after sending it, so the client may see the answer first.
  ASSERT_TRUE(testing::eventually([&] { return *answered == 1; }));
  for (std::string url : {server_.url("/hello"), "http://localhost" + server_.url("/hello").substr(16),
                          server_.url("/redirect")}) {
    HttpRequest guarded = get(url);
    guarded.public_peers_only = true;
    guarded.follow_redirects = true;
    try {
      http_request(guarded);
      ADD_FAILURE() << "reached " << url;
    } catch (const HttpError& e) {
      EXPECT_EQ(e.kind, Kind::Refused) << url;
      EXPECT_TRUE(e.before_request) << url;
      EXPECT_NE(std::string(e.what()).find("127.0.0.1"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(*answered, 1) << "no guarded request was answered";
}

// A server on every interface, reached through the machine's own address on a network: an
// address that is neither loopback nor private, and still the machine itself.
TEST(HttpGuard, AGuardedRequestNeverReachesTheMachineThroughItsOwnAddress) {
  std::string own;
  for (const std::string& address : machine_addresses().value_or(std::vector<std::string>{})) {
    in_addr v4{};
    // The first: an interface's own address comes before its network's broadcast address.
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1 && address.rfind("127.", 0) != 0) {
      own = address;
      break;
    }
  }
  if (own.empty()) GTEST_SKIP() << "this machine has no IPv4 address besides loopback";
  LocalServer everywhere;
  everywhere->Get("/hello", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("hello", "text/plain");
  });
  everywhere.start("0.0.0.0");
  const std::string url = fmt::format("http://{}:{}/hello", own, everywhere.port());
  EXPECT_EQ(http_request(get(url)).body, "hello") << "the server answers on " << own;
  HttpRequest guarded = get(url);
  guarded.public_peers_only = true;
  try {
    http_request(guarded);
    ADD_FAILURE() << "reached " << url;
  } catch (const HttpError& e) {
    EXPECT_EQ(e.kind, Kind::Refused) << e.what();
    EXPECT_TRUE(e.before_request);
    EXPECT_NE(std::string(e.what()).find(own), std::string::npos) << e.what();
  }
}

TEST_F(HttpTest, TimeOut) {
  HttpRequest r = get(server_.url("/slow"));
  r.timeout = 0.1;
  EXPECT_EQ(error_kind(r), Kind::Timeout);
}

TEST_F(HttpTest, ClosedPortIsAConnectError) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);  // bound, never listening, now closed: nothing answers there
  EXPECT_EQ(error_kind(get(fmt::format("http://127.0.0.1:{}/", ntohs(addr.sin_port)))),
            Kind::Connect);
}

TEST_F(HttpTest, FailedConnectCarriesTheSystemErrorAndHappensBeforeTheRequest) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  try {
    http_request(get(fmt::format("http://127.0.0.1:{}/", ntohs(addr.sin_port))));
    FAIL() << "connected";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.os_error, ECONNREFUSED);
    EXPECT_TRUE(e.before_request);
  }
  try {
    HttpRequest r = get(server_.url("/slow"));
    r.timeout = 0.1;
    http_request(r);
    FAIL() << "answered";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.kind, Kind::Timeout);
    EXPECT_FALSE(e.before_request);  // connected and sent: the answer was slow
  }
}

TEST_F(HttpTest, HeadDecidesWhereTheBodyGoes) {
  for (bool stream : {true, false}) {
    std::string streamed;
    long seen_status = 0;
    HttpRequest r = get(server_.url("/stream"));
    r.timeout = 0;
    r.on_head = [&](const HttpResponse& head) {
      seen_status = head.status;
      EXPECT_EQ(head.header("content-type"), "text/event-stream");
      return stream;
    };
    r.on_body = [&](std::string_view chunk) {
      streamed += chunk;
      return true;
    };
    HttpResponse res = http_request(r);
    EXPECT_EQ(seen_status, 200);
    const std::string all = "data: ev0\n\ndata: ev1\n\ndata: ev2\n\ndata: ev3\n\n";
    EXPECT_EQ(streamed, stream ? all : "");
    EXPECT_EQ(res.body, stream ? "" : all);
  }
}

TEST_F(HttpTest, ABodyKeptWholePastItsCapIsRefused) {
  struct Case {
    std::string path;
    bool refused;
  };
  const std::vector<Case> cases{
      {"/sized/4000", false},        {"/pieces/4000", false},
      {"/sized/4001", true},         {"/pieces/4001", true},
      {"/sized/1073741824", true},  // announced: refused before the gigabyte comes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    HttpRequest r = get(server_.url(c.path));
    r.max_body = 4000;
    try {
      EXPECT_EQ(http_request(r).body, std::string(4000, 'x'));
      EXPECT_FALSE(c.refused) << "answered";
    } catch (const HttpError& e) {
      EXPECT_TRUE(c.refused) << e.what();
      EXPECT_EQ(e.kind, Kind::TooLarge);
      EXPECT_EQ(std::string(e.what()), "GET " + r.url + " refused: its answer is larger than 4000 bytes");
    }
  }
  // A body streamed to its reader is the reader's to bound; one kept whole by on_head is capped.
  std::size_t streamed = 0;
  HttpRequest r = get(server_.url("/pieces/9000"));
  r.max_body = 4000;
  r.on_body = [&](std::string_view chunk) {
    streamed += chunk.size();
    return true;
  };
  EXPECT_EQ(http_request(r).status, 200);
  EXPECT_EQ(streamed, 9000u);
  r.on_head = [](const HttpResponse&) { return false; };
  EXPECT_EQ(error_kind(r), Kind::TooLarge);
}

TEST_F(HttpTest, StreamedBodyArrivesInPieces) {
  std::vector<std::string> pieces;
  HttpRequest r = get(server_.url("/stream?paced"));
  r.timeout = 0;
  r.low_speed_bytes = 1;
  r.low_speed_time = 5;
  std::string received;
  std::size_t taken = 0;
  r.on_body = [&](std::string_view chunk) {
    pieces.emplace_back(chunk);
    received += chunk;
    // Each whole event taken lets the peer send the next.
    for (std::size_t at = 0, ends = 0; (at = received.find("\n\n", at)) != std::string::npos; at += 2) {
      if (++ends > taken) {
        ++taken;
        take_event();
      }
    }
    return true;
  };
  HttpResponse res = http_request(r);
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, "");
  EXPECT_EQ(res.header("content-type"), "text/event-stream");
  std::string joined;
  for (const auto& p : pieces) joined += p;
  EXPECT_EQ(joined, "data: ev0\n\ndata: ev1\n\ndata: ev2\n\ndata: ev3\n\n");
  EXPECT_GE(pieces.size(), 2u);  // delivered as the server sent them, not at the end
}

TEST_F(HttpTest, StreamStoppedByTheBodyCallback) {
  int seen = 0;
  HttpRequest r = get(server_.url("/endless"));
  r.timeout = 0;
  r.on_body = [&](std::string_view) { return ++seen < 3; };
  EXPECT_EQ(error_kind(r), Kind::Aborted);
  EXPECT_EQ(seen, 3);
}

TEST_F(HttpTest, StreamCancelledMidway) {
  int seen = 0;
  HttpRequest r = get(server_.url("/endless"));
  r.timeout = 0;
  r.on_body = [&](std::string_view) {
    ++seen;
    return true;
  };
  r.cancelled = [&] { return seen >= 2; };
  EXPECT_EQ(error_kind(r), Kind::Aborted);
  EXPECT_GE(seen, 2);
}

TEST_F(HttpTest, CancelledWhileThePeerIsSilent) {
  std::atomic<bool> cancel{false};
  std::atomic<bool> returned{false};
  std::thread canceller([&] {
    testing::eventually([&] { return held() == 1; });  // the request is out and unanswered
    cancel = true;
    // A client that never looks at the cancel would wait for good: the peer then answers, and
    // the request's answer fails the test.
    if (!testing::eventually([&] { return returned.load(); })) release();
  });
  HttpRequest r = get(server_.url("/silent"));
  r.timeout = 0;
  r.cancelled = [&] { return cancel.load(); };
  EXPECT_EQ(error_kind(r), Kind::Aborted);
  returned = true;
  canceller.join();
  EXPECT_FALSE(released_) << "the peer answered first";
}

TEST_F(HttpTest, CallbackExceptionReachesTheCaller) {
  HttpRequest r = get(server_.url("/stream"));
  r.on_body = [](std::string_view) -> bool { throw std::runtime_error("consumer broke"); };
  EXPECT_THROW(http_request(r), std::runtime_error);
}

TEST_F(HttpTest, KeptConnectionIsReused) {
  std::set<std::string> client_ports;
  for (int i = 0; i < 3; ++i) client_ports.insert(http_request(get(server_.url("/peer"))).body);
  EXPECT_EQ(client_ports.size(), 1u);
}

TEST_F(HttpTest, ThreadsRequestingAtOnceEachHaveAConnection) {
  std::vector<std::string> bodies(4);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < bodies.size(); ++i) {
    threads.emplace_back([&, i] {
      for (int n = 0; n < 3; ++n) bodies[i] = http_request(get(server_.url("/hello"))).body;
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& b : bodies) EXPECT_EQ(b, "hello");
}

TEST_F(HttpTest, RequestFromInsideACallbackOnTheSameThread) {
  std::string inner;
  HttpRequest outer = get(server_.url("/stream"));
  outer.on_body = [&](std::string_view) {
    if (!inner.empty()) return true;
    HttpRequest nested = get(server_.url("/hello"));
    nested.headers = {{"Connection", "close"}};  // nothing left for teardown to wait out
    inner = http_request(nested).body;
    return true;
  };
  EXPECT_EQ(http_request(outer).status, 200);
  EXPECT_EQ(inner, "hello");
}

// A throw-away CA and a server certificate for 127.0.0.1 it signed, made with OpenSSL.
class TestCertificates {
 public:
  TestCertificates() {
    ca_key_ = EVP_EC_gen("P-256");
    server_key_ = EVP_EC_gen("P-256");
    ca_ = make_cert(ca_key_, "Orvessa Test CA", nullptr, ca_key_);
    server_cert_ = make_cert(server_key_, "127.0.0.1", ca_, ca_key_);
    dir_ = std::filesystem::temp_directory_path() /
           fmt::format("orvessa-http-test-{}-{}", ::getpid(), counter_++);
    std::filesystem::create_directories(dir_);
    FILE* f = std::fopen(ca_file().c_str(), "w");
    PEM_write_X509(f, ca_);
    std::fclose(f);
  }
  ~TestCertificates() {
    X509_free(ca_);
    X509_free(server_cert_);
    EVP_PKEY_free(ca_key_);
    EVP_PKEY_free(server_key_);
    std::filesystem::remove_all(dir_);
  }
  std::string ca_file() const { return (dir_ / "ca.pem").string(); }
  X509* server_cert() const { return server_cert_; }
  EVP_PKEY* server_key() const { return server_key_; }

 private:
  static X509* make_cert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* signer) {
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), ++serial_);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                               -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
    auto add = [&](int nid, const char* value) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    };
    if (issuer) {
      add(NID_basic_constraints, "critical,CA:FALSE");
      add(NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    } else {
      add(NID_basic_constraints, "critical,CA:TRUE");
      add(NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    X509_sign(cert, signer, EVP_sha256());
    return cert;
  }

  static inline int serial_ = 0;
  static inline int counter_ = 0;
  EVP_PKEY* ca_key_;
  EVP_PKEY* server_key_;
  X509* ca_;
  X509* server_cert_;
  std::filesystem::path dir_;
};

TEST(HttpsTest, TrustedThroughCaFileAndRefusedWithoutIt) {
  TestCertificates certs;
  LocalServer server(std::make_unique<httplib::SSLServer>(certs.server_cert(), certs.server_key()),
                     certs.ca_file());
  server->Get("/hello", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("secure hello", "text/plain");
  });
  server.start();

  HttpRequest trusted = get(server.url("/hello"));
  trusted.ca_file = certs.ca_file();
  HttpResponse res = http_request(trusted);
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, "secure hello");

  EXPECT_EQ(error_kind(get(server.url("/hello"))), Kind::Tls);
}

// A connection outlives the thread that made it: a tool thread's request finds open the one an
// earlier thread's request left, rather than paying a new TCP connection and TLS handshake.
TEST(HttpsTest, AnotherThreadsRequestReusesTheConnection) {
  TestCertificates certs;
  LocalServer server(std::make_unique<httplib::SSLServer>(certs.server_cert(), certs.server_key()),
                     certs.ca_file());
  server->Get("/peer", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::to_string(req.remote_port), "text/plain");
  });
  server.start();
  HttpRequest peer = get(server.url("/peer"));
  peer.ca_file = certs.ca_file();
  std::vector<std::string> ports;
  for (int i = 0; i < 3; ++i) std::thread([&] { ports.push_back(http_request(peer).body); }).join();
  ports.push_back(http_request(peer).body);
  EXPECT_EQ(std::set<std::string>(ports.begin(), ports.end()).size(), 1u);
}

struct EncodeCase {
  std::string name;
  std::string plain;
  std::string encoded;
};

class UrlEncoding : public testing::TestWithParam<EncodeCase> {};

TEST_P(UrlEncoding, EncodesAndDecodesBack) {
  EXPECT_EQ(url_encode(GetParam().plain), GetParam().encoded);
  EXPECT_EQ(url_decode(GetParam().encoded), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlEncoding,
    testing::Values(EncodeCase{"Empty", "", ""},
                    EncodeCase{"Unreserved", "AZaz09-._~", "AZaz09-._~"},
                    EncodeCase{"Reserved", "a b&c=d/e?f#g+h", "a%20b%26c%3Dd%2Fe%3Ff%23g%2Bh"},
                    EncodeCase{"Hebrew", "שלום", "%D7%A9%D7%9C%D7%95%D7%9D"},
                    EncodeCase{"Nul", std::string("a\0b", 3), "a%00b"}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return info.param.name; });

TEST(UrlDecode, FormSpacesAndBrokenEscapes) {
  EXPECT_EQ(url_decode("a+b%2bc"), "a b+c");
  EXPECT_EQ(url_decode("%zz%4"), "%zz%4");
  EXPECT_EQ(url_decode("100%"), "100%");
  EXPECT_EQ(url_decode("%e2%82%ac"), "€");
}

}  // namespace
}  // namespace base
