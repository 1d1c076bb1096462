#include "core/text_helpers.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/clock.h"
#include "base/text.h"

namespace core::detail {
namespace {

TEST(Language, CountsRunsNotLetters) {
  struct Case {
    const char* text;
    const char* language;
  } cases[] = {
      {"", "English"},
      {"1234 !?", "English"},
      {"שלום world", "Hebrew"},                      // a tie is Hebrew
      {"hello big שלום", "English"},                 // two Latin runs against one
      {"מה קורה עם Christopherson היום", "Hebrew"},  // one long name leaves it Hebrew
      {"Bonjour à tous", "English"},                 // no third language
      {"אבגabcדה", "Hebrew"},                        // runs split by script
  };
  for (const auto& c : cases) EXPECT_EQ(_language(c.text), c.language) << c.text;
}

TEST(Chunks, CutsAfterTheBestSeparatorInTheSecondHalf) {
  struct Case {
    std::string text;
    std::size_t size;
    std::vector<std::string> pieces;
  } cases[] = {
      {"", 10, {""}},
      {"abcdefghijklmnopqrstuvwxy", 10, {"abcdefghij", "klmnopqrst", "uvwxy"}},
      {"aaaa bbb. cccc\ndd", 10, {"aaaa bbb. ", "cccc\ndd"}},  // ". " before " "
      {"aaaaaa\nb\n\ncccccccc", 10, {"aaaaaa\nb\n\n", "cccccccc"}},  // "\n\n" first
      {"a bbbbbbbbbbbb", 10, {"a bbbbbbbb", "bbbb"}},  // a blank before the half is no cut
      {"שלום עולם טוב מאוד", 10, {"שלום עולם ", "טוב מאוד"}},  // characters, not bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_chunks(c.text, c.size), c.pieces) << c.text;
    std::string joined;
    for (const auto& p : _chunks(c.text, c.size)) {
      EXPECT_LE(base::text::length(p), c.size);
      joined += p;
    }
    EXPECT_EQ(joined, c.text);
  }
}

class Streamer : public ::testing::Test {
 protected:
  void SetUp() override { base::set_clock(clock_); }
  void TearDown() override { base::set_clock(nullptr); }
  std::shared_ptr<base::TestClock> clock_ = std::make_shared<base::TestClock>();
  std::vector<std::string> shown_;
  bool alive_ = true;
  std::function<void(const std::string&)> streamer_ =
      _streamer([this](const std::string& t) { shown_.push_back(t); }, [this] { return alive_; });
};

TEST_F(Streamer, ShowsAtMostTenTimesASecondButStatusAtOnce) {
  streamer_("a");
  clock_->advance(0.05);
  streamer_("ab");  // 50 ms after the first: held back
  streamer_("ab\n\n*Searching…*");
  clock_->advance(0.1);
  streamer_("abc");
  EXPECT_EQ(shown_, (std::vector<std::string>{"a", "ab\n\n*Searching…*", "abc"}));
}

TEST_F(Streamer, RaisesCancelledOnceNobodyWaits) {
  streamer_("a");
  alive_ = false;
  clock_->advance(1);
  EXPECT_THROW(streamer_("ab"), Cancelled);
  EXPECT_EQ(shown_.size(), 1u);
}

}  // namespace
}  // namespace core::detail
