#include "agent/transport.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "base/clock.h"
#include "core/debug_log.h"
#include "testing/eventually.h"
#include "testing/fake_vendor.h"
#include "testing/fixtures/temp_home.h"

namespace agent {
namespace {

using namespace std::chrono_literals;
using testing::FakeVendor;
using testing::VendorReply;

class Transport : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    base::set_clock(clock_);
    set_extra_ca_file(vendor.ca_file());
  }
  void TearDown() override {
    base::set_clock(nullptr);
    set_extra_ca_file("");
    core::set_debug(debug_was_);
  }
  const bool debug_was_ = core::debug_on();  // the switch is the process's: given back as found

  // The waits between the attempts the vendor saw, and how the POST ended.
  std::vector<double> waits() const {
    std::vector<double> out;
    auto seen = vendor.requests();
    for (std::size_t i = 1; i < seen.size(); ++i) out.push_back(seen[i].at - seen[i - 1].at);
    return out;
  }

  std::string post(const std::string& url) {
    try {
      auto response = detail::_post(url, {{"q", 1}}, {{"x-api-key", "sk-secret"}}, 30);
      return fmt::format("{} {}", response.status, response.body);
    } catch (const HttpStatusError& e) {
      return fmt::format("HTTP {}", e.status);
    } catch (const SlowConnect& e) {
      return std::string("slow: ") + e.what();
    } catch (const base::HttpError& e) {
      return e.os_error == ECONNREFUSED ? "refused" : std::string("error: ") + e.what();
    }
  }

  std::shared_ptr<base::SkippingClock> clock_ = std::make_shared<base::SkippingClock>();
  FakeVendor vendor{FakeVendor::Scheme::Https};
};

VendorReply status(int code, std::string retry_after = "") {
  VendorReply reply = VendorReply::error(code);
  if (!retry_after.empty()) reply.headers.emplace_back("retry-after", retry_after);
  return reply;
}

struct RetryCase {
  std::string name;
  std::vector<VendorReply> replies;
  std::string outcome;
  std::vector<double> waits;
};

class RetryTable : public Transport, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(RetryTable, WaitsAndOutcome) {
  const RetryCase& c = GetParam();
  for (const auto& r : c.replies) vendor.reply(r);
  EXPECT_EQ(post(vendor.url("/v1/messages")), c.outcome);
  EXPECT_EQ(waits(), c.waits);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RetryTable,
    ::testing::Values(
        RetryCase{"RetryAfterOverThirtyWaitsThirty",
                  {status(503, "120"), VendorReply::json({{"ok", true}})},
                  "200 {\"ok\": true}",
                  {30}},
        RetryCase{"RetryAfterWithAFraction",
                  {status(503, "1.5"), VendorReply::json({{"ok", true}})},
                  "200 {\"ok\": true}",
                  {1.5}},
        RetryCase{"RetryAfterAsADateWaitsByTheAttempt",
                  {status(529, "Wed, 21 Oct 2026 07:28:00 GMT"),
                   status(529, "Wed, 21 Oct 2026 07:28:00 GMT"),
                   status(529, "Wed, 21 Oct 2026 07:28:00 GMT"),
                   VendorReply::json({{"ok", true}})},
                  "200 {\"ok\": true}",
                  {2, 4, 8}},
        RetryCase{"BadRequestOnce", {status(400)}, "HTTP 400", {}},
        RetryCase{"UnauthorisedOnce", {status(401)}, "HTTP 401", {}},
        RetryCase{"FourTooManyRequestsGiveUp",
                  {status(429), status(429), status(429), status(429), status(200)},
                  "HTTP 429",
                  {2, 4, 8}}),
    [](const ::testing::TestParamInfo<RetryCase>& info) { return info.param.name; });

int closed_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

TEST_F(Transport, RefusedConnectIsTriedOnceMoreAfterHalfASecond) {
  double start = clock_->monotonic();
  EXPECT_EQ(post(fmt::format("https://127.0.0.1:{}/v1/messages", closed_port())), "refused");
  EXPECT_EQ(clock_->monotonic() - start, 0.5);  // one wait: the second attempt raises
}

TEST_F(Transport, BusyAnswerThenRefusedConnectRaisesTheConnectError) {
  VendorReply busy = status(503);
  busy.stop_after = true;
  vendor.reply(busy);
  EXPECT_EQ(post(vendor.url("/v1/messages")), "refused");
  EXPECT_EQ(vendor.requests().size(), 1u);
}

