#include "vimbry/window.h"

#include <gtest/gtest.h>

#include "vimbry/test_home.h"

namespace vimbry {
namespace {

using WindowFitting = TestHome;

// The fitting as the model's counts decide it: `fitsFrom` is the fewest dropped turns that
// fit (past `count`: nothing fits), and every test is recorded.
struct Counted {
  std::size_t fitsFrom;
  std::vector<std::size_t> tested;
  Fits fits() {
    return [this](std::size_t n) {
      tested.push_back(n);
      return n >= fitsFrom;
    };
  }
};

TEST_F(WindowFitting, BisectsToTheFewestOldestTurnsThatFit) {
  base::files::write_atomic(root / "debug.log", "");
  setenv("KELBRIN_DEBUG", (root / "debug.log").c_str(), 1);
  Counted three{2, {}};
  Fitting f = fitWindow(three.fits(), 3);
  EXPECT_EQ(f.dropped, 2u);
  EXPECT_TRUE(f.fits);
  EXPECT_EQ(three.tested, (std::vector<std::size_t>{0, 1, 2}));

  Counted whole{0, {}};
  EXPECT_EQ(fitWindow(whole.fits(), 5).dropped, 0u);
  EXPECT_EQ(whole.tested, (std::vector<std::size_t>{0}));

  std::string log = debugText();
  EXPECT_NE(log.find("2 oldest turns dropped to fit the on-device window"), std::string::npos);
  EXPECT_EQ(log.find("0 oldest"), std::string::npos);
  unsetenv("KELBRIN_DEBUG");
}

TEST_F(WindowFitting, EveryTurnGoingIsTestedOnceMore) {
  Counted one{1, {}};
  Fitting f = fitWindow(one.fits(), 1);
  EXPECT_EQ(one.tested, (std::vector<std::size_t>{0, 0, 1}));
  EXPECT_EQ(f.dropped, 1u);
  EXPECT_TRUE(f.fits);

  Counted never{2, {}};
  f = fitWindow(never.fits(), 1);
  EXPECT_EQ(f.dropped, 1u);
  EXPECT_FALSE(f.fits);

  Counted promptAlone{1, {}};
  f = fitWindow(promptAlone.fits(), 0);
  EXPECT_EQ(promptAlone.tested, (std::vector<std::size_t>{0, 0}));
  EXPECT_EQ(f.dropped, 0u);
  EXPECT_FALSE(f.fits);
}

TEST_F(WindowFitting, TurnsOfOtherLengthsAreLeftOutButCounted) {
  Chat chat{"", {{"one"}, {"q1", "a1"}, {"x", "y", "z"}, {"q2", "a2"}}, "m", std::nullopt, {}};
  auto kinds = [](const platform::fm::Transcript& t) {
    std::vector<std::string> out;
    for (const auto& e : t) out.push_back(std::string(platform::fm::kindName(e.kind)) + ":" + e.text());
    return out;
  };
  EXPECT_EQ(kinds(conversation(chat, {}, 0)),
            (std::vector<std::string>{"instructions:", "prompt:q1", "response:a1", "prompt:q2", "response:a2"}));
  EXPECT_EQ(kinds(conversation(chat, {}, 2)), (std::vector<std::string>{"instructions:", "prompt:q2", "response:a2"}));
  EXPECT_EQ(kinds(conversation(chat, {}, 9)), (std::vector<std::string>{"instructions:"}));
  platform::fm::Transcript t = conversation(chat, {}, 0);
  EXPECT_EQ(t[0].segments, std::vector<std::string>{""});
  EXPECT_NE(t[1].id, conversation(chat, {}, 0)[1].id);  // fresh identifiers each time
}

}  // namespace
}  // namespace vimbry
