#include "core/rates.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/files.h"
#include "base/json.h"
#include "base/log.h"
#include "core/calculator.h"
#include "testing/eventually.h"
#include "testing/fixtures/temp_home.h"

namespace core {
namespace {

constexpr double NOW = 1'792'756'800.0;
constexpr std::string_view GOOD = R"({"result": "success", "base_code": "USD",
  "rates": {"USD": 1, "ILS": 3.725, "EUR": 0.92}})";

// The exchange-rate service on 127.0.0.1: answers /v6/latest/USD with a set body, and can hold
// its answer back until it is destroyed.
class RateService {
 public:
  RateService() {
    server_.set_keep_alive_max_count(1);  // no kept connection delays the stop
    server_.Get(std::string(RATES_URL), [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      if (hold_) release_.wait();
      ++answered;
      std::lock_guard lock(mu_);
      res.status = status_;
      res.set_content(body_, "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~RateService() {
    released_.set_value();
    ::testing::eventually([&] { return server_.is_running(); });
    server_.stop();
    thread_.join();
  }
  std::string host() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void answer(std::string_view body, int status = 200) {
    std::lock_guard lock(mu_);
    body_ = body;
    status_ = status;
  }
  // Holds every answer back until the service goes.
  void hold() { hold_ = true; }

  std::atomic<int> requests{0};
  std::atomic<int> answered{0};

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mu_;
  std::string body_{GOOD};
  int status_ = 200;
  std::atomic<bool> hold_{false};
  std::promise<void> released_;
  std::shared_future<void> release_{released_.get_future().share()};
};

class Rates : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<base::TestClock>(NOW);
    base::set_clock(clock_);
    base::log::set_sink([this](std::string_view line) {
      std::lock_guard lock(log_mu_);
      logged_.emplace_back(line);
    });
  }
  void TearDown() override {
    set_exchange_rates(nullptr);
    base::log::set_sink({});
    base::set_clock(nullptr);
  }

  // A client of `host` whose background refreshes wait in `jobs_` until a test runs them.
  void use(const std::string& host, double time_limit = 2) {
    set_exchange_rates(std::make_shared<ExchangeRates>(
        host, time_limit, [this](std::function<void()> job) { jobs_.push_back(std::move(job)); }));
  }
  void write_cache(std::string_view text) {
    base::files::write_atomic(base::files::expand(RATES_PATH), text);
  }
  std::optional<base::Json> cache() const {
    std::optional<std::string> text = base::files::read(base::files::expand(RATES_PATH));
    return text ? base::try_parse_json(*text) : std::nullopt;
  }
  static std::string shekels(std::string_view question) {
    std::optional<CalcAnswer> answer = calculate(question);
    return answer ? answer->text : "none";
  }
  std::vector<std::string> logged() {
    std::lock_guard lock(log_mu_);
    return logged_;
  }

  testing::TempHome home_;
  std::shared_ptr<base::TestClock> clock_;
  std::vector<std::function<void()>> jobs_;
  std::mutex log_mu_;
  std::vector<std::string> logged_;
};

TEST_F(Rates, WithoutAFileTheyAreFetchedOnceAndKept) {
  RateService service;
  use(service.host());
  EXPECT_EQ(shekels("$30="), "111.75 ₪");
  EXPECT_EQ(shekels("100 eur in usd="), "$108.70");
  EXPECT_EQ(service.requests, 1);
  EXPECT_TRUE(jobs_.empty());

  std::optional<base::Json> file = cache();
  ASSERT_TRUE(file);
  EXPECT_EQ(base::dump(*file),
            R"({"at": 1792756800.0, "rates": {"USD": 1, "ILS": 3.725, "EUR": 0.92}})");
  struct stat st {};
  ASSERT_EQ(::stat(base::files::expand(RATES_PATH).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A fresh client (a new start of the program) reads the file and asks nobody.
  use(service.host());
  EXPECT_EQ(shekels("$30="), "111.75 ₪");
  EXPECT_EQ(service.requests, 1);
}

TEST_F(Rates, StaleRatesAnswerAtOnceAndOneBackgroundRefreshReplacesThem) {
  RateService service;
  write_cache(R"({"at": 1792713599, "rates": {"USD": 1, "ILS": 3.5}})");  // 43,201 s old
  use(service.host());
  EXPECT_EQ(shekels("$10="), "35.00 ₪");
  EXPECT_EQ(shekels("$20="), "70.00 ₪");
  EXPECT_EQ(jobs_.size(), 1u);  // a burst of conversions starts one refresh
  EXPECT_EQ(service.requests, 0);

  jobs_[0]();
  EXPECT_EQ(service.requests, 1);
  EXPECT_EQ(shekels("$10="), "37.25 ₪");
  EXPECT_EQ(cache()->at("rates").at("ILS"), 3.725);

  clock_->advance(RATES_STALE);  // exactly 12 hours is not yet stale
  EXPECT_EQ(shekels("$10="), "37.25 ₪");
  EXPECT_EQ(jobs_.size(), 1u);
  clock_->advance(1);
  EXPECT_EQ(shekels("$10="), "37.25 ₪");
  EXPECT_EQ(jobs_.size(), 2u);
}

TEST_F(Rates, AFileThatIsNotARatesFileIsReplacedAtOnce) {
  for (std::string_view broken : {"not json {", "[1, 2]", R"({"at": 1, "rates": "none"})",
                                  R"({"rates": {"ILS": 3}})"}) {
    SCOPED_TRACE(broken);
    RateService service;
    write_cache(broken);
    use(service.host());
    EXPECT_EQ(shekels("$30="), "111.75 ₪");
    EXPECT_EQ(service.requests, 1);
    EXPECT_EQ(cache()->at("rates").at("ILS"), 3.725);
  }
}

TEST_F(Rates, ServiceDownGivesNoAnswerAndEveryConversionTriesAgain) {
  use("http://127.0.0.1:9");  // nothing listens there
  EXPECT_EQ(calculate("$30="), std::nullopt);
  EXPECT_EQ(calculate("$40="), std::nullopt);
  const std::vector<std::string> lines = logged();
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) EXPECT_TRUE(line.starts_with("Exchange rates failed: ")) << line;
  EXPECT_FALSE(base::files::exists(base::files::expand(RATES_PATH)));
  // Conversions of other kinds never need the service.
  EXPECT_EQ(calculate("5 miles in km=")->text, "8.05 km");
  EXPECT_EQ(logged().size(), 2u);
}

TEST_F(Rates, AFailedAnswerIsLoggedWithItsReason) {
  struct Reply {
    std::string_view body;
    int status;
    std::string_view logged;
  };
  for (const Reply& reply : {
           Reply{R"({"result": "error", "error-type": "unsupported-code"})", 404,
                 "Exchange rates failed: unsupported-code"},
           Reply{R"({"result": "error"})", 200, "Exchange rates failed: no rates"},
           Reply{R"({"result": "success"})", 200, "Exchange rates failed: no rates"},
       }) {
    RateService service;
    service.answer(reply.body, reply.status);
    use(service.host());
    logged_.clear();
    EXPECT_EQ(calculate("$30="), std::nullopt);
    EXPECT_EQ(logged(), std::vector<std::string>{std::string(reply.logged)});
  }
  RateService padded;  // good rates, past the room for them
  padded.answer(std::string(GOOD) + std::string(RATES_ROOM, ' '));
  use(padded.host());
  logged_.clear();
  EXPECT_EQ(calculate("$30="), std::nullopt);
  EXPECT_EQ(logged(), std::vector<std::string>{"Exchange rates failed: GET " + padded.host() + std::string(RATES_URL) +
                                               " refused: its answer is larger than 1048576 bytes"});
  RateService html;
  html.answer("<html>busy</html>", 503);
  use(html.host());
  logged_.clear();
  EXPECT_EQ(calculate("$30="), std::nullopt);
  ASSERT_EQ(logged().size(), 1u);
  EXPECT_TRUE(logged()[0].starts_with("Exchange rates failed: ")) << logged()[0];
}

TEST_F(Rates, AFailedRefreshKeepsTheRatesAndTheFile) {
  RateService service;
  service.answer(R"({"result": "error", "error-type": "quota-reached"})", 429);
  const std::string_view stale = R"({"at": 1700000000, "rates": {"USD": 1, "ILS": 3.5}})";
  write_cache(stale);
  use(service.host());
  EXPECT_EQ(shekels("$10="), "35.00 ₪");
  ASSERT_EQ(jobs_.size(), 1u);
  jobs_[0]();
  EXPECT_EQ(logged(), std::vector<std::string>{"Exchange rates failed: quota-reached"});
  EXPECT_EQ(shekels("$10="), "35.00 ₪");
  EXPECT_EQ(base::files::read(base::files::expand(RATES_PATH)), std::string(stale));
}

TEST_F(Rates, RatesThatAreNotPositiveNumbersGiveNoAnswer) {
  write_cache(R"({"at": 1792756000, "rates": {"USD": 1, "ILS": 0, "EUR": "0.9", "GBP": -1,
                  "JPY": 150, "CHF": null}})");
  use("http://127.0.0.1:9");
  EXPECT_EQ(calculate("$30="), std::nullopt);
  EXPECT_EQ(calculate("30 usd in eur="), std::nullopt);
  EXPECT_EQ(calculate("30 £ in usd="), std::nullopt);
  EXPECT_EQ(calculate("3 usd in yen=")->text, "¥450.00");
  EXPECT_TRUE(logged().empty());
}

