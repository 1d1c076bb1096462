#include "memory/on_device_gates.h"

#include <gtest/gtest.h>

#include "agent/apple_helper.h"
#include "base/json.h"
#include "build_paths.h"
#include "core/backend.h"
#include "testing/fake_backend.h"
#include "testing/fixtures/temp_home.h"
#include "testing/model_script.h"

namespace memory {
namespace {

using base::Json;

// The real helper program on the scripted on-device model.
class Gates : public ::testing::Test {
 protected:
  void SetUp() override {
    core::set_backend(std::make_shared<::testing::FakeBackend>());
    agent::_use_vimbry(VIMBRY_BINARY);
  }
  void TearDown() override {
    agent::_forget_helpers();
    agent::_use_vimbry({});
    core::set_backend(nullptr);
  }
  void script(const Json& turns, Json script = Json::object()) { model.play(turns, std::move(script)); }
  std::string recorded() { return model.recorded(); }

  ::testing::TempHome home;
  ::testing::ModelScript model{home.path()};
};

TEST_F(Gates, PersonalIsTheModelsYesOrNo) {
  script({{{"text", "Yes, it is."}}});
  EXPECT_TRUE(personal("When is Dana's party?"));
  EXPECT_NE(recorded().find("Message: When is Dana's party?\\n\\nIs this asking about something in the user's own "
                            "life (their people, plans, conversations, places, work) that someone may have written "
                            "or said to them? Reply yes or no."),
            std::string::npos);
  script({{{"text", "No."}}});
  EXPECT_FALSE(personal("What is the capital of Peru?"));
}

TEST_F(Gates, AnyFailureCountsAsYes) {
  script({{{"text", "No."}}}, {{"availability", "deviceNotEligible"}});  // exits with status 2
  EXPECT_TRUE(personal("What is the capital of Peru?"));

  script({{{"delay", 3600}, {"text", "No."}}});
  EXPECT_TRUE(personal("What is the capital of Peru?", 0.5));

  script({{{"text", "No."}}});
  agent::_use_vimbry("/nonexistent/vimbry");
  EXPECT_TRUE(personal("What is the capital of Peru?"));
}

TEST_F(Gates, RelevantKeepsTheLinesTheModelSaysAnswerInTheirOrder) {
  script({{{"match", {{"prompt", "noon"}}}, {"text", "yes"}},
          {{"match", {{"prompt", "kites"}}}, {"text", "no"}}});
  const std::vector<std::string> found = {
      "[2025-10-09 08:53] WhatsApp · Dana · Dana: Lunch at noon\n",
      "[2025-10-09 08:54] WhatsApp · Dana · Dana: Bring the kites\n",
      "[2025-10-09 08:55] WhatsApp · Dana · Dana: Something no turn matches\n",  // fails: yes
  };
  EXPECT_EQ(relevant("When is lunch?", found), (std::vector<std::string>{found[0], found[2]}));
  EXPECT_NE(recorded().find("Question: When is lunch?\\nMessage: [2025-10-09 08:53] WhatsApp · Dana · Dana: Lunch at "
                            "noon\\n\\nDoes this message contain information"),
            std::string::npos);
  EXPECT_EQ(relevant("When is lunch?", {}), std::vector<std::string>{});
}

}  // namespace
}  // namespace memory
