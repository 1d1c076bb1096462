// Reply suggestions through the whole program: the start-up's services read the real memory,
// and the request the core sends to the model vendor carries the remembered chat and the
// user's own writing.
#include <gtest/gtest.h>

#include <memory>

#include "app/startup.h"
#include "core/backend.h"
#include "core/controller.h"
#include "core/settings.h"
#include "core/suggestions.h"
#include "memory/memory.h"
#include "testing/fake_backend.h"
#include "testing/fake_vendor.h"
#include "testing/fixtures/temp_home.h"

namespace app {
namespace {

using core::Op;

class ReplySuggestions : public ::testing::Test {
 protected:
  void SetUp() override {
    core::drop_caches();
    core::save_config({{"vendor", "anthropic"}, {"url", vendor.url("/v1/messages")}, {"ai_complete", true}});
    fake = std::make_shared<testing::FakeBackend>();
    fake->answer(Op::load_api_key, std::string("test-key"));
    core::set_backend(fake);
    memory::set_on_new({});
  }
  void TearDown() override {
    core::set_backend(nullptr);
    core::drop_caches();
  }

  static void keep(std::string channel, std::string sender, std::string direction, std::string text, double ts) {
    memory::add({{"WhatsApp", std::move(channel), std::move(sender), std::move(direction), std::move(text), ts,
                  nullptr}});
  }

  testing::TempHome home;
  testing::FakeVendor vendor;
  std::shared_ptr<testing::FakeBackend> fake;
};

TEST_F(ReplySuggestions, TheRequestCarriesTheRememberedChatAndTheUsersHebrewSamples) {
  // The user's writing: Hebrew to Dana and to others, and English that a Hebrew chat never sees.
  keep("Noa", "", "sent", "היי נועה, מה קורה? נדבר בערב אחרי העבודה", 1000);
  keep("Dana", "", "sent", "בטח, אני אביא את הילדים בשבע וחצי בערב", 1100);
  keep("Ron", "", "sent", "סגור, אז נתראה מחר בבוקר ליד המשרד", 1200);
  keep("Ron", "", "sent", "Sounds great, see you at the office tomorrow", 1300);
  keep("Dana", "Dana", "received", "היי, מה שלומך?", 2000);
  keep("Dana", "", "sent", "טוב תודה", 2100);
  keep("Dana", "Dana", "received", "מתי נפגשים מחר?", 2200);

  testing::FakeField box;
  box.name = "box";
  box.message_box = true;
  fake->set_front_app("WhatsApp");
  fake->focus(box);
  fake->answer(Op::message_context, core::MessageContext{"WhatsApp", "Dana", base::Json::object()});
  vendor.reply(testing::anthropic::Stream().text({"בשמונה\nבעשר\nאולי\n"}).stop("end_turn").reply());

  auto startup = make_startup();
  auto c = core::TextControl::create(startup.services);
  core::suggest_replies(*c);

  ASSERT_EQ(vendor.requests().size(), 1u);
  const std::string content = vendor.last().json()["messages"][0]["content"].get<std::string>();
  // The chat's last lines as the memory keeps them, oldest first.
  EXPECT_NE(content.find("Dana: היי, מה שלומך?\nMe: טוב תודה\nDana: מתי נפגשים מחר?"), std::string::npos)
      << content;
  // The user's Hebrew messages as samples of their voice, those to Dana first.
  EXPECT_NE(content.find("- בטח, אני אביא את הילדים בשבע וחצי בערב\n- סגור, אז נתראה מחר בבוקר ליד המשרד\n"
                         "- היי נועה, מה קורה? נדבר בערב אחרי העבודה"),
            std::string::npos)
      << content;
  EXPECT_EQ(content.find("Sounds great"), std::string::npos);
  EXPECT_NE(content.find("in Hebrew"), std::string::npos);
  EXPECT_FALSE(fake->calls_of("show_suggestion").empty());
}

}  // namespace
}  // namespace app
