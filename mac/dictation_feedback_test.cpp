#include "mac/dictation_feedback.h"

#include <gtest/gtest.h>

#include "mac/dispatch.h"
#include "mac/test_desktop.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/alert.h"
#include "platform/speech/sound.h"
#include "testing/eventually.h"

namespace mac {
namespace {

class DictationFeedback : public testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    platform::sim::reset_sounds();
  }

  // The alert the failure shows once the main thread has run it, answered with `button`.
  platform::Alert shown(std::optional<int> code, int button) {
    auto before = platform::sim::shown_alerts().size();
    platform::sim::answer_alert(button);
    dictation_failed(code);
    EXPECT_TRUE(::testing::eventually(
        [&] { return platform::sim::shown_alerts().size() > before && !platform::sim::alert_up(); }));
    _main_sync([] { return 0; });  // the call that asked has ended
    return platform::sim::shown_alerts().back();
  }
};

TEST_F(DictationFeedback, AMicrophoneRefusalOffersItsPane) {
  start_main_thread();
  auto alert = shown(3, 0);
  EXPECT_EQ(alert.message_text, "Orvessa can't use the microphone");
  EXPECT_EQ(alert.informative_text,
            "Allow Orvessa in System Settings > Privacy & Security > Microphone, then try again.");
  EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Open Settings", "Cancel"}));
  EXPECT_EQ(platform::sim::opened_urls(), std::vector<std::string>{std::string(MICROPHONE_PANE)});

  shown(3, 1);  // cancelled: nothing more opens
  EXPECT_EQ(platform::sim::opened_urls().size(), 1u);
}

TEST_F(DictationFeedback, AnyOtherFailureSaysDictationDidNotStart) {
  start_main_thread();
  for (std::optional<int> code : {std::optional<int>(2), std::optional<int>()}) {
    auto alert = shown(code, 0);
    EXPECT_EQ(alert.message_text, "Dictation didn't start");
    EXPECT_EQ(alert.informative_text,
              "Dictation needs macOS 26 and a microphone. On the first run its language models "
              "download, so try again in a minute.");
    EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
  }
  EXPECT_TRUE(platform::sim::opened_urls().empty());
}

TEST_F(DictationFeedback, ChimesPlayTheSystemSounds) {
  chime(true);
  chime(false);
  EXPECT_EQ(platform::sim::played_sounds(), (std::vector<std::string>{"Pop", "Bottle"}));
  EXPECT_FALSE(platform::Sound::soundNamed("No Such Sound").has_value());
}

}  // namespace
}  // namespace mac
