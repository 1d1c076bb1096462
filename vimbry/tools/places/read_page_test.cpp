#include "vimbry/tools/places/read_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "base/peer_address.h"
#include "base/text.h"
#include "vimbry/tools/places/test_web.h"

namespace vimbry::places {
namespace {

TEST(ReadPageAllowed, OnlyPublicHostsOverHttpAndHttps) {
  for (const char* url : {"https://100.64.0.1/", "http://172.32.0.1/", "https://11.0.0.1/a", "HTTPS://NEWS.EXAMPLE/A",
                          "http://news.example:8080/x?y=1", "https://192.169.1.1/", "https://1.127.0.0/"}) {
    EXPECT_TRUE(allowed(url)) << url;
  }
  for (const char* url : {"http://localhost/", "http://localhost:8080/", "http://LocalHost/", "http://127.0.0.1/",
                          "http://127.1.2.3:80/", "http://10.1.2.3/", "http://169.254.169.254/latest",
                          "http://192.168.1.1/", "http://172.16.0.1/", "http://172.31.255.1/", "http://0.0.0.0/",
                          "http://[::1]/", "http://[::1]:8080/", "http://printer.local/", "http://intranet/",
                          "http://[2001:db8::1]/", "ftp://news.example/", "file:///etc/passwd", "news.example/page",
                          "http://0177.0.0.1/", "http://0x7f.1/", "http://2130706433/", "", "http://",
                          "http://224.0.0.251/", "http://239.255.255.250:1900/", "http://255.255.255.255/",
                          "http://[::ffff:127.0.0.1]/", "http://[::ffff:169.254.169.254]/"}) {
    EXPECT_FALSE(allowed(url)) << url;
  }
}

// Public-looking addresses on https://news.example reach the loopback server through the
// transport tests alone may set; any other host is unreachable.
class ReadPageTest : public WebToolsTest {
 protected:
  void SetUp() override {
    WebToolsTest::SetUp();
    setPageTransport([this](const base::HttpRequest& request) {
      sent.push_back(request);
      const std::string site = "https://news.example";
      if (!request.url.starts_with(site + "/")) throw base::HttpError(base::HttpError::Kind::Connect, "no such host");
      base::HttpRequest local = request;
      local.url = web.url(request.url.substr(site.size()));
      local.public_peers_only = false;
      return base::http_request(local);
    });
  }
  void TearDown() override {
    setPageTransport({});
    WebToolsTest::TearDown();
  }

  std::string read(const std::string& url, std::optional<long long> from = std::nullopt) {
    base::Json arguments = {{"url", url}};
    if (from) arguments["from"] = *from;
    return called(*tool, arguments);
  }
  void page(const std::string& path, const std::string& html) {
    web.answer(path, {.body = html, .contentType = "text/html"});
  }

  std::shared_ptr<Tool> tool = makeReadPage();
  std::vector<base::HttpRequest> sent;
};

TEST_F(ReadPageTest, TheAddressIsTrimmedAndReadOverHttpsWithTheBrowsersName) {
  page("/story", "<p>Rain today.</p><p>Sun tomorrow.</p>");
  EXPECT_EQ(read(" \tnews.example/story \t"), "Rain today.\nSun tomorrow.");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].url, "https://news.example/story");
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_EQ(sent[0].timeout, 15);
  EXPECT_TRUE(sent[0].public_peers_only);
  EXPECT_EQ(web.requests().back().header("User-Agent"), browserAgent);
  EXPECT_TRUE(fetched);
}

TEST_F(ReadPageTest, ALongPageComesInParts) {
  page("/long", "<html><body>" + std::string(20000, 'a') + "</body></html>");
  EXPECT_EQ(read("https://news.example/long"),
            std::string(8000, 'a') + "\n\n(12000 more characters: read again with from 8000)");
  EXPECT_EQ(read("https://news.example/long", -3), read("https://news.example/long"));
  EXPECT_EQ(read("https://news.example/long", 16000), std::string(4000, 'a'));
  EXPECT_EQ(read("https://news.example/long", 20000), "");
  EXPECT_EQ(read("https://news.example/long", 25000), "");

  std::string mixed;
  for (int i = 0; i < 10000; ++i) mixed += "ש👍🏽";
  page("/mixed", mixed);
  std::string part = read("https://news.example/mixed");
  EXPECT_THAT(part, ::testing::EndsWith("\n\n(12000 more characters: read again with from 8000)"));
  EXPECT_EQ(part.substr(0, part.find("\n\n")), base::text::grapheme_prefix(mixed, 8000));
}

