// The live correction of the core on the macOS back end over the simulated keyboard: English
// keys spelling a Hebrew word are rewritten in Hebrew, the keyboard switches to Hebrew, and keys
// typed while the rewrite runs land after it, in order.
#include <unistd.h>

#include "core/controller.h"
#include "core/lexicon.h"
#include "core/live_correction.h"
#include "core/settings.h"
#include "core/typing_test_fixture.h"
#include "mac/backend.h"
#include "mac/key_desktop.h"
#include "platform/spelling/spell_checker.h"

namespace mac::testing {
namespace {

namespace q = platform::quartz;
namespace keyboard = platform::quartz::sim;

class TypingEndToEnd : public KeyDesktopTest {
 protected:
  void SetUp() override {
    KeyDesktopTest::SetUp();
    core::drop_caches();
    const auto dir = home.path() / "res";
    core::test::write_file(dir / "words.txt", core::test::FIXTURE_ENGLISH);
    core::test::write_file(dir / "words_he.txt", core::test::FIXTURE_HEBREW);
    core::test::write_file(dir / "words_en_freq.txt", core::test::FIXTURE_ENGLISH_FREQ);
    core::test::write_file(dir / "words_he_freq.txt", core::test::FIXTURE_HEBREW_FREQ);
    core::test::write_file(dir / "names.txt", core::test::FIXTURE_NAMES);
    core::use_lexicon(std::make_shared<core::Lexicon>(core::Lexicon::Sources{
        dir, {dir / "words.txt"}, [] { return std::optional<std::string>(); }}));
    core::set_backend(load_backend());
    // The layout check asks the checker for guesses, which wait for the spelling index; built
    // on the first question, it would take longer than the back end waits for an answer.
    platform::spell::sim::wait_until_loaded();
    control = core::TextControl::create();
    field = front_field("");
    listen();
  }
  void TearDown() override {
    KeyDesktopTest::TearDown();
    core::set_backend(nullptr);
    core::drop_caches();
  }

  std::shared_ptr<core::TextControl> control;
  std::shared_ptr<ax::sim::TextField> field;
};

TEST_F(TypingEndToEnd, AWordTypedOnTheWrongLayoutIsRewrittenAndTheKeyboardFollows) {
  keyboard::type("akuo ");
  ASSERT_EQ(field->text(), "akuo ");

  // The user goes on typing just as the rewrite's first keystroke lands.
  std::atomic<bool> typed_meanwhile{false};
  keyboard::on_delivery([&](const q::Event& e) {
    if (e.type == q::KeyDown && e.source_pid == getpid() && !typed_meanwhile.exchange(true))
      keyboard::type("ab");
  });
  EXPECT_TRUE(core::check_active_text(*control, core::CHECK_DELAY, " "));
  keyboard::settle();
  EXPECT_TRUE(typed_meanwhile);
  EXPECT_EQ(field->text(), "שלום ab");

  ASSERT_TRUE(wait_until([] { return hebrew(); }));
  EXPECT_EQ(platform::tis::sim::current_id(), HEBREW_LAYOUT);
  keyboard::type("akuo");
  EXPECT_EQ(field->text(), "שלום abשלום");
}

}  // namespace
}  // namespace mac::testing
