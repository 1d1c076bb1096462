#include "agent/nudges.h"

#include <gtest/gtest.h>

#include <mutex>

#include "agent/saved_chats.h"
#include "base/files.h"
#include "core/backend.h"
#include "core/settings.h"
#include "memory/memory_test_home.h"
#include "memory/told_once.h"
#include "testing/fake_backend.h"
#include "testing/time_zone.h"

namespace agent {
namespace {

using base::Json;
using core::TextControl;

constexpr double OCT_20_1600 = 1'792'512'000;  // 2026-10-20 16:00 UTC

class Nudges : public memory::testing_home::MemoryHome {
 protected:
  void SetUp() override {
    MemoryHome::SetUp();
    clock_->set_time(OCT_20_1600);
    fake = std::make_shared<testing::FakeBackend>();
    core::set_backend(fake);
    settings({{"vendor", "anthropic"}, {"remember_messages", true}});
    core::Services services;
    services.revise = [this](const std::string& said, const Json&, const std::string&, const core::ReviseCall& call) {
      std::lock_guard lock(mu);
      asked.push_back({call.prompt, said});
      return answer;
    };
    c = TextControl::create(services);
  }
  void TearDown() override {
    core::set_backend(nullptr);
    core::drop_caches();
    MemoryHome::TearDown();
  }
  void settings(const Json& values) {
    base::files::write_atomic(home_.path() / ".kelbrin.json", values.dump());
    core::drop_caches();
  }
  std::vector<Json> notices() const { return fake->calls_of("notify"); }

  testing::ScopedTimeZone zone{"UTC"};
  std::shared_ptr<testing::FakeBackend> fake;
  std::shared_ptr<TextControl> c;
  std::mutex mu;
  std::vector<std::pair<std::string, std::string>> asked;
  std::string answer;
};

TEST_F(Nudges, NothingFromTheModelTellsNothingAndAnAnswerIsAChatOfItsOwn) {
  for (const std::string nothing : {"Nothing.", "NOTHING", "  nothing!  ", ""}) {
    answer = nothing;
    nudge_model(*c, "📌 Heads up", "prompt", "text");
  }
  EXPECT_TRUE(notices().empty());
  EXPECT_TRUE(load_chats().empty());

  answer = "Your parcel waits at the post office.";
  nudge_model(*c, "📋 Review at 14:00", "prompt", "text", "Room 4\nhttps://zoom.us/j/1", "https://zoom.us/j/1");
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0][0], "📋 Review at 14:00");
  EXPECT_EQ(notices()[0][1], "Room 4\nhttps://zoom.us/j/1\nYour parcel waits at the post office.");
  EXPECT_EQ(notices()[0][3], "https://zoom.us/j/1");
  const auto chats = load_chats();
  ASSERT_EQ(chats.size(), 1u);
  const SavedChat chat = SavedChat::from_json(chats[0]);
  EXPECT_EQ(chat.id, notices()[0][2]);
  EXPECT_EQ(chat.title, "📋 Review at 14:00");
  EXPECT_EQ(chat.turns, (core::ChatTurns{{"📋 Review at 14:00", notices()[0][1], ""}}));
}

TEST_F(Nudges, PromisesComeOnceADayFromFiveAndNotWithRememberingOff) {
  keep_row("WhatsApp", "Dana", "Dana", "received", "Can you send the deck?", OCT_20_1600 - 7200);
  keep_row("WhatsApp", "Dana", "Me", "sent", "I'll send you the deck tomorrow", OCT_20_1600 - 3600);
  answer = "Dana: the deck, by tomorrow.";
  nudge_promises(*c);  // 16:00
  EXPECT_TRUE(asked.empty());

  clock_->set_time(OCT_20_1600 + 3600);  // 17:00
  settings({{"vendor", "anthropic"}, {"remember_messages", false}});
  nudge_promises(*c);
  EXPECT_TRUE(asked.empty());

  settings({{"vendor", "anthropic"}, {"remember_messages", true}});
  nudge_promises(*c);
  nudge_promises(*c);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].second.find("WhatsApp · Dana: I'll send you the deck tomorrow\n"), std::string::npos)
      << asked[0].second;
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0][0], "🤝 Promises");
}

TEST_F(Nudges, TheSetupTipIsOfferedOnceAndTurnsTheFeaturesOn) {
  settings({{"vendor", "anthropic"}, {"remember_messages", true}, {"watch_screen", true}});
  nudge_setup(*c);
  nudge_setup(*c);
  const auto offers = fake->calls_of("offer");
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_EQ(offers[0][0], "💡 Get more from Orvessa");
  EXPECT_EQ(offers[0][2], "Turn On");
  fake->callback<void()>(core::Op::offer)();
  EXPECT_TRUE(core::setting_on("ai_complete"));
  clock_->advance(60 * 86400);
  EXPECT_FALSE(memory::nudge_once("tip:setup"));
}

}  // namespace
}  // namespace agent