TEST_F(ReadPageTest, APageOfOnlyScriptsAndTagsHasNoText) {
  page("/empty", "<head><title>x</title></head><script>a()</script><style>b{}</style><div><img src=x></div>");
  EXPECT_EQ(read("https://news.example/empty"), "The page has no text.");
  inHebrew = true;
  EXPECT_EQ(read("https://news.example/empty"), "אין טקסט בדף.");
}

TEST_F(ReadPageTest, AFailedReadIsReported) {
  EXPECT_EQ(read("https://news.example/missing"), "Failed: HTTP 404");
  EXPECT_EQ(read("https://elsewhere.example/"), "Failed: no such host");
  page("/huge", "<p>" + std::string(answerRoom, 'h') + "</p>");
  EXPECT_THAT(read("https://news.example/huge"),
              ::testing::AllOf(::testing::StartsWith("Failed: GET "),
                               ::testing::EndsWith("/huge refused: its answer is larger than 16777216 bytes")));
}

TEST_F(ReadPageTest, RedirectsAreFollowedHereAndEachTargetJudgedFirst) {
  page("/page", "<p>Arrived.</p>");
  web.answer("/relative", {.status = 302, .headers = {{"Location", "/page"}}});
  web.answer("/absolute", {.status = 301, .headers = {{"Location", "https://news.example/relative"}}});
  EXPECT_EQ(read("https://news.example/absolute"), "Arrived.");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].url, "https://news.example/page");

  web.answer("/to-loopback", {.redirect = web.url("/secret")});
  web.answer("/to-file", {.redirect = "file:///etc/passwd"});
  for (const char* path : {"/to-loopback", "/to-file"}) {
    EXPECT_EQ(read(std::string("https://news.example") + path), "That address can't be read.") << path;
  }
  EXPECT_TRUE(requestsTo("/secret").empty());

  web.answer("/loop", {.status = 307, .headers = {{"Location", "/loop"}}});
  EXPECT_EQ(read("https://news.example/loop"), "Failed: More than 5 redirects from https://news.example/loop");
  EXPECT_EQ(requestsTo("/loop").size(), 6u);
}

// On the real client: whether the text or the connection gives the address away, nothing
// reaches the server.
TEST_F(ReadPageTest, LocalAddressesAreRefusedBeforeAnyRequest) {
  setPageTransport({});
  const std::string port = web.url().substr(web.url().rfind(':') + 1);
  for (const std::string& host : {"http://127.0.0.1", "localhost", "http://0177.0.0.1", "http://0x7f.1",
                                  "http://[::1]", "http://[::ffff:127.0.0.1]"}) {
    fetched = false;
    const std::string url = host + ":" + port + "/page";
    EXPECT_EQ(read(url), "That address can't be read.") << url;
    EXPECT_FALSE(fetched) << url;
  }
  inHebrew = true;
  EXPECT_EQ(read("ftp://news.example/"), "אי אפשר לקרוא את הכתובת הזו.");
  EXPECT_TRUE(web.requests().empty());
}

// A server on every interface, asked for through the machine's own address on its network: an
// address neither loopback nor private that is still the machine itself.
TEST_F(ReadPageTest, TheMachinesOwnAddressIsNotRead) {
  std::string own;
  for (const std::string& address : base::machine_addresses().value_or(std::vector<std::string>{})) {
    // The first: an interface's own address comes before its network's broadcast address.
    if (address.find('.') != std::string::npos && !address.starts_with("127.")) {
      own = address;
      break;
    }
  }
  if (own.empty()) GTEST_SKIP() << "this machine has no IPv4 address besides loopback";
  httplib::Server everywhere;
  everywhere.Get("/page", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<p>The machine's own page.</p>", "text/html");
  });
  const int port = everywhere.bind_to_any_port("0.0.0.0");
  ASSERT_GT(port, 0);
  std::thread serving([&] { everywhere.listen_after_bind(); });
  const std::string url = "http://" + own + ":" + std::to_string(port) + "/page";
  base::HttpRequest plain;
  plain.url = url;
  EXPECT_EQ(base::http_request(plain).status, 200) << "the server answers on " << own;

  setPageTransport({});
  EXPECT_EQ(read(url), "That address can't be read.");
  EXPECT_FALSE(fetched);
  EXPECT_FALSE(allowed(url));
  EXPECT_FALSE(allowed("http://[::ffff:" + own + "]/"));
  everywhere.stop();
  serving.join();
}

}  // namespace
}  // namespace vimbry::places