TEST_F(Transport, HeadersGoInTitleCaseWithTheJsonType) {
  vendor.reply(VendorReply::json({{"ok", true}}));
  EXPECT_EQ(post(vendor.url("/v1/messages")), "200 {\"ok\": true}");
  auto seen = vendor.last();
  EXPECT_EQ(seen.header("X-Api-Key"), "sk-secret");
  EXPECT_EQ(seen.header("Content-Type"), "application/json");
  EXPECT_EQ(seen.body, "{\"q\": 1}");
}

TEST_F(Transport, TheKeyNeverReachesTheDebugLog) {
  core::set_debug(true);
  vendor.reply({status(503), VendorReply::json({{"ok", true}})});
  post(vendor.url("/v1/messages"));
  std::ifstream log(home / ".kelbrin_debug.log");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("POST failed"), std::string::npos);
  EXPECT_NE(text.str().find("POST answered"), std::string::npos);
  EXPECT_EQ(text.str().find("sk-secret"), std::string::npos);
}

TEST_F(Transport, ConnectionsAreKeptForTheNextRequest) {
  vendor.answer_rest([](const testing::VendorRequest&) { return VendorReply::json({{"ok", 1}}); });
  for (int i = 0; i < 3; ++i) post(vendor.url("/v1/messages"));
  EXPECT_EQ(vendor.connections(), 1);
}

TEST_F(Transport, KeptConnectionClosedByTheServerCostsNothingButANewOne) {
  FakeVendor closing(FakeVendor::Scheme::Https, /*keep_idle=*/false);
  closing.answer_rest([](const testing::VendorRequest&) { return VendorReply::json({{"ok", 1}}); });
  EXPECT_EQ(post(closing.url("/v1/messages")), "200 {\"ok\": 1}");
  ASSERT_TRUE(::testing::eventually([&] { return closing.connections_closed() == 1; }))
      << "the server kept the connection";
  EXPECT_EQ(post(closing.url("/v1/messages")), "200 {\"ok\": 1}");
  EXPECT_EQ(closing.connections(), 2);
}

TEST_F(Transport, PlainHttpHasAConnectionPerRequest) {
  FakeVendor local;
  local.answer_rest([](const testing::VendorRequest&) { return VendorReply::json({{"ok", 1}}); });
  for (int i = 0; i < 3; ++i) post(local.url("/v1/chat/completions"));
  EXPECT_EQ(local.connections(), 3);
  EXPECT_EQ(local.last().header("connection"), "close");
}

// A listener whose backlog is full: the system drops further connects, which then hang.
class Blackhole {
 public:
  Blackhole() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    for (int i = 0; i < 4; ++i) {
      int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      fillers_.push_back(c);
    }
    // Full once a connection waits to be accepted: the system's count of those passes the
    // backlog of none.
    ::testing::eventually([&] {
      tcp_info info{};
      socklen_t size = sizeof info;
      return ::getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
             info.tcpi_unacked > info.tcpi_sacked;
    });
  }
  ~Blackhole() {
    for (int c : fillers_) ::close(c);
    ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

TEST_F(Transport, ConnectSlowerThanTheLimitIsSlowConnectNamingTheLimit) {
  Blackhole hole;
  double start = clock_->monotonic();
  try {
    detail::_post(fmt::format("http://127.0.0.1:{}/v1/messages", hole.port()), {{"q", 1}}, {},
                  0.2);
    FAIL() << "connected";
  } catch (const SlowConnect& e) {
    EXPECT_STREQ(e.what(), "no connection in 0.2s");
  }
  EXPECT_EQ(clock_->monotonic() - start, 0.5);  // tried once more, then raised
}

TEST(TransportText, RetryWaits) {
  EXPECT_EQ(detail::retry_wait("120", 1), 30);
  EXPECT_EQ(detail::retry_wait("1.5", 1), 1.5);
  EXPECT_EQ(detail::retry_wait("1.5.1", 2), 4);
  EXPECT_EQ(detail::retry_wait("", 3), 8);
  EXPECT_EQ(detail::retry_wait("-1", 1), 2);
  EXPECT_EQ(detail::title_case("anthropic-version"), "Anthropic-Version");
  EXPECT_EQ(detail::title_case("X-API-KEY"), "X-Api-Key");
}

}  // namespace
}  // namespace agent
