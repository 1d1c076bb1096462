#include "memory/learned_facts.h"

#include <gtest/gtest.h>

#include <mutex>

#include "base/log.h"
#include "base/text.h"
#include "core/settings.h"
#include "memory/memory_test_home.h"
#include "testing/fake_vendor.h"

namespace memory {
namespace {

using Requests = std::vector<core::ConfirmRequest>;

TEST(Learned, KeepsOnlyWhatTheMessageBearsOut) {
  struct Case {
    const char* name;
    const char* line;
    const char* message;
    std::optional<std::string> fact;
  };
  const Case cases[] = {
      {"none", "NONE", "I moved to Haifa", std::nullopt},
      {"none_dressed", "- **None.**", "I moved to Haifa", std::nullopt},
      {"empty", " - ", "I moved to Haifa", std::nullopt},
      {"relation_named", "Daughter: Noa", "My daughter Noa starts school", "Daughter: Noa"},
      {"relation_hebrew_prefix", "• בת: נועה.", "הבת שלי לנועה יש יום הולדת", "בת: נועה"},
      {"relation_not_said", "Wife: Maya", "My wife starts a new job", std::nullopt},
      {"head_not_relation", "Flight: LY 315", "My flight LY 315 leaves at six", std::nullopt},
      {"note_one_new_word", "\"Lives in Haifa.\"", "I moved to Haifa last month", "Lives in Haifa"},
      {"note_two_new_words", "Works at Intel", "I moved to Haifa last month", std::nullopt},
      {"name_at_a_word_end", "Brother: Dan", "My brother Jordan visits", "Brother: Dan"},
  };
  for (const auto& c : cases) EXPECT_EQ(learned(c.line, c.message), c.fact) << c.name;
}

class OfferFact : public testing_home::MemoryHome {
 protected:
  agent::OnConfirm answering(core::ConfirmAnswer answer) {
    return [this, answer](const core::ConfirmRequest& request) {
      asked_.push_back(request);
      return answer;
    };
  }
  Requests asked_;
};

TEST_F(OfferFact, AsksOnceAndKeepsWhatTheUserChose) {
  EXPECT_EQ(offer_fact("Daughter:   Noa.", answering(std::string("Remember")), false), "Saved.");
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].title, "Remember that? Daughter: Noa");
  EXPECT_EQ(asked_[0].details, "");
  EXPECT_EQ(asked_[0].choices, (std::vector<std::string>{"Remember", "Don't"}));
  EXPECT_EQ(facts(), std::vector<std::string>{"Daughter: Noa"});

  EXPECT_EQ(offer_fact("daughter: noa", answering(std::string("Remember")), false),
            "Known already: Daughter: Noa. Not asked.");
  EXPECT_EQ(asked_.size(), 1u);
}

TEST_F(OfferFact, ADeclinedFactIsNeverAskedAgain) {
  EXPECT_EQ(offer_fact("עובד באינטל", answering(std::string("לא")), true), "Not saved: say nothing more about it.");
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].title, "לזכור את זה? עובד באינטל");
  EXPECT_EQ(asked_[0].choices, (std::vector<std::string>{"לזכור", "לא"}));
  EXPECT_EQ(declined(), std::vector<std::string>{"עובד באינטל"});

  EXPECT_EQ(offer_fact("עובד באינטל.", answering(std::string("לזכור")), true),
            "The user said before not to keep this. Not asked: do not ask again.");
  EXPECT_EQ(asked_.size(), 1u);
  EXPECT_TRUE(facts().empty());
}

TEST_F(OfferFact, NothingIsRecordedWithoutAnAnswer) {
  EXPECT_EQ(offer_fact("  ... ", answering(std::string("Remember")), false), "No fact given.");
  EXPECT_EQ(offer_fact("Lives in Haifa", nullptr, false), "Not saved: say nothing more about it.");
  EXPECT_EQ(offer_fact("Lives in Haifa", answering(false), false), "Not saved: say nothing more about it.");
  EXPECT_EQ(asked_.size(), 1u);
  EXPECT_TRUE(facts().empty());
  EXPECT_TRUE(declined().empty());

  offer_fact(std::string(300, 'a'), answering(false), false);
  EXPECT_EQ(base::text::length(asked_.back().title), 200u);
}

TEST(AboutUser, TellsTheModelWhatTheUserSaid) {
  EXPECT_EQ(about_user({}), "You know nothing about the user yet: asked about them, say you do not know. Never guess.\n");
  EXPECT_EQ(about_user({"Lives in Haifa", "בת: נועה"}),
            "What the user, the person talking to you, told you about themselves, in their words (their \"I\" and "
            "\"my\" are the user, not you):\n"
            "- \"Lives in Haifa\"\n"
            "- \"בת: נועה\"\n"
            "Tell them only when the message is about the user (who they are, their name, home, work, birthday). "
            "Talking about the user, say \"you\" (אתה, שלך), never \"I\" or \"my\". Never guess what is not here.\n");
}

class LearnAfter : public OfferFact {
 protected:
  void SetUp() override {
    OfferFact::SetUp();
    core::drop_caches();
    core::save_config({{"vendor", "anthropic"}, {"url", vendor_.url("/v1/messages")}});
    base::log::set_sink([this](std::string_view line) {
      std::lock_guard lock(mu_);
      log_.emplace_back(line);
    });
  }
  void TearDown() override {
    base::log::set_sink({});
    core::drop_caches();
    OfferFact::TearDown();
  }

  ::testing::FakeVendor vendor_;
  std::mutex mu_;
  std::vector<std::string> log_;
};

TEST_F(LearnAfter, OffersUpToTwoFactsTheMessageTold) {
  vendor_.reply(::testing::VendorReply::json(
      ::testing::anthropic::message("Lives in Haifa\nWife: Maya\nLikes the sea")));
  learn_after("We moved to Haifa, my wife Maya loves the sea", core::load_config(),
              answering(std::string("Remember")), false);
  EXPECT_EQ(facts(), (std::vector<std::string>{"Lives in Haifa", "Wife: Maya"}));
  ASSERT_EQ(vendor_.requests().size(), 1u);
  const std::string body = vendor_.last().body;
  EXPECT_NE(body.find("The message:"), std::string::npos);
  EXPECT_NE(body.find("We moved to Haifa, my wife Maya loves the sea"), std::string::npos);
}

TEST_F(LearnAfter, AsksNothingOfAMessageThatTellsNothingOrAsksToKeepSomething) {
  for (const char* message : {"What is the weather in Rome", "Remember that I live in Haifa",
                              "I live in Haifa, save this", "אני גר בחיפה, תזכור"}) {
    learn_after(message, core::load_config(), answering(std::string("Remember")), false);
  }
  EXPECT_TRUE(vendor_.requests().empty());
  EXPECT_TRUE(asked_.empty());
}

TEST_F(LearnAfter, AFailedModelCallIsLogged) {
  vendor_.reply(::testing::VendorReply::error(400, "bad request"));
  learn_after("I live in Haifa", core::load_config(), answering(std::string("Remember")), false);
  std::lock_guard lock(mu_);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_TRUE(log_[0].starts_with("Learning from the message failed: ")) << log_[0];
  EXPECT_TRUE(asked_.empty());
}

}  // namespace
}  // namespace memory
