#include "agent/core_revise.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/ai_edits.h"
#include "core/assist_prompts.h"
#include "core/backend.h"
#include "core/controller.h"
#include "core/settings.h"
#include "core/text_window.h"
#include "testing/fake_backend.h"
#include "testing/fake_vendor.h"
#include "testing/fixtures/temp_home.h"

namespace agent {
namespace {

using testing::FakeVendor;
using testing::VendorReply;

// The typing assistant's AI edits through the real model operation, against the fake vendor.
class AiEditOverTheWire : public ::testing::Test {
 protected:
  void SetUp() override {
    core::drop_caches();
    core::save_config({{"vendor", "anthropic"}, {"url", vendor.url("/v1/messages")}});
    fake = std::make_shared<testing::FakeBackend>();
    fake->answer(core::Op::load_api_key, std::string("test-key"));
    core::set_backend(fake);
    core::Services services;
    services.revise = core_revise;
    c = core::TextControl::create(services);
  }
  void TearDown() override {
    core::set_backend(nullptr);
    core::drop_caches();
  }

  testing::TempHome home;
  FakeVendor vendor;
  std::shared_ptr<testing::FakeBackend> fake;
  std::shared_ptr<core::TextControl> c;
};

TEST_F(AiEditOverTheWire, TheEnglishKeyRewritesTheFieldWithTheModelsReply) {
  testing::FakeField box;
  box.name = "box";
  box.text = "i has a question";
  auto f = fake->focus(box);
  vendor.reply(VendorReply::json(testing::anthropic::message("I have a question — thanks")));
  core::revise_active_text(*c, std::string(core::ENGLISH_PROMPT), std::nullopt);
  EXPECT_EQ(f->text, "I have a question, thanks");
  const base::Json body = vendor.last().json();
  EXPECT_EQ(vendor.last().header("x-api-key"), "test-key");
  EXPECT_EQ(body["messages"][0]["content"],
            std::string(core::ENGLISH_PROMPT) + "i has a question");
}

TEST_F(AiEditOverTheWire, TheWindowStreamsTheAnswerAsItGrows) {
  vendor.reply(testing::anthropic::Stream().text({"The meeting ", "moved to ", "Monday."})
                   .stop("end_turn")
                   .reply());
  auto history = std::make_shared<core::History>();
  core::answer_selection(*c, "We moved the meeting to Monday.", *core::settings(), "test-key",
                         "Summary", std::nullopt, history);
  const auto results = fake->results();
  ASSERT_EQ(results.size(), 1u);
  ASSERT_FALSE(results[0].partials.empty());
  EXPECT_EQ(results[0].partials.front().rfind("The meeting", 0), 0u);
  ASSERT_TRUE(results[0].final.has_value());
  EXPECT_EQ(*results[0].final, std::optional<std::string>("The meeting moved to Monday."));
  EXPECT_TRUE(vendor.last().json()["stream"].get<bool>());
}

}  // namespace
}  // namespace agent