TEST_F(Rates, ASlowServiceHoldsAConversionNoLongerThanTheTimeLimit) {
  RateService service;
  service.hold();
  use(service.host(), 0.3);
  EXPECT_EQ(calculate("$30="), std::nullopt);
  EXPECT_EQ(service.requests, 1);
  EXPECT_EQ(service.answered, 0) << "the conversion waited for the answer";
  ASSERT_EQ(logged().size(), 1u);
  EXPECT_TRUE(logged()[0].starts_with("Exchange rates failed: ")) << logged()[0];
}

TEST_F(Rates, AStaleRefreshRunsOffTheCallersThread) {
  RateService service;
  service.hold();
  write_cache(R"({"at": 1700000000, "rates": {"USD": 1, "ILS": 3.5}})");
  // The refresh is only kept here, not begun: the conversion answers from the cache with its
  // refresh still to run, so it cannot have waited for it.
  std::vector<std::function<void()>> refreshes;
  set_exchange_rates(std::make_shared<ExchangeRates>(
      service.host(), 0.3, [&](std::function<void()> job) { refreshes.push_back(std::move(job)); }));
  EXPECT_EQ(shekels("$10="), "35.00 ₪");
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(service.requests, 0);
  refreshes[0]();  // before the home folder goes
  EXPECT_EQ(service.answered, 0);
  EXPECT_EQ(logged().size(), 1u);
}

}  // namespace
}  // namespace core
